#!/usr/bin/env python3
"""Asks for an X window what a window manager's controls ask for.
  close:   a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind, as the close
           box sends;
  restore: a _NET_WM_STATE message to the window manager taking the window
           out of its maximised state, as the restore button does.
Usage: window_request.py close|restore ID"""
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

SUBSTRUCTURE_NOTIFY = 1 << 19
SUBSTRUCTURE_REDIRECT = 1 << 20


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


if len(sys.argv) != 3 or sys.argv[1] not in ("close", "restore"):
    sys.exit(__doc__)
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
atom = lambda name: x11.XInternAtom(display, name, 0)
window = int(sys.argv[2], 0)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.format = 32
if sys.argv[1] == "close":
    event.xclient.message_type = atom(b"WM_PROTOCOLS")
    event.xclient.data[0] = atom(b"WM_DELETE_WINDOW")
    event.xclient.data[1] = 0  # CurrentTime
    target, mask = window, 0
else:
    event.xclient.message_type = atom(b"_NET_WM_STATE")
    event.xclient.data[0] = 0  # remove
    event.xclient.data[1] = atom(b"_NET_WM_STATE_MAXIMIZED_VERT")
    event.xclient.data[2] = atom(b"_NET_WM_STATE_MAXIMIZED_HORZ")
    event.xclient.data[3] = 1  # asked for by an application
    target, mask = x11.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY | SUBSTRUCTURE_REDIRECT
if not x11.XSendEvent(display, target, 0, mask, ctypes.byref(event)):
    sys.exit("XSendEvent failed")
x11.XFlush(display)
x11.XCloseDisplay(display)
