#!/usr/bin/env python3
"""Accuracy and cost of forests: ardel_forest, then ardel_classify on the TEST file.

Usage: bench/forest.py [--apps DIR] [--data DIR] [--trees K] [--seeds S ...] [--sets NAME ...]
                       [--threads T] [--step S] [--option=--name=value ...] [--no-threads]
                       [--thread-runs R] [--yardstick PROGRAM | --no-yardstick]

For each training set and seed: the forest's test accuracy, the processor seconds of growing it
(user + system of the child, with --threads T, by default every core), and its wall seconds; then per set the mean and the
spread over the seeds. Machines differ in speed from day to day, so every processor time is also
given in yardsticks: the processor seconds of revision 5622324's
`ardel_shapelet_matrix ArrowHead_TRAIN.txt 36 3 --threads=1`, timed before every forest (the
median of those runs). The yardstick program is built once from that revision into
build/yardstick-5622324 unless --yardstick names one. Last, unless --no-threads, the forest of the first seed of the first
set grown on one thread against every core, and what the machine's cores give at the time: as
many one-thread forests of the same set side by side as there are cores. Each of --thread-runs
rounds times the three in turn; the medians are printed. A core that slows when the others work
(caches and memory shared with them, or with other machines on the host) slows every parallel
run; the sum over the copies of (one thread alone / side by side) is what all cores do at once
in units of one core working alone, a yardstick for the speed-up measured in the same round.
"""
import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Per set: training series, classes, test series, series length, the files' extension.
SETS = {"GunPoint": ("50", "2", "150", "150", ".txt"), "ItalyPowerDemand": ("67", "2", "1029", "24", ".txt"),
        "ArrowHead": ("36", "3", "175", "251", ".txt"), "Shapes6": ("200", "6", "200", "427", ".txt"),
        "Shapes6L": ("200", "6", "300", "854", ".txt"), "Levels4": ("100", "4", "300", "150", ".txt"),
        "Motions3": ("120", "4", "240", "150", ".ts"), "BasicMotions": ("40", "4", "40", "100", ".ts")}


def extension(name):
    return SETS[name][4]


def child_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def forest_command(apps, name, count, classes, trees, seed, threads, extra=(), lengths=()):
    return [os.path.join(apps, "ardel_forest"), name + "_TRAIN" + extension(name), count, classes] + list(lengths) + \
        ["--trees=%d" % trees, "--seed=%d" % seed, "--threads=%d" % threads] + list(extra)


