#!/usr/bin/python3
"""Runs viewer_bench and compares each BM_Frame with its BM_RawFrame.

Every case runs --repetitions times, the repetitions of all cases shuffled
together (Google Benchmark's random interleaving), so that a slow spell of the
machine falls on both sides alike. Prints, per scene, the median real time of a
frame and its spread (min-max over the repetitions), the ratio of the medians
(the target) and of the minima (the least disturbed repetitions, a check when
the machine is busy), and the allocations per frame averaged over every
iteration of every repetition. Targets: ratio <= 1.05 and
allocs(frame) - allocs(raw) < 0.01.

Mesa's allocations per frame follow a short cycle (109 to 115 for the points),
so the average settles to 0.01 only over a few thousand frames: keep
--repetitions x --min-time large enough for that.

Run from anywhere; the benchmark runs from the repository root. Without
--display it starts a private Xvfb.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import Xvfb  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = ("solar", "teapot", "points")
TIME_TARGET = 1.05
ALLOC_TARGET = 0.01


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build directory holding viewer_bench (default: build)")
    parser.add_argument("--repetitions", type=int, default=20)
    parser.add_argument("--min-time", type=float, default=2.0,
                        help="seconds per repetition of each case (default: 2.0)")
    parser.add_argument("--display", help="an X display to use instead of a private Xvfb")
    parser.add_argument("--json", help="also keep Google Benchmark's JSON output here")
    return parser.parse_args()


def run_benchmark(arguments, display, json_path):
    command = [os.path.join(os.path.abspath(arguments.build), "viewer_bench"),
               "--benchmark_repetitions=%d" % arguments.repetitions,
               "--benchmark_enable_random_interleaving=true",
               "--benchmark_min_time=%g" % arguments.min_time,
               "--benchmark_out=" + json_path, "--benchmark_out_format=json"]
    environment = dict(os.environ, DISPLAY=display)
    # The viewer's frame-rate line goes to stderr once a second; keep it out of the way.
    with tempfile.TemporaryFile() as log:
        result = subprocess.run(command, cwd=ROOT, env=environment, stdout=log, stderr=log)
        if result.returncode != 0:
            log.seek(0)
            sys.stderr.write(log.read().decode(errors="replace"))
            sys.exit("viewer_bench failed with status %d" % result.returncode)
    with open(json_path) as output:
        return json.load(output)


def group_runs(report):
    runs = {}
    for run in report["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        if run.get("error_occurred"):
            sys.exit("%s: %s" % (run["name"], run.get("error_message", "error")))
        name = run["run_name"].replace("/real_time", "")
        runs.setdefault(name, []).append(run)
    return runs


def summarise(runs):
    times = [run["real_time"] for run in runs]
    iterations = sum(run["iterations"] for run in runs)
    allocs = sum(run["allocs"] * run["iterations"] for run in runs) / iterations
    return {"median": statistics.median(times), "min": min(times), "max": max(times),
            "unit": runs[0]["time_unit"], "allocs": allocs, "iterations": iterations}


def print_context(context):
    print("machine: %s, %d CPUs; load average %s at the start, %s at the end" % (
        context.get("cpu_model", "?"), context.get("num_cpus", 0),
        " ".join("%.2f" % load for load in context.get("load_avg", [])),
        " ".join("%.2f" % load for load in os.getloadavg())))
    print("GL: %s; %s" % (context.get("gl_renderer", "?"), context.get("gl_version", "?")))
    print("points per frame: %s" % context.get("points_per_frame", "?"))
    print()


def print_table(runs):
    print("| scene | BM_Frame median (min-max) | BM_RawFrame median (min-max) | ratio "
          "| ratio of minima | allocs frame | allocs raw | difference |")
    print("|---|---|---|---|---|---|---|---|")
    met = True
    for scene in SCENES:
        frame = summarise(runs["BM_Frame/" + scene])
        raw = summarise(runs["BM_RawFrame/" + scene])
        ratio = frame["median"] / raw["median"]
        difference = frame["allocs"] - raw["allocs"]
        met = met and ratio <= TIME_TARGET and difference < ALLOC_TARGET
        print("| %s | %s | %s | %.3f | %.3f | %.3f | %.3f | %+.3f |" % (
            scene, describe(frame), describe(raw), ratio, frame["min"] / raw["min"],
            frame["allocs"], raw["allocs"], difference))
    print()
    print("targets (ratio of medians <= %.2f, allocs difference < %.2f): %s" % (
        TIME_TARGET, ALLOC_TARGET, "met" if met else "NOT met"))


def describe(summary):
    return "%.0f %s (%.0f-%.0f)" % (summary["median"], summary["unit"], summary["min"],
                                    summary["max"])


def main():
    arguments = parse_arguments()
    with tempfile.TemporaryDirectory() as scratch:
        json_path = arguments.json or os.path.join(scratch, "frames.json")
        if arguments.display:
            report = run_benchmark(arguments, arguments.display, json_path)
        else:
            with Xvfb() as server:
                report = run_benchmark(arguments, server.display, json_path)
    print_context(report["context"])
    print_table(group_runs(report))


if __name__ == "__main__":
    main()
