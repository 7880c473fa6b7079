#!/usr/bin/env python3
"""Presses the window's start button through AT-SPI, for a compositor that
has no input seat to click with. Usage: press_start.py (the program must be
running with accessibility on, on the session bus of this process)."""
import sys
import time

import pyatspi


def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        found = find(child, role, name) if child is not None else None
        if found is not None:
            return found
    return None


def start_button():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == "dedurovaz":
            return find(app, "push button", "Click to start")
    return None


deadline = time.monotonic() + 10
button = None
while button is None and time.monotonic() < deadline:
    button = start_button()
    if button is None:
        time.sleep(0.1)
if button is None:
    print("FAIL: no push button named 'Click to start' in the accessibility tree")
    sys.exit(1)
button.queryAction().doAction(0)
