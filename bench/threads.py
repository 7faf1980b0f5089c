#!/usr/bin/env python3
"""What one tree on every core gives, against what the machine's cores give at the time.

Usage: bench/threads.py [--apps DIR] [--data DIR] [--program NAME] [--set NAME N C] [--runs R]
                        [-- extra arguments]

Per round: the tree of `--set` (default Shapes6 200 6) with `--program` (default
ardel_shapelet_matrix) on one thread, then on every core, then as many one-thread runs side by
side as there are cores. The sum over those copies of (one thread alone / side by side) is what
all the cores do at once in units of one core alone; the last line gives the tree's own speed-up
on every core as a share of it (the medians over the rounds), as bench/forest.py does for a forest.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from forest import side_by_side  # noqa: E402


def timed(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--apps", default=os.path.join(repo, "build", "apps"))
    parser.add_argument("--data", default=os.path.join(repo, "..", "shared", "data"))
    parser.add_argument("--program", default="ardel_shapelet_matrix")
    parser.add_argument("--set", nargs=3, default=["Shapes6", "200", "6"], metavar=("NAME", "N", "C"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("extra", nargs="*")
    options = parser.parse_args()
    name, count, classes = options.set
    program = os.path.join(os.path.abspath(options.apps), options.program)
    cores = len(os.sched_getaffinity(0)) or 1
    with tempfile.TemporaryDirectory() as folder:
        places = []
        for k in range(cores):
            places.append(os.path.join(folder, "copy%d" % k))
            os.makedirs(places[-1])
            shutil.copy(os.path.join(options.data, name + "_TRAIN.txt"), places[-1])
        base = [program, name + "_TRAIN.txt", count, classes] + options.extra
        ones, everys, ratios, capacities, walls = [], [], [], [], []
        for _ in range(max(1, options.runs)):
            ones.append(timed(base + ["--threads=1"], places[0]))
            everys.append(timed(base + ["--threads=0"], places[0]))
            ratios.append(ones[-1] / everys[-1])
            these = side_by_side(base + ["--threads=1"], places)
            walls.extend(these)
            capacities.append(sum(ones[-1] / wall for wall in these))
        print("threads: %s %s %s, %s: one thread %.2f s, every core (%d) %.2f s, %.2fx (medians of %d rounds)" %
              (name, count, classes, options.program, statistics.median(ones), cores,
               statistics.median(everys), statistics.median(ratios), len(ratios)))
        print("cores at the time: %d one-thread runs side by side, %.2f s each: together %.2fx one core; "
              "every core's tree %.2f of that" %
              (cores, statistics.median(walls), statistics.median(capacities),
               statistics.median(r / c for r, c in zip(ratios, capacities))))


if __name__ == "__main__":
    main()
