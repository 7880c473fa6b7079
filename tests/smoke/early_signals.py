#!/usr/bin/env python3
"""Sends the program a termination signal at moments from 0 to 100 ms after
it was started (after exec has returned in the child, which Popen waits
for), and checks that each time nothing is left in its temporary directory
(its runtime folder included) nor of its processes (its process group, and
whatever still holds something in the temporary directory), and that it
ends as by the close box, with status 0, whenever the signal came after the
program's first instruction had caught it. Before that the dynamic loader
is still mapping the libraries (about 12 ms on a busy machine), no code of
the program's has run and the signal's default action ends it; nothing
exists yet that could be left. The display must be running (DISPLAY set).
Usage: early_signals.py path/to/dedurovaz"""
import os
import signal
import subprocess
import sys
import tempfile
import time

MOMENTS_MS = [0, 1, 2, 5, 10, 15, 20, 25, 30, 40, 50, 60, 75, 100]
SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGPIPE, signal.SIGUSR1]


def catches(pid, number):
    """Whether the process has a handler for the signal now."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) >> (number - 1) & 1)
    except OSError:
        pass
    return False


def start(program, temporary, runtime=None, errors=subprocess.DEVNULL):
    """Starts the program in a session of its own with the given temporary
    directory and XDG_RUNTIME_DIR (unset when None)."""
    environment = dict(os.environ, TMPDIR=temporary)
    environment.pop("XDG_RUNTIME_DIR", None)
    if runtime is not None:
        environment["XDG_RUNTIME_DIR"] = runtime
    return subprocess.Popen([program], env=environment, stdout=subprocess.DEVNULL, stderr=errors,
                            start_new_session=True)


def holders(folder):
    """Processes that hold a descriptor of something in the folder (the
    runtime folder's watcher, in a process group of its own, holds its
    folder open while it waits)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            for descriptor in os.listdir(f"/proc/{pid}/fd"):
                if os.readlink(f"/proc/{pid}/fd/{descriptor}").startswith(folder + os.sep):
                    found.append(int(pid))
                    break
        except OSError:
            pass
    return found


def still_held(folder, seconds=10):
    """None as soon as no process holds something in the folder; those that
    still do when the time is up."""
    deadline = time.monotonic() + seconds
    while True:
        found = holders(folder)
        if not found or time.monotonic() > deadline:
            return found
        time.sleep(0.05)


def end(started):
    """The program's exit status once it has ended, or None when it still
    ran 10 s later; it is killed then, with every process of its session."""
    try:
        return started.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(started.pid, signal.SIGKILL)
        started.wait()
        return None


def session_ends(session, seconds=10):
    """Whether every process of the session has ended within that time."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            os.killpg(session, 0)
        except ProcessLookupError:
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)


def main():
    program = sys.argv[1]
    failures = []
    in_loader = 0
    for number, moment in enumerate(MOMENTS_MS):
        for sent in SIGNALS if moment in (0, 20, 50) else [SIGNALS[number % len(SIGNALS)]]:
            name = f"{signal.Signals(sent).name} at {moment} ms"
            with tempfile.TemporaryDirectory() as temporary:
                started = start(program, temporary, errors=subprocess.PIPE)
                time.sleep(moment / 1000)
                caught = catches(started.pid, sent)
                os.kill(started.pid, sent)
                status = end(started)
                if status is None:
                    failures.append(f"{name}: still running 10 s later")
                    continue
                errors = started.stderr.read().decode(errors="replace").strip()
                # The reading process goes with the program: nothing of the
                # session may outlive it. It sees the program's end and
                # leaves at once, though on a busy machine not at once.
                if not session_ends(started.pid):
                    failures.append(f"{name}: a process of the program outlived it by 10 s")
                    try:
                        os.killpg(started.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                # The watcher, too, leaves once the program has ended.
                holding = still_held(temporary)
                left = os.listdir(temporary)
                problems = []
                if holding:
                    problems.append(f"processes {holding} still hold the temporary directory 10 s later")
                if status != 0 and (caught or status != -sent):
                    problems.append(f"status {status}")
                if left:
                    problems.append(f"left behind: {left}")
                if problems:
                    failures.append(f"{name}: {', '.join(problems)} {errors}")
                elif status != 0:
                    in_loader += 1
                    print(f"ok   {name}: ended by the signal before the program's first instruction")
                else:
                    print(f"ok   {name}")
    print(f"{in_loader} signals came while the loader was still at work")

    # With the window up, whatever XDG_RUNTIME_DIR is: an unusable one would
    # have Qt make a runtime-<user> folder in the temporary directory.
    with tempfile.TemporaryDirectory() as elsewhere:
        runtimes = {"unset": None, "missing": os.path.join(elsewhere, "missing"),
                    "a file": os.path.join(elsewhere, "file")}
        open(runtimes["a file"], "w").close()
        if os.geteuid() == 0:
            runtimes["another user's folder"] = os.path.join(elsewhere, "others")
            os.mkdir(runtimes["another user's folder"])
            os.chown(runtimes["another user's folder"], 65534, 65534)
        for label, runtime in runtimes.items():
            name = f"SIGTERM with the window up, XDG_RUNTIME_DIR {label}"
            with tempfile.TemporaryDirectory() as temporary:
                started = start(program, temporary, runtime)
                time.sleep(1.5)
                os.kill(started.pid, signal.SIGTERM)
                status = end(started)
                left = os.listdir(temporary) + [f"process {pid}" for pid in holders(temporary)]
                if status != 0 or left:
                    failures.append(f"{name}: status {status}, left behind: {left}")
                else:
                    print(f"ok   {name}")
    for failure in failures:
        print("FAIL " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
