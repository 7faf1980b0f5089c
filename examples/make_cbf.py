#!/usr/bin/env python3
"""Writes cbf_train.txt and cbf_test.txt: a small cylinder-bell-funnel set in the UCR text
format, and a test set of the same shapes.

Three classes of 10 series each (30 each in the test set), length 64: a plateau (cylinder,
label 1), a rising ramp (bell, label 2) and a falling ramp (funnel, label 3) over a random
stretch, plus noise. The seeds are fixed, so the files are the same on every run.
"""
import random

LENGTH = 64
PER_CLASS = 10


def shape(label, rng):
    a = rng.randint(8, 24)
    b = a + rng.randint(16, 32)
    height = 6.0 + rng.gauss(0.0, 1.0)
    values = []
    for t in range(LENGTH):
        inside = a <= t <= b
        if not inside:
            core = 0.0
        elif label == 1:
            core = height
        elif label == 2:
            core = height * (t - a) / (b - a)
        else:
            core = height * (b - t) / (b - a)
        values.append(core + rng.gauss(0.0, 1.0))
    return values


def write(name, seed, per_class):
    rng = random.Random(seed)
    lines = []
    for k in range(per_class):
        for label in (1, 2, 3):
            values = shape(label, rng)
            lines.append(str(label) + " " + " ".join("%.4f" % v for v in values))
    with open(name, "w") as out:
        out.write("\n".join(lines) + "\n")


def main():
    write("cbf_train.txt", 20261222, PER_CLASS)
    write("cbf_test.txt", 20261224, 3 * PER_CLASS)


if __name__ == "__main__":
    main()
