#!/usr/bin/env python3
"""The program's recordings, through the real program and FFmpeg's tools.

Lossless recordings (.webp, FFV1 in .mkv, and .gif, whose palette is the
frames' own colours) hold, pixel for pixel, the pictures that framebench
draws with the same seed and settings, at the start, at a set's change and
at the end. Lossy ones (.webm, .mp4, .mkv) have the frame count, size and
rate in their headers, and every frame is within a stated error of the
exact picture. Each way a recording can fail gives one line, its status,
and leaves nothing under the file's name or beside it. The progress bar
shows on a terminal and nowhere else.

Usage: recording_program.py DEDUROVAZ FRAMEBENCH WEBP_FRAMES
Exit status 0 when all hold, 1 otherwise, 77 when ffmpeg or ffprobe is
missing.
"""

import math
import os
import pty
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM, FRAMEBENCH, WEBP_FRAMES = sys.argv[1:4]
FPS = 60
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)
    return condition


def record(folder, name, *options, largest_file=None):
    """Runs a recording with standard error in a file; its status and text.
    With largest_file, files of the recording may grow to that many bytes
    and no more, as a full disk lets them."""

    def limit_files():
        resource.setrlimit(resource.RLIMIT_FSIZE, (largest_file, largest_file))
        # A write past the limit then fails with EFBIG instead of killing.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    path = os.path.join(folder, name)
    run = subprocess.run([PROGRAM, "--record", path, *options], capture_output=True, text=True, timeout=120,
                         preexec_fn=limit_files if largest_file else None)
    return run.returncode, run.stderr, path


def raw_frames(path, count=None):
    """Every frame (or the first count) of a video as RGB bytes, by ffmpeg."""
    command = ["ffmpeg", "-v", "error", "-i", path]
    if count:
        command += ["-frames:v", str(count)]
    return subprocess.run(command + ["-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          check=True, capture_output=True).stdout


def webp_frame(path, milliseconds):
    """The picture a WebP animation shows at a time, as RGB bytes."""
    return subprocess.run([WEBP_FRAMES, path, str(milliseconds)], check=True, capture_output=True).stdout


def probe(path):
    """What ffprobe reads of the first video stream and the file."""
    text = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "stream=width,height,r_frame_rate,avg_frame_rate,nb_read_frames,codec_name,pix_fmt"
                           ":format=duration", "-of", "default=noprint_wrappers=1", path],
                          check=True, capture_output=True, text=True).stdout
    return dict(line.split("=", 1) for line in text.split())


class References:
    """framebench's pictures: frame j of a set drawn from a seed, as RGB."""

    def __init__(self, folder, width, height, figures, framebench_options):
        self.folder, self.size = folder, "%dx%d" % (width, height)
        self.figures, self.options = figures, framebench_options
        self.cache = {}

    def frame(self, seed, index):
        key = (seed, index)
        if key not in self.cache:
            png = os.path.join(self.folder, "reference-%d-%d.png" % key)
            subprocess.run([FRAMEBENCH, "--size", self.size, "--seed", str(seed), "--figures", str(self.figures),
                            "--frames", str(index + 1), "--png", png, *self.options],
                           check=True, capture_output=True)
            self.cache[key] = raw_frames(png)
        return self.cache[key]


