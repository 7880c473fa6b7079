#!/usr/bin/env python3
"""Checks the screensaver dialog's settings file against the program: every
switch it can put on the command line is one the program takes, each
number's lowest, highest and default value is accepted, one past each end
is refused, and each default is the one the program's --help gives. The program is run without a display, so that a command
line it accepts ends at the missing display (status 1) and one it refuses
ends with the usage status (2). Usage: saver_settings.py PROGRAM XML"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as tree


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(program, arguments):
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XSCREENSAVER_WINDOW")}
    done = subprocess.run([program] + arguments, env=environment, capture_output=True, text=True, timeout=10)
    return done.returncode, done.stderr.strip()


def main():
    program, path = sys.argv[1], sys.argv[2]
    root = tree.parse(path).getroot()
    if root.tag != "screensaver" or root.get("name") != os.path.basename(program):
        fail("the root element is not <screensaver name=%r>" % os.path.basename(program))
    base = []
    for command in root.iter("command"):
        base += command.get("arg").split()
    if base != ["--root"]:
        fail("the dialog's command is %r, not --root" % base)

    help_text = " ".join(subprocess.run([program, "--help"], capture_output=True, text=True).stdout.split())
    cases = []  # (arguments, accepted)
    for number in root.iter("number"):
        switch = number.get("arg")
        if "%" not in switch:
            fail("the number %s has no %% in %r" % (number.get("id"), switch))
        low, high, default = (int(number.get(key)) for key in ("low", "high", "default"))
        if not low <= default <= high:
            fail("the default of %s is outside its range" % number.get("id"))
        option = switch.split()[0]
        described = re.search(re.escape(option) + r" <[a-z]+> [^(]*\(%d to %d, default (\d+)\)" % (low, high),
                              help_text)
        if not described or int(described.group(1)) != default:
            fail("--help does not give %s the range %d to %d and the default %d" % (option, low, high, default))
        for value, accepted in ((low, True), (high, True), (default, True), (low - 1, False), (high + 1, False)):
            cases.append((switch.replace("%", str(value)).split(), accepted))
    for boolean in root.iter("boolean"):
        for key in ("arg-set", "arg-unset"):
            if boolean.get(key):
                cases.append((boolean.get(key).split(), True))
    if len(cases) < 8:
        fail("the settings offer too little: %d cases" % len(cases))

    for arguments, accepted in cases:
        status, error = run(program, base + arguments)
        print("%-24s status %d: %s" % (" ".join(arguments), status, error))
        if accepted and status != 1:
            fail("the program refuses %s: %s" % (" ".join(arguments), error))
        if not accepted and status != 2:
            fail("the program takes %s, past the dialog's range" % " ".join(arguments))
    print("PASS")


main()
