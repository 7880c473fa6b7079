"""Writes the benchmark loads as figure files into DIR: w0.txt (one figure
of 3 points, radius 5: what presenting the frames costs when there is all but
nothing to draw), w1.txt (30 figures of 13 points, radius 20..90) and w3.txt
(30 of 30 points, radius 300), placed on a 1920x1080 surface with a fixed
seed; and for each further WIDTHxHEIGHT given, w3-WIDTHxHEIGHT.txt: the W3
figures with their places stretched to a surface of that size, so that every
screen of a width sweep draws the same chords.

Usage: workloads.py DIR [WIDTHxHEIGHT...]"""
import random
import sys

WIDTH, HEIGHT = 1920, 1080
W3_RADIUS = 300


def stretched(value, size, to):
    """A W3 centre between the radius and size - radius, moved to the same
    share of the span on a side of length to (the middle where the span is
    empty)."""
    span, new_span = size - 2 * W3_RADIUS, to - 2 * W3_RADIUS
    if new_span <= 0:
        return to // 2
    return W3_RADIUS + round((value - W3_RADIUS) * new_span / span)


out = sys.argv[1]
rnd = random.Random(5)
with open(out + '/w0.txt', 'w') as f:
    f.write('3 500 500 5\n')
with open(out + '/w1.txt', 'w') as f:
    for _ in range(30):
        r = rnd.randint(20, 90)
        f.write(f'13 {rnd.randint(r, WIDTH - r)} {rnd.randint(r, HEIGHT - r)} {r}\n')
w3 = [(rnd.randint(W3_RADIUS, WIDTH - W3_RADIUS), rnd.randint(W3_RADIUS, HEIGHT - W3_RADIUS)) for _ in range(30)]
with open(out + '/w3.txt', 'w') as f:
    for x, y in w3:
        f.write(f'30 {x} {y} {W3_RADIUS}\n')
for size in sys.argv[2:]:
    width, height = (int(n) for n in size.split('x'))
    with open(f'{out}/w3-{size}.txt', 'w') as f:
        for x, y in w3:
            f.write(f'30 {stretched(x, WIDTH, width)} {stretched(y, HEIGHT, height)} {W3_RADIUS}\n')
