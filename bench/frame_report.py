#!/usr/bin/python3
"""Runs viewer_bench and compares each BM_Frame with its BM_RawFrame.

Two passes, each with the repetitions of all cases shuffled together (Google
Benchmark's random interleaving):

  timing       many short repetitions (default 100 of 0.1 s), so that a busy
               machine's slow spells fall on both sides alike, which a few long
               ones do not;
  allocations  a few long ones (default 2 of 10 s). Mesa's allocations per frame
               follow a short cycle (109 to 115 for the points) and every
               repetition starts and stops somewhere in it, which shifts its
               total by up to about 7: the average per frame settles well
               below 0.01 only over a few thousand frames.

Prints, per scene, the median real time of a frame and its spread (min-max over
the repetitions), the ratio of the medians (the target), the ratio of the
median CPU times of the main thread (where all of the viewer's own code runs;
the rest of the real time is llvmpipe's threads, whose scheduling is most of the
noise), and the allocations per frame averaged over every frame of the
allocation pass. Targets: ratio <= 1.05 and allocs(frame) - allocs(raw) < 0.01.

Run from anywhere; the benchmark runs from the repository root, under the
build's run_on_display (build/tests/run_on_display): on --display when given,
otherwise on the private Xvfb that run_on_display starts when DISPLAY is unset.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = ("solar", "teapot", "points")
TIME_TARGET = 1.05
ALLOC_TARGET = 0.01


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build directory holding viewer_bench and tests/run_on_display "
                        "(default: build)")
    parser.add_argument("--repetitions", type=int, default=100,
                        help="repetitions of each case in the timing pass (default: 100)")
    parser.add_argument("--min-time", type=float, default=0.1,
                        help="seconds per repetition in the timing pass (default: 0.1)")
    parser.add_argument("--alloc-repetitions", type=int, default=2,
                        help="repetitions of each case in the allocation pass (default: 2)")
    parser.add_argument("--alloc-min-time", type=float, default=10.0,
                        help="seconds per repetition in the allocation pass (default: 10)")
    parser.add_argument("--display", help="an X display to use instead of a private Xvfb")
    parser.add_argument("--json", help="a folder to keep Google Benchmark's JSON output in")
    return parser.parse_args()


def run_benchmark(arguments, json_path, repetitions, min_time, folder=ROOT, cases=None):
    """Runs viewer_bench in folder, whose fichiers3DS/ holds the model it loads;
    cases is a Google Benchmark filter (default: every case)."""
    build = os.path.abspath(arguments.build)
    command = [os.path.join(build, "tests", "run_on_display"), os.path.join(build, "viewer_bench"),
               "--benchmark_repetitions=%d" % repetitions,
               "--benchmark_enable_random_interleaving=true",
               "--benchmark_min_time=%g" % min_time,
               "--benchmark_out=" + json_path, "--benchmark_out_format=json"]
    if cases:
        command.append("--benchmark_filter=" + cases)
    # Without DISPLAY, run_on_display starts an Xvfb for the benchmark alone.
    environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    if arguments.display:
        environment["DISPLAY"] = arguments.display
    # The viewer's frame-rate line goes to stderr once a second; keep it out of the way.
    with tempfile.TemporaryFile() as log:
        result = subprocess.run(command, cwd=folder, env=environment, stdout=log, stderr=log)
        if result.returncode != 0:
            log.seek(0)
            sys.stderr.write(log.read().decode(errors="replace"))
            sys.exit("viewer_bench failed with status %d" % result.returncode)
    with open(json_path) as output:
        return json.load(output)


def run_passes(arguments, folder):
    timing = run_benchmark(arguments, os.path.join(folder, "frames-timing.json"),
                           arguments.repetitions, arguments.min_time)
    allocations = run_benchmark(arguments, os.path.join(folder, "frames-allocs.json"),
                                arguments.alloc_repetitions, arguments.alloc_min_time)
    return timing, allocations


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


def summarise(timed, counted):
    times = [run["real_time"] for run in timed]
    cpu = [run["cpu_time"] for run in timed]
    frames = sum(run["iterations"] for run in counted)
    allocs = sum(run["allocs"] * run["iterations"] for run in counted) / frames
    return {"median": statistics.median(times), "min": min(times), "max": max(times),
            "cpu": statistics.median(cpu), "unit": timed[0]["time_unit"], "allocs": allocs,
            "frames": frames}


def print_context(context):
    print("machine: %s, %d CPUs; load average %s at the start, %s at the end" % (
        context.get("cpu_model", "?"), context.get("num_cpus", 0),
        " ".join("%.2f" % load for load in context.get("load_avg", [])),
        " ".join("%.2f" % load for load in os.getloadavg())))
    print("GL: %s; %s" % (context.get("gl_renderer", "?"), context.get("gl_version", "?")))
    print("points per frame: %s" % context.get("points_per_frame", "?"))
    print()


def print_table(timed, counted):
    print("| scene | BM_Frame median (min-max) | BM_RawFrame median (min-max) | ratio "
          "| CPU ratio | allocs frame | allocs raw | difference |")
    print("|---|---|---|---|---|---|---|---|")
    met = True
    frames = []
    for scene in SCENES:
        frame = summarise(timed["BM_Frame/" + scene], counted["BM_Frame/" + scene])
        raw = summarise(timed["BM_RawFrame/" + scene], counted["BM_RawFrame/" + scene])
        frames += [frame["frames"], raw["frames"]]
        ratio = frame["median"] / raw["median"]
        difference = frame["allocs"] - raw["allocs"]
        met = met and ratio <= TIME_TARGET and difference < ALLOC_TARGET
        print("| %s | %s | %s | %.3f | %.3f | %.3f | %.3f | %+.3f |" % (
            scene, describe(frame), describe(raw), ratio, frame["cpu"] / raw["cpu"],
            frame["allocs"], raw["allocs"], difference))
    print()
    print("allocs: averaged over at least %d frames of each case" % min(frames))
    print("targets (ratio of medians <= %.2f, allocs difference < %.2f): %s" % (
        TIME_TARGET, ALLOC_TARGET, "met" if met else "NOT met"))


def describe(summary):
    return "%.0f %s (%.0f-%.0f)" % (summary["median"], summary["unit"], summary["min"],
                                    summary["max"])


def main():
    arguments = parse_arguments()
    with tempfile.TemporaryDirectory() as scratch:
        folder = arguments.json or scratch
        os.makedirs(folder, exist_ok=True)
        timing, allocations = run_passes(arguments, folder)
    print_context(timing["context"])
    print_table(group_runs(timing), group_runs(allocations))


if __name__ == "__main__":
    main()
