#!/usr/bin/env python3
"""Reads the running program's accessibility tree through AT-SPI and checks
what a screen-reader user meets: every control of the window named, no two
controls of one container sharing a name, the scroll bar, the lists and the
table's boxes named, and the drawing describing what it shows before, during
and after a run. Drives the window through AT-SPI actions: Manual, the load
button, the start button. Usage: atspi_tree.py (the program must be running
with accessibility on, on the session bus of this process)."""
import sys
import time

import pyatspi

TITLE = "Make moving, rotating, dilating/shrinking regular polygons"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    fail(what)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        child = desktop.getChildAtIndex(index)
        if child is not None and child.name == "dedurovaz":
            return child
    return None


def nodes(node, parent=None):
    yield node, parent
    # A list's items are the names of folders and files, not controls.
    if node.getRoleName() == "list":
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from nodes(child, node)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(window, role, name):
    for node, _ in nodes(window):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def press(window, role, name):
    node = find(window, role, name)
    if node is None:
        fail("no %s named %r" % (role, name))
    node.queryAction().doAction(0)


def check_names(window, stage):
    names = {}
    for node, parent in nodes(window):
        if node is window or not showing(node):
            continue
        role = node.getRoleName()
        line = "%s %r" % (role, node.name)
        if node.description:
            line += " (%s)" % node.description
        print("  " + line)
        if not node.name.strip():
            fail("%s: an unnamed %s" % (stage, role))
        # A label is read as the name of the box it labels.
        if role != "label":
            key = (parent.name if parent is not None else "", node.name)
            if key in names:
                fail("%s: two controls named %r in %r" % (stage, node.name, key[0]))
            names[key] = role


def main():
    app = wait_for(application, 20, "the program did not show up in the accessibility tree")
    window = wait_for(lambda: app.getChildAtIndex(0) if app.childCount else None, 10, "no window")
    drawing = wait_for(lambda: find(window, "filler", "Drawing"), 10, "no drawing named Drawing")
    if drawing.description != TITLE:
        fail("the drawing describes %r before a run" % drawing.description)

    print("settings panel:")
    check_names(window, "settings panel")
    for role, name in [("scroll bar", "Number of figures, step by one"), ("text", "Number of figures")]:
        if find(window, role, name) is None:
            fail("no %s named %r" % (role, name))

    press(window, "radio button", "Manual")
    wait_for(lambda: (lambda box: box is not None and showing(box))(find(window, "text", "Figure 1 radius")), 10,
             "Manual did not show the table's boxes")
    press(window, "push button", "Load from File")
    for name in ["Folders", "Files"]:
        wait_for(lambda: (lambda lst: lst is not None and showing(lst))(find(window, "list", name)), 10,
                 "the load button did not show the list %r" % name)
    print("manual table with the lists:")
    check_names(window, "manual table")

    press(window, "radio button", "Automatic")
    press(window, "push button", "Click to start")
    wait_for(lambda: drawing.description == "1 figure turning", 10,
             "during the run the drawing describes %r" % drawing.description)
    print("during the run: %r" % drawing.description)
    wait_for(lambda: drawing.description == "1 figure, the run is over", 20,
             "after the run the drawing describes %r" % drawing.description)
    print("after the run: %r" % drawing.description)
    print("PASS")


if __name__ == "__main__":
    main()
