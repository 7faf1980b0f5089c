#!/usr/bin/env python3
"""Writes a UCR-format file of long series for the benchmark: by default 100 series of length
1,500 in two classes (a bump early or late on a random walk, placed in proportion to the length).
Usage: make_long_series.py OUT [SEED [COUNT LENGTH]]."""
import random
import sys


def main():
    out = sys.argv[1]
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 7)
    length, count = 1500, 100
    if len(sys.argv) > 4:
        count, length = int(sys.argv[3]), int(sys.argv[4])
    with open(out, "w") as f:
        for k in range(count):
            label = 1 + k % 2
            early, late = (200, 600) if label == 1 else (900, 1300)
            centre = rng.randint(early * length // 1500, late * length // 1500)
            level, values = 0.0, []
            for t in range(length):
                level += rng.gauss(0.0, 0.1)
                bump = 3.0 if abs(t - centre) < 40 else 0.0
                values.append(level + bump + rng.gauss(0.0, 0.2))
            f.write(str(label) + " " + " ".join("%.4f" % v for v in values) + "\n")


if __name__ == "__main__":
    main()
