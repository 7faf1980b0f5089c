#!/usr/bin/env python3
"""Times the MPI learners against the one-process programs on the same input, run alternately.

Usage: bench/mpi_scaling.py [--build DIR] [--runs N] [--program NAME] [--data FILE N C]

Runs, on ../shared/data/Shapes6_TRAIN.txt 200 6 by default:
  - the one-process program with every core's threads, and the MPI program as 1 process with
    every core's threads and as 3 processes with a third of them each (the overhead of MPI);
  - the MPI program as 1, 2 and 3 processes of 4 threads each (the scaling in processes);
and prints per configuration the median wall time, its ratio to the reference and whether the
console text (time figures masked) and the tree file are those of the one-process program.
Needs a build with MPI (the build folder's mpi/ programs) and mpirun.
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

TIME_FIGURES = re.compile(
    r"(Time for current shapelet : |Bound Computation Time |Total Execution Time : )[0-9.]+")
MPIRUN = ["mpirun", "--oversubscribe", "-q", "--bind-to", "none"] + (["--allow-run-as-root"] if os.geteuid() == 0 else [])


def timed(command, train, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    shutil.copy(train, scratch)
    started = time.monotonic()
    out = subprocess.run(command, cwd=scratch, check=True, capture_output=True, text=True).stdout
    seconds = time.monotonic() - started
    with open(os.path.join(scratch, os.path.basename(train) + "_tree")) as tree:
        return seconds, TIME_FIGURES.sub(r"\1<T>", out), tree.read()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--program", default="ardel_shapelet_matrix")
    parser.add_argument("--data", nargs=3, default=[os.path.join(here, "..", "..", "shared", "data",
                                                                  "Shapes6_TRAIN.txt"), "200", "6"])
    options = parser.parse_args()
    train, count, classes = options.data
    single = os.path.join(options.build, "apps", options.program)
    parallel = os.path.join(options.build, "mpi", options.program + "_mpi")
    cores = os.cpu_count() or 1
    name = os.path.basename(train)
    arguments = [name, count, classes]

    def mpi(processes, threads):
        return MPIRUN + ["-np", str(processes), parallel] + arguments + [f"--threads={threads}"]

    configurations = [
        ("one process program, %d threads" % cores, [single] + arguments + [f"--threads={cores}"]),
        ("MPI 1 x %d threads" % cores, mpi(1, cores)),
        ("MPI 3 x %d threads" % (cores // 3), mpi(3, cores // 3)),
        ("MPI 1 x 4 threads", mpi(1, 4)),
        ("MPI 2 x 4 threads", mpi(2, 4)),
        ("MPI 3 x 4 threads", mpi(3, 4)),
    ]
    times = {label: [] for label, _ in configurations}
    outputs = {}
    with tempfile.TemporaryDirectory() as scratch_root:
        for run in range(options.runs):
            for label, command in configurations:
                seconds, console, tree = timed(command, train, os.path.join(scratch_root, "run"))
                times[label].append(seconds)
                outputs.setdefault(label, (console, tree))
                print(f"run {run + 1}: {label}: {seconds:.2f} s", file=sys.stderr, flush=True)
    reference_output = outputs[configurations[0][0]]
    median = {label: statistics.median(values) for label, values in times.items()}
    print(f"{options.program} on {name} {count} {classes}, {cores} cores, medians of {options.runs} runs")
    for label, _ in configurations:
        reference = configurations[0][0] if "x 4" not in label else "MPI 1 x 4 threads"
        same = "same output" if outputs[label] == reference_output else "OUTPUT DIFFERS"
        print(f"  {label:34s} {median[label]:8.2f} s  {median[reference] / median[label]:5.2f}x of "
              f"{reference}  {same}")
    return 0 if all(outputs[label] == reference_output for label in outputs) else 1


if __name__ == "__main__":
    sys.exit(main())
