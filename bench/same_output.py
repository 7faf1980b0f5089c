#!/usr/bin/env python3
"""Whether two revisions print the same console text and write the same tree files.

Usage: bench/same_output.py BASE [--data DIR] [--threads T ...]

Builds both learners of BASE and of the work tree's HEAD in temporary worktrees, runs each on
every training file of the shared data (the first N series, C classes, default lengths; the
direct program leaves out Shapes6, which takes it long) with each thread count, and compares
the console text (the time figures masked; nothing else, the pruned count included) and the
tree file byte for byte. Prints one line per run and exits with 1 when any differs.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from compare import TIME_FIGURES, fresh_scratch

INPUTS = [("GunPoint_TRAIN.txt", "50", "2"), ("ArrowHead_TRAIN.txt", "36", "3"),
          ("ItalyPowerDemand_TRAIN.txt", "67", "2"), ("Shapes6_TRAIN.txt", "200", "6")]
PROGRAMS = ["ardel_shapelet", "ardel_shapelet_matrix"]


def build(repo, revision, where):
    run = lambda command: subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    run(["git", "-C", repo, "worktree", "add", "--detach", "--force", where, revision])
    build_dir = os.path.join(where, "build")
    run(["cmake", "-S", where, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DARDEL_BUILD_TESTS=OFF",
         "-DARDEL_PYTHON=OFF"])
    run(["cmake", "--build", build_dir, "-j", str(len(os.sched_getaffinity(0)) or 2), "--target"] + PROGRAMS)
    return os.path.join(build_dir, "apps")


def outputs(program, train, arguments, scratch):
    name = fresh_scratch(train, scratch)
    done = subprocess.run([program, name] + arguments, cwd=scratch, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, text=True)
    with open(os.path.join(scratch, name + "_tree")) as f:
        tree = f.read()
    return done.returncode, TIME_FIGURES.sub(r"\1<T>", done.stdout), tree


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("base")
    parser.add_argument("--data", default=os.path.join(repo, "..", "shared", "data"))
    parser.add_argument("--threads", nargs="+", default=["1", "4", "0"])
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="ardel_same_")
    differ = False
    try:
        apps = {label: build(repo, revision, os.path.join(work, label))
                for label, revision in (("base", options.base), ("new", "HEAD"))}
        for train, count, classes in INPUTS:
            path = os.path.join(options.data, train)
            for program in PROGRAMS:
                if program == "ardel_shapelet" and train.startswith("Shapes6"):
                    continue
                for threads in options.threads:
                    arguments = [count, classes, "--threads=" + threads]
                    seen = [outputs(os.path.join(apps[label], program), path, arguments,
                                    os.path.join(work, "run")) for label in ("base", "new")]
                    same = seen[0] == seen[1]
                    differ = differ or not same
                    print("%-22s %-28s threads %-3s %s" % (program, train, threads, "same" if same else "DIFFERENT"),
                          flush=True)
    finally:
        for label in ("base", "new"):
            subprocess.run(["git", "-C", repo, "worktree", "remove", "--force", os.path.join(work, label)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