def luma_psnr(a, b):
    """The peak signal-to-noise ratio of the luma (BT.709) of two RGB pictures."""
    total = 0.0
    for i in range(0, len(a), 3):
        d = (0.2126 * (a[i] - b[i]) + 0.7152 * (a[i + 1] - b[i + 1]) + 0.0722 * (a[i + 2] - b[i + 2]))
        total += d * d
    mse = total / (len(a) // 3)
    return math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def test_exact_frames(folder):
    # Sets of one second, so that two sets change within the recording.
    width, height, figures, seed, seconds = 320, 200, 8, 11, 1
    settings = [
        ("moving", [], []),
        ("still", ["--no-rotation", "--no-movement", "--no-dilate"], ["--rotate", "no", "--move", "no",
                                                                       "--dilate", "no"]),
    ]
    formats = [
        # name, extension options, frame k of the show held as frame k / step
        ("webp", ["a.webp"], 1),
        ("ffv1", ["a.mkv", "--codec", "ffv1"], 1),
        ("gif", ["a.gif"], 2),
    ]
    frames = 150
    # The start, both sides of each change of set, and the end (the last
    # frame a GIF keeps, and the last).
    wanted = [0, 58, 59, 60, 61, 119, 120, frames - 2, frames - 1]
    for setting, show_options, bench_options in settings:
        references = References(folder, width, height, figures, bench_options)
        for name, (file_name, *format_options), step in formats:
            what = "%s %s" % (name, setting)
            status, error, path = record(folder, file_name, *format_options, "--size", "%dx%d" % (width, height),
                                         "--seed", str(seed), "--figures", str(figures), "--seconds", str(seconds),
                                         "--duration", str(frames / FPS), *show_options)
            if not check(status == 0, "%s: recorded with status 0, not %d: %s" % (what, status, error)):
                continue
            if name == "webp":
                count, _, _, milliseconds = map(int, subprocess.run([WEBP_FRAMES, path], check=True,
                                                                    capture_output=True, text=True).stdout.split())
                # A frame like the one before lengthens that one.
                check(count == frames or setting == "still", "%s: %d frames, not %d" % (what, count, frames))
                # The last frame lasts as long as the others on average, in
                # whole milliseconds.
                check(abs(milliseconds - frames * 1000 // FPS) <= 1, "%s: lasts %d ms, not %d"
                      % (what, milliseconds, frames * 1000 // FPS))
                held = lambda k: webp_frame(path, k * 1000 // FPS)
            else:
                count = int(probe(path)["nb_read_frames"])
                check(count == frames // step, "%s: %d frames, not %d" % (what, count, frames // step))
                everything = raw_frames(path)
                size = width * height * 3
                held = lambda k: everything[k * size:(k + 1) * size]
            for k in wanted:
                if k % step:
                    continue
                set_index, within = divmod(k, seconds * FPS)
                exact = references.frame(seed + set_index, within)
                picture = held(k // step)
                check(picture == exact, "%s: frame %d differs from framebench's in %d pixels"
                      % (what, k, differing_pixels(picture, exact) if len(picture) == len(exact) else -1))
            os.remove(path)
        if setting == "moving":
            # The frames compared are not all one picture.
            check(references.frame(seed, 58) != references.frame(seed, 59),
                  "moving: frames 58 and 59 are the same picture")


# The least luma PSNR of a lossy frame against the exact picture. Lines a
# pixel wide lose some of their colour to 4:2:0 whatever the codec, so the
# luma is compared, which keeps the lines' places: the frames here are at
# 25 dB and more, the frame next to the right one near 10 dB.
LEAST_LUMA_PSNR = 22.0


def test_lossy_frames(folder):
    width, height, figures, seed = 256, 144, 12, 3
    frames = 60
    references = References(folder, width, height, figures, [])
    for file_name, *format_options in (["a.webm"], ["a.mp4"], ["a.mkv"], ["b.mkv", "--codec", "vp9"]):
        what = " ".join([file_name] + format_options)
        status, error, path = record(folder, file_name, *format_options, "--size", "%dx%d" % (width, height),
                                     "--seed", str(seed), "--figures", str(figures), "--duration", "1")
        if not check(status == 0, "%s: recorded with status 0, not %d: %s" % (what, status, error)):
            continue
        header = probe(path)
        expected = {"width": str(width), "height": str(height), "r_frame_rate": "60/1", "avg_frame_rate": "60/1",
                    "nb_read_frames": str(frames), "pix_fmt": "yuv420p"}
        for key, value in expected.items():
            check(header.get(key) == value, "%s: %s is %s, not %s" % (what, key, header.get(key), value))
        check(abs(float(header.get("duration", "0")) - frames / FPS) < 0.5 / FPS,
              "%s: lasts %s s, not %g" % (what, header.get("duration"), frames / FPS))
        everything = raw_frames(path)
        size = width * height * 3
        worst = min(luma_psnr(everything[k * size:(k + 1) * size], references.frame(seed, k))
                    for k in range(frames))
        check(worst >= LEAST_LUMA_PSNR, "%s: a frame's luma PSNR is %.1f dB, below %.1f" % (what, worst,
                                                                                           LEAST_LUMA_PSNR))
        print("%s: the least luma PSNR of its %d frames is %.1f dB" % (what, frames, worst))
        os.remove(path)


def leftovers(folder, name):
    """What a recording named name left in folder: the file or a temporary."""
    return [entry for entry in os.listdir(folder) if entry == name or entry.startswith("." + name)]


def mount_tmpfs(folder, options):
    """Mounts a small tmpfs on folder where this user may; False otherwise."""
    return os.geteuid() == 0 and subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", folder],
                                                capture_output=True).returncode == 0


def test_errors(folder):
    unwritable = os.path.join(folder, "unwritable")
    full = os.path.join(folder, "full")
    os.mkdir(unwritable)
    os.mkdir(full)
    mounted = []
    if os.geteuid() == 0:
        # Root writes in any folder its mode forbids: a read-only file
        # system refuses it.
        if mount_tmpfs(unwritable, "ro,size=64k"):
            mounted.append(unwritable)
    else:
        os.chmod(unwritable, 0o555)
    if mount_tmpfs(full, "size=96k"):
        mounted.append(full)
    cases = [
        # name, folder, file, options, status, words in the line
        ("unknown extension", folder, "a.avi", [], 2, ".webm, .mp4, .mkv, .webp, .gif"),
        ("codec the container lacks", folder, "a.webm", ["--codec", "h264"], 2, "vp9"),
        ("missing folder", os.path.join(folder, "missing"), "a.webm", [], 1, "No such file or directory"),
        ("unwritable folder", unwritable, "a.webm", [], 1, "cannot make a file in"),
        ("size past the bound", folder, "a.webm", ["--size", "8200x100"], 1, "past the largest surface, 8192x8192"),
        ("odd size in H.264", folder, "a.mp4", ["--size", "321x200"], 1, "even sides"),
        ("full disk", full, "a.webm", ["--duration", "5"], 1, "No space left on device"),
        ("full disk", full, "a.webp", ["--duration", "5"], 1, "No space left on device"),
        # Where no file system can be mounted, a limit on the size of files
        # fails the writes as a full disk does, with another error.
        ("file size limit", folder, "a.webm", ["--duration", "5"], 1, "File too large"),
        ("file size limit", folder, "a.webp", ["--duration", "5"], 1, "File too large"),
    ]
    for name, where, file_name, options, status, words in cases:
        if where == unwritable and os.geteuid() == 0 and unwritable not in mounted:
            print("skipped: %s (root writes in any folder, and no read-only file system could be mounted)" % name)
            continue
        if where == full and full not in mounted:
            print("skipped: %s (no small file system could be mounted; the file size limit stands in)" % name)
            continue
        got, error, path = record(where, file_name, "--size", "320x180", *options,
                                  largest_file=96 * 1024 if name == "file size limit" else None)
        lines = error.splitlines()
        check(got == status, "%s: status %d, not %d" % (name, got, status))
        check(len(lines) == 1 and lines[0].startswith("dedurovaz: ") and words in lines[0],
              "%s: one line naming '%s', not %r" % (name, words, error))
        if os.path.isdir(where):
            check(leftovers(where, file_name) == [], "%s: left %s" % (name, leftovers(where, file_name)))
    for folder_mounted in mounted:
        subprocess.run(["umount", folder_mounted], check=False)


def test_signals(folder):
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        name = "signalled-%d.webm" % signal_number
        path = os.path.join(folder, name)
        # A file already under the name stays as it was.
        with open(path, "w") as old:
            old.write("the file before")
        process = subprocess.Popen([PROGRAM, "--record", path, "--size", "640x360", "--duration", "600"],
                                   stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 30
        # Signalled once the temporary file exists and has frames in it.
        while time.monotonic() < deadline and process.poll() is None:
            temporaries = [entry for entry in os.listdir(folder) if entry.startswith("." + name)]
            if temporaries and os.path.getsize(os.path.join(folder, temporaries[0])) > 4096:
                break
            time.sleep(0.02)
        process.send_signal(signal_number)
        try:
            _, error = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            _, error = process.communicate()
        what = signal.Signals(signal_number).name
        check(process.returncode == 1, "%s: status %s, not 1" % (what, process.returncode))
        check(len(error.splitlines()) == 1 and "stopped by a signal" in error,
              "%s: one line telling of the signal, not %r" % (what, error))
        with open(path) as kept:
            check(kept.read() == "the file before", "%s: the file under the name changed" % what)
        check(leftovers(folder, name) == [name], "%s: left %s" % (what, leftovers(folder, name)))
        os.remove(path)


def test_progress(folder):
    path = os.path.join(folder, "progress.webm")
    options = ["--record", path, "--size", "640x360", "--duration", "3", "--seed", "1"]
    controller, terminal = pty.openpty()
    process = subprocess.Popen([PROGRAM, *options], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=terminal)
    os.close(terminal)
    shown = b""
    while True:
        ready, _, _ = select.select([controller], [], [], 60)
        if not ready:
            break
        try:
            chunk = os.read(controller, 65536)
        except OSError:  # the terminal's other end has closed
            break
        if not chunk:
            break
        shown += chunk
    os.close(controller)
    out, _ = process.communicate(timeout=60)
    text = shown.decode(errors="replace")
    check(process.returncode == 0, "progress: status %d" % process.returncode)
    check(out == b"", "progress: standard output holds %r" % out)
    paints = text.split("\r")
    bars = [paint for paint in paints if paint.startswith("[")]
    check(len(bars) >= 2, "progress: the bar painted %d times: %r" % (len(bars), text))
    check(any("180/180 frames" in bar for bar in bars), "progress: no bar of all frames done: %r" % text)
    check(all(" fps, " in bar and " left" in bar for bar in bars), "progress: a bar without rate or time left")
    last = text.rstrip("\r\n").split("\r")[-1].replace("\x1b[K", "")
    check(last.startswith("dedurovaz: wrote '%s': " % path) and " of video in " in last,
          "progress: the last line is %r" % last)
    check(os.path.getsize(path) > 0, "progress: the file is empty")

    status, error, _ = record(folder, "quiet.webm", "--size", "640x360", "--duration", "1")
    check(status == 0 and error == "", "progress: standard error in a file holds %r" % error)


def main():
    for tool in ("ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            print("skipped: %s is missing (package ffmpeg)" % tool)
            return 77
    with tempfile.TemporaryDirectory(prefix="recording-") as folder:
        for test in (test_exact_frames, test_lossy_frames, test_errors, test_signals, test_progress):
            print("--", test.__name__)
            test(folder)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
