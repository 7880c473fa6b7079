#!/usr/bin/env python3
"""A pointer for a wlroots compositor that has no input device: moves it and
clicks with it through the virtual-pointer protocol
(zwlr_virtual_pointer_manager_v1), spoken on the Wayland socket directly.

Usage: virtual_pointer.py
Reads lines of steps from standard input and answers each line with "done"
once the compositor has had them:
  move DX DY      relative motion, in pixels
  click           the left button pressed and released
  wait MS         a pause between steps
The pointer lives as long as the program: a seat whose last pointer goes
takes its pointer away from every client, and a new one comes back to them
as a new device. The compositor's socket is $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY (or the
absolute $WAYLAND_DISPLAY).
"""

import os
import socket
import struct
import sys
import time

BUTTON_LEFT = 0x110  # BTN_LEFT in linux/input-event-codes.h


class Connection:
    def __init__(self):
        name = os.environ.get("WAYLAND_DISPLAY", "wayland-0")
        path = name if name.startswith("/") else os.path.join(os.environ["XDG_RUNTIME_DIR"], name)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, target, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", target, ((8 + len(payload)) << 16) | opcode) + payload)

    def events(self):
        """The events that arrive until the next read would block, after at least one."""
        while True:
            while len(self.buffer) >= 8:
                target, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) < size:
                    break
                body = self.buffer[8:size]
                self.buffer = self.buffer[size:]
                yield target, word & 0xFFFF, body
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit("the compositor closed the connection")
            self.buffer += chunk

    def roundtrip(self, on_event=None):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        for target, opcode, body in self.events():
            if target == callback:
                return
            if target == 1 and opcode == 0:  # wl_display.error
                object_id, code = struct.unpack_from("<II", body)
                raise SystemExit(f"protocol error {code} on object {object_id}: {string_at(body, 8)[0]}")
            if on_event:
                on_event(target, opcode, body)


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def string_at(body, offset):
    (length,) = struct.unpack_from("<I", body, offset)
    text = body[offset + 4:offset + 4 + length - 1].decode()
    return text, offset + 4 + length + (-length % 4)


def fixed(value):
    return struct.pack("<i", int(round(value * 256)))


def main():
    connection = Connection()
    registry = connection.new_id()
    connection.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    found = {}

    def on_global(target, opcode, body):
        if target == registry and opcode == 0:
            (name,) = struct.unpack_from("<I", body)
            interface, offset = string_at(body, 4)
            (version,) = struct.unpack_from("<I", body, offset)
            found[interface] = (name, version)

    connection.roundtrip(on_global)
    interface = "zwlr_virtual_pointer_manager_v1"
    if interface not in found:
        raise SystemExit(f"the compositor offers no {interface}")
    manager = connection.new_id()
    name, _ = found[interface]
    connection.send(registry, 0, struct.pack("<I", name) + string(interface) + struct.pack("<II", 1, manager))
    pointer = connection.new_id()
    connection.send(manager, 0, struct.pack("<II", 0, pointer))  # create_virtual_pointer, the default seat
    connection.roundtrip()

    def now():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    for line in sys.stdin:
        run_steps(connection, pointer, now, line.split())
        connection.roundtrip()
        print("done", flush=True)
    connection.send(pointer, 8)  # destroy
    connection.roundtrip()


def run_steps(connection, pointer, now, words):
    while words:
        step = words.pop(0)
        if step == "move":
            dx, dy = float(words.pop(0)), float(words.pop(0))
            connection.send(pointer, 0, struct.pack("<I", now()) + fixed(dx) + fixed(dy))
            connection.send(pointer, 4)  # frame
        elif step == "click":
            for state in (1, 0):
                connection.send(pointer, 2, struct.pack("<III", now(), BUTTON_LEFT, state))
                connection.send(pointer, 4)
        elif step == "wait":
            connection.roundtrip()
            time.sleep(float(words.pop(0)) / 1000)
        else:
            raise SystemExit(f"unknown step {step}")


if __name__ == "__main__":
    main()
