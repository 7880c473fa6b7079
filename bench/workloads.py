"""Writes the benchmark loads as figure files into DIR: w0.txt (one figure
of 3 points, radius 5: what presenting the frames costs when there is all but
nothing to draw), w1.txt (30 figures of 13 points, radius 20..90) and w3.txt
(30 of 30 points, radius 300), placed on a 1920x1080 surface with a fixed
seed."""
import random
import sys

WIDTH, HEIGHT = 1920, 1080
rnd = random.Random(5)
with open(sys.argv[1] + '/w0.txt', 'w') as f:
    f.write('3 500 500 5\n')
with open(sys.argv[1] + '/w1.txt', 'w') as f:
    for _ in range(30):
        r = rnd.randint(20, 90)
        f.write(f'13 {rnd.randint(r, WIDTH - r)} {rnd.randint(r, HEIGHT - r)} {r}\n')
with open(sys.argv[1] + '/w3.txt', 'w') as f:
    for _ in range(30):
        f.write(f'30 {rnd.randint(300, WIDTH - 300)} {rnd.randint(300, HEIGHT - 300)} 300\n')
