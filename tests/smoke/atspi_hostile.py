#!/usr/bin/env python3
"""Does through AT-SPI what a hostile screen-reader user might: acts on the
controls that are not shown. With the settings panel: presses the hidden
"Bye bye!" and "Load from File" and types into the hidden table. In the
first half of a run: presses the hidden "Click to start" and writes a
letter into the count box, 1 into the run-time box and 7 into the scroll
bar. None of it may act: the program goes on, no message box opens, the run
ends once at its time, and the boxes hold what they held. Usage:
atspi_hostile.py (the program must be running with accessibility on, on the
session bus of this process)."""
import time

import pyatspi

from atspi_tree import application, fail, find, showing, wait_for

RUN_TIME = 3


def attempt(what, action):
    """A request that the program may refuse: refused, it raises."""
    try:
        action()
        print("  asked: " + what)
    except Exception as error:  # pyatspi raises whatever the bridge answers
        print("  refused: %s (%s)" % (what, type(error).__name__))


def press(node):
    return lambda: node.queryAction().doAction(0)


def write(node, text):
    return lambda: node.queryEditableText().setTextContents(text)


def set_value(node, value):
    def action():
        node.queryValue().currentValue = value
    return action


def text_of(node):
    box = node.queryText()
    return box.getText(0, box.characterCount)


def dialogs(app):
    return [child for child in (app.getChildAtIndex(i) for i in range(app.childCount))
            if child is not None and child.getRoleName() in ("dialog", "alert")]


def node(window, role, name):
    found = find(window, role, name)
    if found is None:
        fail("no %s named %r" % (role, name))
    return found


def main():
    app = wait_for(application, 20, "the program did not show up in the accessibility tree")
    window = wait_for(lambda: app.getChildAtIndex(0) if app.childCount else None, 10, "no window")
    drawing = wait_for(lambda: find(window, "filler", "Drawing"), 10, "no drawing named Drawing")
    start = wait_for(lambda: find(window, "push button", "Click to start"), 10, "no start button")
    count = node(window, "text", "Number of figures")
    run_time = node(window, "text", "Runtime (secs)")
    scroll = node(window, "scroll bar", "Number of figures, step by one")
    points = node(window, "text", "Figure 1 points")
    run_time.queryEditableText().setTextContents(str(RUN_TIME))
    wait_for(lambda: text_of(run_time) == str(RUN_TIME), 5, "the run-time box did not take %d" % RUN_TIME)

    print("settings panel, Automatic:")
    attempt("the hidden Bye bye!", press(node(window, "push button", "Bye bye!")))
    attempt("the hidden Load from File", press(node(window, "push button", "Load from File")))
    attempt("the hidden table's first box", write(points, "9"))
    time.sleep(0.5)
    if application() is None:
        fail("the hidden Bye bye! ended the program")
    if showing(node(window, "list", "Files")):
        fail("the hidden load button showed the lists")
    if dialogs(app):
        fail("a message box opened")

    print("first half of a run:")
    started = time.monotonic()
    start.queryAction().doAction(0)
    wait_for(lambda: drawing.description == "1 figure turning", 5, "the run did not start")
    attempt("the hidden Click to start", press(start))
    attempt("a letter into the hidden count box", write(count, "abc"))
    attempt("1 into the hidden run-time box", write(run_time, "1"))
    attempt("7 into the hidden scroll bar", set_value(scroll, 7))
    wait_for(lambda: drawing.description == "1 figure, the run is over", RUN_TIME + 5,
             "the run did not end: %r" % drawing.description)
    lasted = time.monotonic() - started
    print("the run lasted %.1f s" % lasted)
    if lasted > RUN_TIME + 1.5:
        fail("a run of %d s lasted %.1f s" % (RUN_TIME, lasted))
    time.sleep(0.5)
    if dialogs(app):
        fail("a message box opened during the run")
    if drawing.description != "1 figure, the run is over":
        fail("a second run followed: %r" % drawing.description)
    # A control's node is made afresh whenever it is shown or hidden: the
    # boxes are looked up again, and the table's is read with Manual chosen.
    node(window, "push button", "Again! Again!").queryAction().doAction(0)
    wait_for(lambda: find(window, "push button", "Click to start"), 5, "the panel did not come back")
    node(window, "radio button", "Manual").queryAction().doAction(0)
    wait_for(lambda: showing(node(window, "text", "Figure 1 points")), 5, "Manual did not show the table")
    for role, name, expected in [("text", "Number of figures", "1"), ("text", "Runtime (secs)", str(RUN_TIME)),
                                 ("text", "Figure 1 points", "")]:
        held = text_of(node(window, role, name))
        if held != expected:
            fail("the box %r holds %r, not %r" % (name, held, expected))
    held = node(window, "scroll bar", "Number of figures, step by one").queryValue().currentValue
    if held != 1:
        fail("the scroll bar stands at %r" % held)
    print("PASS")


main()
