#!/usr/bin/env python3
"""Cross-validated accuracy of forest settings on the training files alone.

Usage: bench/forest_cv.py [--apps DIR] [--data DIR] [--folds K] [--seeds S ...] [--sets NAME ...]
                          [--trees T] [--threads T] --setting NAME=OPTIONS ... [--setting ...]

Each training file is cut into K folds, stratified by label (each label's series dealt to the
folds in turn, in file order); for every fold the forest grown on the other folds classifies
it. A setting's score on a set is the share of training series classified right over all folds,
averaged over the seeds; the last lines give each setting's mean over the sets. The test files
are not read: defaults chosen by these figures are chosen on the training files alone, and the
test files only report them (bench/forest.py).

A setting is a name and the forest's options, blank-separated, e.g.
    --setting "raw50=--raw-share=0.5 --raw-draw=candidate" --setting "none="
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

# Per set: classes, the files' extension.
SETS = {"GunPoint": ("2", ".txt"), "ItalyPowerDemand": ("2", ".txt"), "ArrowHead": ("3", ".txt"),
        "Shapes6": ("6", ".txt"), "Shapes6L": ("6", ".txt"), "Levels4": ("4", ".txt"),
        "Motions3": ("4", ".ts"), "BasicMotions": ("4", ".ts")}


def read_cases(path, ext):
    """The header lines (of a .ts file: up to and with @data) and the case lines with their labels."""
    with open(path, encoding="latin-1") as source:
        lines = [line for line in source.read().split("\n") if line.strip()]
    header = []
    if ext == ".ts":
        at = next(k for k, line in enumerate(lines) if line.strip().lower().startswith("@data"))
        header, lines = lines[:at + 1], lines[at + 1:]
        labels = [line.rsplit(":", 1)[1].strip() for line in lines]
    else:
        labels = [line.split()[0] for line in lines]
    return header, lines, labels


def folds_of(labels, count):
    """Each series' fold: every label's series dealt to the folds in turn."""
    seen, fold = {}, []
    for label in labels:
        fold.append(seen.get(label, 0) % count)
        seen[label] = seen.get(label, 0) + 1
    return fold


def fold_accuracy(options, folder, name, classes, ext, extra, seed):
    """Series classified right over every fold, and the series counted."""
    header, lines, labels = read_cases(os.path.join(options.data, name + "_TRAIN" + ext), ext)
    fold = folds_of(labels, options.folds)
    right = total = 0
    for k in range(options.folds):
        train = [line for line, f in zip(lines, fold) if f != k]
        held = [line for line, f in zip(lines, fold) if f == k]
        if not held:
            continue
        train_name, held_name = "fold_train" + ext, "fold_held" + ext
        for file, cases in ((train_name, train), (held_name, held)):
            with open(os.path.join(folder, file), "w", encoding="latin-1") as out:
                out.write("\n".join(header + cases) + "\n")
        command = [os.path.join(options.apps, "ardel_forest"), train_name, str(len(train)), classes,
                   "--trees=%d" % options.trees, "--seed=%d" % seed, "--threads=%d" % options.threads] + extra
        subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL)
        out = subprocess.run([os.path.join(options.apps, "ardel_classify"), train_name + "_forest", held_name,
                              str(len(held)), classes], cwd=folder, check=True, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout
        match = re.search(r"Accuracy : [0-9.]+ \(([0-9]+) of ([0-9]+)\)", out)
        right += int(match.group(1))
        total += int(match.group(2))
    return right, total


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--apps", default=os.path.join(repo, "build", "apps"))
    parser.add_argument("--data", default=os.path.join(repo, "..", "shared", "data"))
    parser.add_argument("--folds", type=int, default=5)
    parser.add_argument("--trees", type=int, default=100)
    parser.add_argument("--seeds", type=int, nargs="+", default=[1])
    parser.add_argument("--sets", nargs="+", default=["GunPoint", "ItalyPowerDemand", "ArrowHead", "Levels4",
                                                      "BasicMotions", "Motions3"])
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--setting", action="append", required=True,
                        help="NAME=OPTIONS: a setting's name and the forest's options, blank-separated")
    options = parser.parse_args()
    settings = []
    for text in options.setting:
        name, _, extra = text.partition("=")
        settings.append((name, extra.split()))
    folder = tempfile.mkdtemp(prefix="ardel_forest_cv_")
    try:
        print("%d folds, %d trees, seeds %s, nproc %d" % (options.folds, options.trees, options.seeds,
                                                         os.cpu_count() or 1), flush=True)
        means = {name: [] for name, _ in settings}
        for set_name in options.sets:
            classes, ext = SETS[set_name]
            for name, extra in settings:
                scores = []
                for seed in options.seeds:
                    right, total = fold_accuracy(options, folder, set_name, classes, ext, extra, seed)
                    scores.append(right / total)
                means[name].append(statistics.mean(scores))
                print("%-18s %-14s cross-validated %.3f  (seeds: %s)" %
                      (set_name, name, means[name][-1], " ".join("%.3f" % s for s in scores)), flush=True)
        for name, _ in settings:
            print("%-14s mean over the sets %.4f" % (name, statistics.mean(means[name])))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
