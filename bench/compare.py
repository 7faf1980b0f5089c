#!/usr/bin/env python3
"""Times two revisions of both programs on the same inputs, run alternately.

Usage: bench/compare.py [--base REV] [--runs N] [--long-runs N] [--shapes-runs N]
                        [--data DIR] [--only PROGRAM] [--no-long]

Builds the current revision (HEAD) and the base revision (by default the first revision in
which both programs were complete) in temporary worktrees, runs each program on each input
alternately, and prints per program and input: the median wall time, the peak memory, the
speed-up against the base, the work rate, and whether both revisions printed the same console
text (time figures masked) and wrote the same tree file.

Work rate: for ardel_shapelet, nanoseconds per multiply-add of the window dot products as the
plain search computes them (every candidate of length L against every window: L products);
for ardel_shapelet_matrix, nanoseconds per (candidate, target window) pair. Both are counted
from each node's "Total candidates" figure, exact for files whose series share one length.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_COMPLETE = "3c2377e"  # the first revision in which both programs built whole trees
PROGRAMS = ["ardel_shapelet", "ardel_shapelet_matrix"]
TIME_FIGURES = re.compile(
    r"(Time for current shapelet : |Bound Computation Time |Total Execution Time : )[0-9.]+")
# The matrix program's pruned count says how many candidates it abandoned: it is compared
# apart from the rest of the console.
PRUNED = re.compile(r"(Number of Pruned candidates : )[0-9]+")


def run(command, cwd=None):
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def build(repo, revision, where, extra_targets=()):
    run(["git", "-C", repo, "worktree", "add", "--detach", "--force", where, revision])
    build_dir = os.path.join(where, "build")
    run(["cmake", "-S", where, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
         "-DARDEL_BUILD_TESTS=OFF"])
    run(["cmake", "--build", build_dir, "-j", "2", "--target"] + PROGRAMS + list(extra_targets))
    return os.path.join(build_dir, "apps")


GNU_TIME = "/usr/bin/time" if os.path.exists("/usr/bin/time") else None


def fresh_scratch(train, scratch):
    """An empty folder `scratch` holding a copy of the training file; the copy's name."""
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    name = os.path.basename(train)
    shutil.copy(train, os.path.join(scratch, name))
    return name


def timed_run(program, train, arguments, scratch):
    """One run in a fresh folder: wall seconds, peak memory in MB, console, tree file.

    Peak memory comes from GNU time (the resident set of the program itself); the rusage of
    a child started from Python would count the interpreter's pages from before the exec."""
    name = fresh_scratch(train, scratch)
    out_path = os.path.join(scratch, "console.txt")
    memory_path = os.path.join(scratch, "memory.txt")
    command = [program, name] + arguments
    if GNU_TIME:
        command = [GNU_TIME, "-f", "%M", "-o", memory_path] + command
    with open(out_path, "w") as out:
        start = time.perf_counter()
        status = subprocess.run(command, cwd=scratch, stdout=out, stdin=subprocess.DEVNULL).returncode
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed on %s" % (program, name))
    peak = float("nan")
    if GNU_TIME:
        with open(memory_path) as f:
            peak = int(f.read().split()[-1]) / 1024.0
    with open(out_path) as f:
        console = PRUNED.sub(r"\1<P>", TIME_FIGURES.sub(r"\1<T>", f.read()))
    with open(os.path.join(scratch, name + "_tree")) as f:
        tree = f.read()
    return wall, peak, console, tree


def series_length(train, count):
    with open(train) as f:
        lengths = {len(next(f).split()) - 1 for _ in range(count)}
    return lengths.pop() if len(lengths) == 1 else None


def work(console, program, length, arguments):
    """Multiply-adds (ardel_shapelet) or window pairs (ardel_shapelet_matrix) of the run."""
    maxln = int(arguments[2]) if len(arguments) > 2 else length
    minln = int(arguments[3]) if len(arguments) > 3 else 10
    step = int(arguments[4]) if len(arguments) > 4 else 10
    lengths = [L for L in range(minln, maxln + 1, step) if L <= length]
    per_series = sum(length - L + 1 for L in lengths)
    total = 0
    for figure in re.findall(r"Total candidates : (\d+)", console):
        n = int(figure) // per_series if per_series else 0
        for L in lengths:
            pairs = (n * (length - L + 1)) ** 2
            total += pairs * L if program == "ardel_shapelet" else pairs
    return total


