#!/usr/bin/env python3
"""Opens a folder of many folders in the directory list while a screen
reader's registry is running, and times the window's answers to an
accessibility call all the while: each must come within a second, and the
list must come to hold every folder. Usage: atspi_large_folder.py COUNT (the
program must be running with accessibility on, on the session bus of this
process, its chooser starting in a folder whose one subfolder holds COUNT
folders)."""
import subprocess
import sys
import time

import pyatspi

from atspi_tree import application, fail, find, wait_for

LONGEST = 1.0  # seconds a screen reader's user may wait for an answer


def main():
    count = int(sys.argv[1])
    app = wait_for(application, 20, "the program did not show up in the accessibility tree")
    window = wait_for(lambda: app.getChildAtIndex(0) if app.childCount else None, 10, "no window")
    find(window, "radio button", "Manual").queryAction().doAction(0)
    wait_for(lambda: find(window, "push button", "Load from File") is not None, 10, "no load button")
    folders = wait_for(lambda: find(window, "list", "Folders"), 10, "no list named Folders")
    component = window.queryComponent()
    # What a screen reader listens to; the events themselves are not read.
    # The program sends only the events someone listens to.
    pyatspi.Registry.registerEventListener(
        lambda event: None, "object:children-changed", "object:state-changed", "object:property-change",
        "object:active-descendant-changed", "object:selection-changed", "object:text-changed", "focus:",
        "window:activate")

    find(window, "push button", "Load from File").queryAction().doAction(0)
    wait_for(lambda: folders.childCount > 0, 10, "the load button listed no folders")
    # The folder is the start folder's one subfolder, the list's last entry.
    # Alt+R goes to the run time box, and eight Tabs from there past the
    # table's row, the start button, the file list and the load button to
    # the directory list, where End and Enter open the folder.
    subprocess.run(["xdotool", "key", "alt+r"] + ["Tab"] * 8, check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "End", "Return"], check=True)
    started = time.monotonic()
    longest = 0.0
    calls = 0
    filled = None
    while time.monotonic() - started < 120:
        before = time.monotonic()
        try:
            component.getExtents(pyatspi.DESKTOP_COORDS)
        except Exception as error:  # a call the window did not answer in time
            fail("the window did not answer an accessibility call %.1f s after the load button: %s"
                 % (before - started, error))
        took = time.monotonic() - before
        calls += 1
        longest = max(longest, took)
        if took > LONGEST:
            fail("the window took %.2f s to answer an accessibility call while the list filled" % took)
        if filled is None and folders.childCount >= count:
            filled = time.monotonic() - started
        if filled is not None and time.monotonic() - started > filled + 2:
            break
        time.sleep(0.02)


    if filled is None:
        fail("the list holds %d entries, not the %d folders" % (folders.childCount, count))
    print("ok   %d folders listed in %.2f s; %d accessibility calls answered meanwhile, the longest in %.3f s"
          % (count, filled, calls, longest))


if __name__ == "__main__":
    main()
