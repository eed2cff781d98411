#!/usr/bin/python3
"""Measures the viewer against f3d, a small viewer distributions ship, as a user starts either.

For each model (the committed one, and sculptures of about 100 k and 1 M
triangles made as bench/scaling_report.py makes them, in a scratch folder never
kept) it runs build/first_frame for the viewer and for f3d in turn, viewer,
f3d, viewer, f3d..., --runs times each (default 9). Every run has an Xvfb of
its own and Mesa's llvmpipe, and measures, from just before the program is
started:

  first frame  until its first full frame is on the screen: the viewer's,
               drawn on the first key (`x`, tapped as soon as its load line
               shows), of the scene it starts with, its model loaded; f3d's
               first 700 x 700 frame of the model (`f3d --dry-run
               --resolution 700,700 MODEL`, which reads no configuration);
  peak memory  VmHWM once that frame is seen: the most resident memory each
               held up to it.

Each program keeps one home folder for the whole report (HOME, XDG_CONFIG_HOME
and XDG_CACHE_HOME, empty at first, so no configuration of the user's is read),
where Mesa keeps its shader cache; --warm-up runs of each (default 1), not
measured, fill it first, so that every measured start finds it warm, as a
user's second start does.

Prints, per model, the median and range of each figure and the ratio of the
medians, viewer / f3d, as a markdown table for docs/PERFORMANCE.md, and writes
the same text to --output when given. No figure is judged. When f3d is not
installed it says so in one line and exits with status 0: f3d is a yardstick
here, like the benchmarks, not something the viewer needs. Run from anywhere;
about a minute with the defaults.
"""

import argparse
import datetime
import json
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile

import scaling_report

ROOT = scaling_report.ROOT
COMMITTED_MODEL = os.path.join(ROOT, scaling_report.MODEL_PATH)
PROGRAMS = ("viewer", "f3d")
SKIPPED = "peer report skipped: f3d is not installed (Debian's package f3d)"

# The figures of first_frame's output: key, name, unit.
FIGURES = (
    ("frame_ms", "exec → first full frame on screen", "ms"),
    ("peak_mib", "peak resident memory up to that frame", "MiB"),
)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build directory holding first_frame, the viewer and "
                        "tools/make_greek_sculpture (default: build)")
    parser.add_argument("--f3d", help="the f3d program (default: f3d in PATH)")
    parser.add_argument("--faces", default="100000,1000000",
                        help="sizes of the models made besides the committed one, in faces, "
                        "comma-separated, or 'none' (default: 100000,1000000)")
    parser.add_argument("--runs", type=int, default=9,
                        help="measured runs of each program per model (default: 9)")
    parser.add_argument("--warm-up", type=int, default=1,
                        help="runs of each program, not measured, that fill its shader "
                        "cache first (default: 1)")
    parser.add_argument("--interval-us", type=int, default=1000,
                        help="microseconds between two polls of the window (default: 1000)")
    parser.add_argument("--output", help="a file to write the table into (default: only "
                        "standard output)")
    parser.add_argument("--json", help="a folder to keep every run's figures in")
    arguments = parser.parse_args()
    try:
        arguments.sizes = ([] if arguments.faces == "none"
                           else [int(faces) for faces in arguments.faces.split(",")])
    except ValueError:
        parser.error("--faces takes whole numbers separated by commas, or 'none'")
    if any(faces < 1 for faces in arguments.sizes):
        parser.error("--faces: every size needs at least one face")
    if arguments.runs < 1 or arguments.warm_up < 0 or arguments.interval_us < 1:
        parser.error("--runs and --interval-us take at least 1, --warm-up at least 0")
    return arguments


def find_f3d(arguments):
    """The f3d program to run, or None when it is not there."""
    candidate = arguments.f3d or shutil.which("f3d")
    if candidate and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
        return os.path.abspath(candidate)
    return None


def faces_in_3ds(path):
    """The triangles of a 3DS file: the counts of its face lists (chunk 0x4120),
    found by walking the chunks that hold them (main 0x4D4D, editor 0x3D3D,
    object 0x4000, which starts with its name, and mesh 0x4100)."""
    with open(path, "rb") as model:
        data = model.read()
    containers = {0x4D4D, 0x3D3D, 0x4000, 0x4100}

    def walk(start, end):
        faces = 0
        while start + 6 <= end:
            chunk, length = struct.unpack_from("<HI", data, start)
            if length < 6 or start + length > end:
                break
            body = start + 6
            if chunk == 0x4120:
                faces += struct.unpack_from("<H", data, body)[0]
            elif chunk in containers:
                if chunk == 0x4000:
                    body = data.index(b"\0", body) + 1
                faces += walk(body, start + length)
            start += length
        return faces

    return walk(0, len(data))


def make_models(arguments, folder):
    """The committed model, then one sculpture per size: (path, triangles, label)."""
    models = [(COMMITTED_MODEL, faces_in_3ds(COMMITTED_MODEL), "committed")]
    for faces in arguments.sizes:
        path, triangles, meshes = scaling_report.make_model(
            arguments, faces, os.path.join(folder, str(faces)))
        models.append((path, triangles, "made, %d meshes" % meshes))
    return models