def abandoning_figures(tool, train, arguments, extra=()):
    out = subprocess.run([tool, train] + arguments + ["--threads=1"] + list(extra), check=True,
                         stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True).stdout
    return out.strip().splitlines()[-1]


LARGE_ARGUMENTS = ["1000", "2", "1020", "1000", "10"]  # three lengths, each a group of its own


def base_root_seconds(program, train, arguments, scratch):
    """The root's search time of a program that grows the whole tree: read off its node report,
    the run stopped there."""
    name = fresh_scratch(train, scratch)
    process = subprocess.Popen([program, name] + arguments, cwd=scratch, stdout=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, text=True)
    seconds = float("nan")
    for line in process.stdout:
        found = re.match(r"Time for current shapelet : ([0-9.]+)", line)
        if found:
            seconds = float(found.group(1))
            break
    process.kill()
    process.wait()
    return seconds


def root_cost(base_apps, tool, here, work_dir):
    """The root of 1,000 series of length 1,024: near the largest node the entropy table serves,
    with one length to a group of the memory budget. The grid is short: the base revision
    sums every diagonal that holds a window pair for each pair of series and each group, so a
    grid that starts lower costs it hours."""
    large = os.path.join(work_dir, "large_series.txt")
    run([sys.executable, os.path.join(here, "make_long_series.py"), large, "11", "1000", "1024"])
    base = base_root_seconds(os.path.join(base_apps, "ardel_shapelet_matrix"), large,
                             LARGE_ARGUMENTS, os.path.join(work_dir, "run"))
    print("\nroot of 1,000 x 1,024 (%s), one thread: base %.3f s" % (" ".join(LARGE_ARGUMENTS), base))
    print("  new, every candidate measured: " +
          abandoning_figures(tool, large, LARGE_ARGUMENTS, ["--root", "--keep-all"]))
    print("  new, abandoning:               " +
          abandoning_figures(tool, large, LARGE_ARGUMENTS, ["--root"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--base", default=FIRST_COMPLETE)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--long-runs", type=int, default=1,
                        help="runs on the 100 x 1,500 set, whose base runs take minutes")
    parser.add_argument("--shapes-runs", type=int, default=1,
                        help="runs on Shapes6 (200 x 427, six classes), minutes each at one thread")
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(here)
    parser.add_argument("--data", default=os.path.join(repo, "..", "shared", "data"))
    parser.add_argument("--only", choices=PROGRAMS, help="time one program only")
    parser.add_argument("--no-long", action="store_true", help="leave out the 100 x 1,500 set")
    options = parser.parse_args()

    work_dir = tempfile.mkdtemp(prefix="ardel_bench_")
    try:
        base_apps = build(repo, options.base, os.path.join(work_dir, "base"))
        new_apps = build(repo, "HEAD", os.path.join(work_dir, "new"), ["ardel_abandoning_figures"])
        figures_tool = os.path.join(work_dir, "new", "build", "bench", "ardel_abandoning_figures")
        long_set = os.path.join(work_dir, "long_series.txt")
        run([sys.executable, os.path.join(here, "make_long_series.py"), long_set])
        inputs = [
            (os.path.join(options.data, "GunPoint_TRAIN.txt"), ["50", "2"], options.runs),
            (os.path.join(options.data, "ArrowHead_TRAIN.txt"), ["36", "3"], options.runs),
            (os.path.join(options.data, "Shapes6_TRAIN.txt"), ["200", "6"], options.shapes_runs),
            (os.path.join(options.data, "ItalyPowerDemand_TRAIN.txt"), ["67", "2"], options.runs),
            (long_set, ["100", "2", "1500", "1490", "10"], options.long_runs),
        ]
        if options.no_long:
            inputs.pop()
        programs = [options.only] if options.only else PROGRAMS
        print("%-22s %-32s %9s %9s %8s %9s %9s %10s %10s %5s" %
              ("program", "input", "base s", "new s", "speed-up", "base MB", "new MB",
               "base rate", "new rate", "same"))
        for program in programs:
            for train, arguments, runs in inputs:
                results = {"base": [], "new": []}
                for _ in range(runs):  # alternately, so both see the same machine
                    for label, apps in (("base", base_apps), ("new", new_apps)):
                        # One thread each: the new revision defaults to every core, the earlier
                        # ones to one thread (and the first ones know no --threads).
                        extra = ["--threads=1"] if label == "new" else []
                        results[label].append(timed_run(os.path.join(apps, program), train,
                                                        arguments + extra,
                                                        os.path.join(work_dir, "run")))
                base_s = statistics.median(r[0] for r in results["base"])
                new_s = statistics.median(r[0] for r in results["new"])
                base_mb = max(r[1] for r in results["base"])
                new_mb = max(r[1] for r in results["new"])
                same = all(r[2] == results["base"][0][2] and r[3] == results["base"][0][3]
                           for r in results["base"] + results["new"])
                length = series_length(train, int(arguments[0]))
                amount = work(results["new"][0][2], program, length, arguments) if length else 0
                unit = "ns/madd" if program == "ardel_shapelet" else "ns/pair"
                rate = (lambda s: "%.3f" % (s * 1e9 / amount) if amount else "-")
                label = "%s %s" % (os.path.basename(train).replace("_TRAIN.txt", ""),
                                   " ".join(arguments))
                print("%-22s %-32s %9.3f %9.3f %7.2fx %9.1f %9.1f %10s %10s %5s" %
                      (program, label, base_s, new_s, base_s / new_s, base_mb, new_mb,
                       rate(base_s), rate(new_s), "yes" if same else "NO"))
        print("rates: ardel_shapelet in ns per multiply-add, ardel_shapelet_matrix in ns per "
              "(candidate, target window) pair; runs: %d (%d on the long set)" %
              (options.runs, options.long_runs))

        if options.only != "ardel_shapelet":
            print("\nabandoned candidates (new revision, ardel_shapelet_matrix, one thread): the share "
                  "of candidates abandoned and of best matches (one candidate, one series) not measured")
            for train, arguments, _ in inputs:
                print("%-32s %s" % (os.path.basename(train).replace("_TRAIN.txt", "") + " " +
                                    " ".join(arguments), abandoning_figures(figures_tool, train, arguments)))
            root_cost(base_apps, figures_tool, here, work_dir)

        # Threads: the new revision on GunPoint with one thread and with eight (or every core).
        threads = min(8, os.cpu_count() or 1)
        train, arguments, _ = inputs[0]
        print("\nthreads (nproc %d): GunPoint with 1 and with %d threads, new revision" %
              (os.cpu_count() or 1, threads))
        for program in programs:
            results = {1: [], threads: []}
            for _ in range(options.runs):
                for count in (1, threads):
                    results[count].append(timed_run(
                        os.path.join(new_apps, program), train,
                        arguments + ["--threads=%d" % count], os.path.join(work_dir, "run")))
            one = statistics.median(r[0] for r in results[1])
            many = statistics.median(r[0] for r in results[threads])
            same = all(r[2] == results[1][0][2] and r[3] == results[1][0][3]
                       for r in results[1] + results[threads])
            print("%-22s 1 thread %7.3f s   %d threads %7.3f s   %5.2fx   same output %s" %
                  (program, one, threads, many, one / many, "yes" if same else "NO"))
        # Threads on Shapes6: every core against one thread, both revisions.
        train, arguments, _ = inputs[2]
        cores = os.cpu_count() or 1
        if options.only != "ardel_shapelet":
            print("\nthreads (nproc %d): Shapes6 with 1 thread and with every core, "
                  "ardel_shapelet_matrix, median of %d" % (cores, options.shapes_runs))
            for label, apps in (("base", base_apps), ("new", new_apps)):
                times = {1: [], cores: []}
                for _ in range(options.shapes_runs):
                    for count in (1, cores):
                        times[count].append(timed_run(
                            os.path.join(apps, "ardel_shapelet_matrix"), train,
                            arguments + ["--threads=%d" % count], os.path.join(work_dir, "run"))[0])
                one, many = statistics.median(times[1]), statistics.median(times[cores])
                print("%-5s 1 thread %8.3f s   %d threads %8.3f s   %5.2fx" %
                      (label, one, cores, many, one / many))
    finally:
        for tree in ("base", "new"):
            subprocess.run(["git", "-C", repo, "worktree", "remove", "--force",
                            os.path.join(work_dir, tree)], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        shutil.rmtree(work_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
