#!/usr/bin/env python3
"""Writes the seed inputs of the engine frame fuzz target into
tests/fuzz/engine_frame_corpus, in the layout that
tests/fuzz/engine_frame_fuzz.cpp reads. Run it again after changing that
layout; the seeds are committed."""
import math
import pathlib
import random
import struct

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fuzz" / "engine_frame_corpus"


RATIOS = {1.0: 0, 2.0: 1, 1.5: 2, 3.0: 3}


def header(width, height, frames, pulsing, movement, figs, ratio=1.0):
    flags = (1 if pulsing else 0) | (2 if movement else 0) | (RATIOS[ratio] << 2)
    return struct.pack("<HHBBh", width - 1, height - 1, frames - 1, flags, figs)


def figure(npts, cx, cy, rad, minrad, maxrad, raddir, movedir, colour, ang, angstep, rotstep):
    return struct.pack("<8hi3f", npts, cx, cy, rad, minrad, maxrad, raddir, movedir, colour, ang, angstep, rotstep)


def automatic_like(rng, count, width, height):
    body = b""
    for _ in range(count):
        npts = rng.randint(6, 13)
        rad = rng.randint(20, 80)
        body += figure(npts, rng.randint(rad, width - rad), rng.randint(rad, height - rad), rad,
                       rad * 3 // 4, rad * 3 // 2, rng.choice((-1, 1)), rng.randint(1, 12),
                       rng.randint(0, 0xFFFFFF), rng.uniform(0, 360), 360.0 / npts, 3.0)
    return body


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    rng = random.Random(12)
    seeds = {
        "thirty_moving_pulsing.bin": header(1280, 720, 4, True, True, 30) + automatic_like(rng, 30, 1280, 720),
        "one_pixel_surface.bin": header(1, 1, 2, True, True, 3) + automatic_like(rng, 3, 200, 200),
        "largest_surface.bin": header(8192, 8192, 1, False, False, 1)
        + figure(30, 4096, 4096, 6000, 10, 32767, 1, 5, 0xFFFFFF, 0.0, 12.0, 3.0),
        "limits.bin": header(640, 480, 4, True, True, 32767)
        + figure(32767, 32767, -32768, 32767, -32768, 32767, 1, 12, -1, 359.5, 360.0, 3.0)
        + figure(-32768, -32768, 32767, -32768, 32767, -32768, -1, -32768, 0x7FFFFFFF, -0.5, -1e9, -3.0)
        + figure(3, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, 120.0, 0.0),
        "odd_angles.bin": header(333, 211, 4, True, True, 4)
        + figure(7, 100, 100, 50, 40, 60, 1, 3, 0x00FF00, math.nan, 51.4, 3.0)
        + figure(5, 150, 100, 50, 40, 60, -1, 9, 0xFF0000, 0.0, math.inf, 3.0)
        + figure(9, 200, 100, 50, 40, 60, 1, 6, 0x0000FF, -1e30, 40.0, -math.inf)
        + figure(4, 250, 100, 50, 40, 60, 1, 1, 0x808080, 3.4e38, 90.0, 0.0),
        "tall_and_narrow.bin": header(2, 8192, 3, True, True, 2) + automatic_like(rng, 2, 400, 400),
        "no_figures.bin": header(800, 600, 1, True, True, 0),
        "thirty_at_ratio_two.bin": header(960, 540, 3, True, True, 30, 2.0) + automatic_like(rng, 30, 960, 540),
        "ten_at_ratio_one_and_a_half.bin": header(853, 480, 3, True, True, 10, 1.5)
        + automatic_like(rng, 10, 853, 480),
        "edges_at_ratio_three.bin": header(300, 200, 2, False, True, 3, 3.0)
        + figure(13, 0, 0, 90, 60, 120, 1, 1, 0xFFFF00, 0.0, 27.7, 3.0)
        + figure(7, 300, 200, 150, 100, 200, -1, 7, 0x00FFFF, 45.0, 51.4, -3.0)
        + figure(30, 150, 100, 999, 500, 1500, 1, 4, 0xFF00FF, 1.0, 12.0, 3.0),
    }
    for name, data in seeds.items():
        (OUT / name).write_bytes(data)


if __name__ == "__main__":
    main()