def grow(apps, folder, name, count, classes, trees, seed, threads, extra=(), lengths=()):
    before, start = child_seconds(), time.perf_counter()
    subprocess.run(forest_command(apps, name, count, classes, trees, seed, threads, extra, lengths),
                   cwd=folder, check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    return child_seconds() - before, time.perf_counter() - start


YARDSTICK_REVISION = "5622324"


def yardstick_program(repo, given):
    """The yardstick's program: the one given, or revision 5622324's, built once beside the build."""
    if given:
        return given
    place = os.path.join(repo, "build", "yardstick-" + YARDSTICK_REVISION)
    program = os.path.join(place, "build", "apps", "ardel_shapelet_matrix")
    if not os.path.exists(program):
        os.makedirs(place, exist_ok=True)
        archive = subprocess.run(["git", "-C", repo, "archive", YARDSTICK_REVISION], check=True,
                                 stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", place], input=archive, check=True)
        subprocess.run(["cmake", "-S", place, "-B", os.path.join(place, "build"), "-DARDEL_BUILD_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", os.path.join(place, "build"), "-j", "4", "--target",
                        "ardel_shapelet_matrix"], check=True, stdout=subprocess.DEVNULL)
    return program


def yardstick_seconds(program, folder):
    """Processor seconds of one yardstick run, on ArrowHead's training file in `folder`."""
    before = child_seconds()
    subprocess.run([program, "ArrowHead_TRAIN.txt", "36", "3", "--threads=1"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    return child_seconds() - before


def grid(options, length):
    """The length arguments of a forest: the forest's own unless --step is given."""
    return (length, "10", str(options.step)) if options.step else ()


def accuracy(apps, folder, name, test_count, classes):
    ext = extension(name)
    out = subprocess.run([os.path.join(apps, "ardel_classify"), name + "_TRAIN" + ext + "_forest", name + "_TEST" + ext,
                          test_count, classes], cwd=folder, check=True, stdout=subprocess.PIPE, text=True).stdout
    return float(re.search(r"Accuracy : ([0-9.]+)", out).group(1))


def side_by_side(command, places):
    """Wall seconds of each of the one-thread forests `command` grown at once, one per place."""
    start = time.perf_counter()
    running = [subprocess.Popen(command, cwd=place, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
               for place in places]
    walls = []
    for process in running:
        if process.wait() != 0:
            raise subprocess.CalledProcessError(process.returncode, command)
        walls.append(time.perf_counter() - start)
    return walls


def threads_figures(options, folder):
    """Per round: the forest on one thread, on every core, and as many one-thread forests side by
    side as there are cores; the medians over the rounds."""
    name = options.sets[0]
    count, classes, _, length, ext = SETS[name]
    lengths = grid(options, length)
    cores = os.cpu_count() or 1
    places = []
    for k in range(cores):
        places.append(os.path.join(folder, "copy%d" % k))
        os.makedirs(places[-1], exist_ok=True)
        shutil.copy(os.path.join(folder, name + "_TRAIN" + ext), places[-1])
    copy = forest_command(options.apps, name, count, classes, options.trees, options.seeds[0], 1,
                          options.option, lengths)
    ones, everys, ratios, capacities, walls = [], [], [], [], []
    for _ in range(max(1, options.thread_runs)):
        ones.append(grow(options.apps, folder, name, count, classes, options.trees, options.seeds[0], 1,
                         options.option, lengths)[1])
        everys.append(grow(options.apps, folder, name, count, classes, options.trees, options.seeds[0], 0,
                           options.option, lengths)[1])
        ratios.append(ones[-1] / everys[-1])
        these = side_by_side(copy, places)
        walls.extend(these)
        # Each copy's rate against the lone forest's is what its core gave while all worked.
        capacities.append(sum(ones[-1] / wall for wall in these))
    rounds = len(ratios)
    print("threads: %s, %d trees: one thread %.2f s, every core (%d) %.2f s, %.2fx (medians of %d rounds)" %
          (name, options.trees, statistics.median(ones), cores, statistics.median(everys),
           statistics.median(ratios), rounds))
    print("cores at the time: %d one-thread forests side by side, %.2f s each: together %.2fx one core; "
          "every core's forest %.2f of that" %
          (cores, statistics.median(walls), statistics.median(capacities),
           statistics.median(r / c for r, c in zip(ratios, capacities))))


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--apps", default=os.path.join(repo, "build", "apps"))
    parser.add_argument("--data", default=os.path.join(repo, "..", "shared", "data"))
    parser.add_argument("--trees", type=int, default=100)
    parser.add_argument("--seeds", type=int, nargs="+", default=[1, 2, 3, 4, 5])
    parser.add_argument("--sets", nargs="+", default=["GunPoint", "ItalyPowerDemand", "ArrowHead"])
    parser.add_argument("--no-threads", action="store_true")
    parser.add_argument("--thread-runs", type=int, default=3,
                        help="rounds of the threads figures (default 3)")
    parser.add_argument("--threads", type=int, default=0,
                        help="threads of each timed forest (default 0: every core)")
    parser.add_argument("--step", type=int, default=0,
                        help="the length grid's step (default: the forest's own), lengths 10 to the series'")
    parser.add_argument("--option", action="append", default=[],
                        help="a further option of ardel_forest, e.g. --option=--max-depth=4")
    parser.add_argument("--yardstick", default="",
                        help="revision 5622324's ardel_shapelet_matrix (default: built into the build folder)")
    parser.add_argument("--no-yardstick", action="store_true")
    options = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="ardel_forest_")
    yards = []
    if not options.no_yardstick:
        yardstick = yardstick_program(repo, options.yardstick)
        yard_folder = os.path.join(folder, "yardstick")
        os.makedirs(yard_folder)
        shutil.copy(os.path.join(options.data, "ArrowHead_TRAIN.txt"), yard_folder)
    try:
        print("%d trees, seeds %s, threads %s, step %s, options %s, nproc %d" % (
            options.trees, options.seeds, options.threads or "every core", options.step or "default",
            " ".join(options.option) or "none", os.cpu_count() or 1))
        means, cpus = [], []
        for name in options.sets:
            count, classes, test_count, length, ext = SETS[name]
            lengths = grid(options, length)
            for part in ("_TRAIN", "_TEST"):
                shutil.copy(os.path.join(options.data, name + part + ext), folder)
            scores, cpu = [], []
            for seed in options.seeds:
                if not options.no_yardstick:
                    yards.append(yardstick_seconds(yardstick, yard_folder))
                seconds, wall = grow(options.apps, folder, name, count, classes, options.trees, seed,
                                     options.threads, options.option, lengths)
                scores.append(accuracy(options.apps, folder, name, test_count, classes))
                cpu.append(seconds)
                print("%-18s seed %-3d accuracy %.3f   fit %7.2f s processor, %6.2f s wall" %
                      (name, seed, scores[-1], seconds, wall), flush=True)
            means.append(statistics.mean(scores))
            print("%-18s mean %.3f  min %.3f  max %.3f   fit processor s median %.2f%s" %
                  (name, means[-1], min(scores), max(scores), statistics.median(cpu),
                   "" if not yards else ", %.2f yardsticks (so far one is %.3f s)" %
                   (statistics.median(cpu) / statistics.median(yards), statistics.median(yards))), flush=True)
            cpus.append(statistics.median(cpu))
        print("mean over the sets %.4f" % statistics.mean(means))
        if yards:
            yard = statistics.median(yards)
            print("yardstick: %.3f s processor (median of %d runs, min %.3f, max %.3f); in yardsticks: %s" %
                  (yard, len(yards), min(yards), max(yards),
                   ", ".join("%s %.2f" % (name, c / yard) for name, c in zip(options.sets, cpus))))
        if not options.no_threads:
            threads_figures(options, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
