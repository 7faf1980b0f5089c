#!/usr/bin/env python3
"""Writes cbf_train.txt: a small cylinder-bell-funnel set in the UCR text format.

Three classes of 10 series each, length 64: a plateau (cylinder, label 1), a rising ramp
(bell, label 2) and a falling ramp (funnel, label 3) over a random stretch, plus noise.
The seed is fixed, so the file is the same on every run.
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


def main():
    rng = random.Random(20261222)
    lines = []
    for k in range(PER_CLASS):
        for label in (1, 2, 3):
            values = shape(label, rng)
            lines.append(str(label) + " " + " ".join("%.4f" % v for v in values))
    with open("cbf_train.txt", "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