def run_probe(arguments, program, model, home):
    """One run of first_frame: its figures. It is stopped (and cleans up its
    Xvfb and its scratch folder) if this report is interrupted."""
    command = [os.path.join(os.path.abspath(arguments.build), "first_frame"),
               "--program", program, "--model", model, "--home", home,
               "--f3d", arguments.f3d_path, "--interval-us", str(arguments.interval_us)]
    probe = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        output, errors = probe.communicate()
    except BaseException:
        probe.terminate()
        probe.wait(60)
        raise
    if probe.returncode != 0:
        sys.stderr.write(errors)
        sys.exit("first_frame --program %s failed with status %d" % (program, probe.returncode))
    return json.loads(output)


def warm_up(arguments, homes):
    for _ in range(arguments.warm_up):
        for program in PROGRAMS:
            run_probe(arguments, program, COMMITTED_MODEL, homes[program])


def measure_model(arguments, model, homes):
    """The runs of both programs on one model, interleaved."""
    path, triangles, _ = model
    runs = {program: [] for program in PROGRAMS}
    for number in range(arguments.runs):
        print("%s triangles: run %d of %d" % ("{:,}".format(triangles), number + 1, arguments.runs),
              file=sys.stderr, flush=True)
        for program in PROGRAMS:
            runs[program].append(run_probe(arguments, program, path, homes[program]))
    return runs


def keep_runs(folder, model, runs):
    with open(os.path.join(folder, "peer-%d.json" % model[1]), "w") as kept:
        json.dump(runs, kept, indent=1)


def values(runs, program, key):
    return [run[key] for run in runs[program]]


def table_rows(measured):
    rows = []
    for key, name, unit in FIGURES:
        for (_, triangles, label), runs in measured:
            viewer, f3d = values(runs, "viewer", key), values(runs, "f3d", key)
            ratio = statistics.median(viewer) / statistics.median(f3d)
            rows.append("| %s | %s (%s) | %s | %s | %.3f |" % (
                name, "{:,}".format(triangles), label, scaling_report.spread(viewer, unit),
                scaling_report.spread(f3d, unit), ratio))
    return rows


def f3d_version(path):
    result = subprocess.run([path, "--version"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    lines = result.stdout.splitlines()
    return lines[0].strip() if lines else "f3d"


def runs_said(count):
    return "%d run%s" % (count, "" if count == 1 else "s")


def warm_up_said(arguments):
    if arguments.warm_up == 0:
        return "with no warm-up run (the shader caches start empty)"
    return "after %s of each, not measured, that filled its shader cache" % runs_said(
        arguments.warm_up)


def report_text(arguments, measured, load_at_start):
    seen_within = [run["seen_within_ms"] for _, runs in measured for program in PROGRAMS
                   for run in runs[program]]
    lines = [
        "Measured on %s by `bench/peer_report.py`: %s of each program per model, "
        "interleaved (viewer, f3d, viewer, f3d…), %s; on %d of the machine's %d CPUs; load "
        "average %s at the start, %s at the end. %s; GL: Mesa's llvmpipe under Xvfb, for both. "
        "Median and, in brackets, the range." % (
            datetime.date.today().isoformat(), runs_said(arguments.runs), warm_up_said(arguments),
            len(os.sched_getaffinity(0)), os.cpu_count(),
            " ".join("%.2f" % load for load in load_at_start),
            " ".join("%.2f" % load for load in os.getloadavg()), f3d_version(arguments.f3d_path)),
        "",
        "| Figure | Triangles | `viewer` | `f3d` | Ratio viewer / f3d |",
        "|---|---|---|---|---|",
    ]
    lines += table_rows(measured)
    lines += [
        "",
        "Every frame was seen within %.1f ms of the poll before it (median %.1f ms)." % (
            max(seen_within), statistics.median(seen_within)),
    ]
    return "\n".join(lines) + "\n"


def stop_on_sigterm():
    """A SIGTERM ends the report as Ctrl-C does: the run in progress is stopped
    and the scratch folder removed."""
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("peer report: terminated"))


def main():
    arguments = parse_arguments()
    stop_on_sigterm()
    arguments.f3d_path = find_f3d(arguments)
    if arguments.f3d_path is None:
        print(SKIPPED)
        return
    probe = os.path.join(os.path.abspath(arguments.build), "first_frame")
    if not os.access(probe, os.X_OK):
        sys.exit("%s is missing: build the first_frame target (a build with the tests and "
                 "the benchmarks)" % probe)
    load_at_start = os.getloadavg()
    with tempfile.TemporaryDirectory(prefix="peer-report-") as scratch:
        homes = {program: os.path.join(scratch, "home-" + program) for program in PROGRAMS}
        for home in homes.values():
            os.makedirs(home)
        keep = arguments.json or scratch
        os.makedirs(keep, exist_ok=True)
        models = make_models(arguments, os.path.join(scratch, "models"))
        warm_up(arguments, homes)
        measured = []
        for model in models:
            runs = measure_model(arguments, model, homes)
            keep_runs(keep, model, runs)
            measured.append((model, runs))
    text = report_text(arguments, measured, load_at_start)
    print(text)
    if arguments.output:
        with open(arguments.output, "w") as output:
            output.write(text)
        print("table written to %s" % arguments.output)


if __name__ == "__main__":
    main()
