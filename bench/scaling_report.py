#!/usr/bin/python3
"""Measures how start-up, shutdown, memory and the point frame grow with the model.

For each size (default: about 1 k, 10 k, 100 k and 1 M triangles) it makes a
model with the sculpture maker (build/tools/make_greek_sculpture; several
meshes, none beyond what a 3DS mesh holds) in a scratch folder, never kept, and
measures on it, the viewer side by side with its yardstick:

  start-up and memory  build/startup_memory --model: the viewer and bare_viewer
                       one after the other, A B A B, --runs each: exec to the
                       first load reported, close request to exit (the second
                       load included), settled resident memory and the peak
                       up to that reading;
  point frame          build/viewer_bench's BM_Frame/points and
                       BM_RawFrame/points, their repetitions shuffled together:
                       the median real time of a frame and the ratio of the
                       main thread's CPU time, where all of the viewer's code runs.

The cost per triangle of a phase is what it grows by over the smallest model,
divided by the triangles added: (t(N) - t(N0)) / (N - N0). What does not depend
on the model (starting the process, the GL context, the teardown, the frame's
clear) drops out. The load phase of a run is from its window being mapped to
its first load reported, which leaves out the start of the process.

Prints the tables, writes them into docs/PERFORMANCE.md between its scaling
markers and draws docs/scaling.png with gnuplot: load, shutdown, memory and the
point frame against triangles, log-log, the viewer next to its yardstick.
Targets, reported and never enforced: every ratio viewer / yardstick <= 1.05.
Takes about 8 minutes with the defaults. Run from anywhere.
"""

import argparse
import datetime
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

import frame_report

ROOT = frame_report.ROOT
MODEL_PATH = os.path.join("fichiers3DS", "greek_sculpture.3ds")
TARGET = 1.05
BEGIN_MARK = "<!-- scaling: begin, written by bench/scaling_report.py -->"
END_MARK = "<!-- scaling: end -->"

# The start-up figures of startup_memory's JSON output: key, name, unit.
STARTUP_FIGURES = (
    ("loaded_ms", "exec → first load reported", "ms"),
    ("shutdown_ms", "close request → exit, second load included", "ms"),
    ("rss_mib", "resident memory, settled in the event loop", "MiB"),
    ("peak_mib", "peak resident memory, first load included", "MiB"),
)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build directory holding the programs (default: build)")
    parser.add_argument("--faces", default="1000,10000,100000,1000000",
                        help="the model sizes, in faces, comma-separated "
                        "(default: 1000,10000,100000,1000000)")
    parser.add_argument("--runs", type=int, default=20,
                        help="start-up runs of each program per size (default: 20)")
    parser.add_argument("--repetitions", type=int, default=30,
                        help="repetitions of each frame case per size (default: 30)")
    parser.add_argument("--min-time", type=float, default=0.1,
                        help="seconds per frame repetition (default: 0.1)")
    parser.add_argument("--plot", default=os.path.join(ROOT, "docs", "scaling.png"),
                        help="the picture to draw (default: docs/scaling.png)")
    parser.add_argument("--document", default=os.path.join(ROOT, "docs", "PERFORMANCE.md"),
                        help="the page whose scaling section gets the tables "
                        "(default: docs/PERFORMANCE.md); 'none' leaves every page alone")
    parser.add_argument("--json", help="a folder to keep every program's JSON output in")
    parser.add_argument("--display", help="an X display for the frames instead of a private Xvfb")
    arguments = parser.parse_args()
    try:
        arguments.sizes = [int(faces) for faces in arguments.faces.split(",")]
    except ValueError:
        parser.error("--faces takes whole numbers separated by commas")
    if len(arguments.sizes) < 2 or min(arguments.sizes) < 1:
        parser.error("--faces needs at least two sizes, each of at least one face")
    if arguments.runs < 1 or arguments.repetitions < 1 or arguments.min_time <= 0:
        parser.error("--runs and --repetitions take at least 1, --min-time more than 0")
    arguments.sizes.sort()
    return arguments


def run(command, what):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stdout)
        sys.exit("%s failed with status %d" % (what, result.returncode))
    return result.stdout


def make_model(arguments, faces, folder):
    """Writes the sculpture closest to `faces` into folder/fichiers3DS/, the place
    where both viewer_bench and the viewer look; returns its path, its face count
    and its mesh count."""
    path = os.path.join(folder, MODEL_PATH)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    maker = os.path.join(os.path.abspath(arguments.build), "tools", "make_greek_sculpture")
    report = run([maker, path, "--faces", str(faces)], "make_greek_sculpture")
    made = re.search(r"(\d+) meshes, (\d+) vertices, (\d+) faces", report)
    if made is None:
        sys.exit("make_greek_sculpture said: " + report)
    return path, int(made.group(3)), int(made.group(1))


def measure_startup(arguments, model, json_path):
    program = os.path.join(os.path.abspath(arguments.build), "startup_memory")
    run([program, "--runs", str(arguments.runs), "--model", model, "--json", json_path],
        "startup_memory")
    with open(json_path) as output:
        return json.load(output)


def measure_frames(arguments, folder, json_path):
    report = frame_report.run_benchmark(arguments, json_path, arguments.repetitions,
                                        arguments.min_time, folder=folder, cases="/points")
    runs = frame_report.group_runs(report)
    # The allocations come from the same short repetitions: a rough figure.
    frame = frame_report.summarise(runs["BM_Frame/points"], runs["BM_Frame/points"])
    raw = frame_report.summarise(runs["BM_RawFrame/points"], runs["BM_RawFrame/points"])
    return {"frame": frame, "raw": raw, "context": report["context"]}


def make_models(arguments, folder):
    """One model per size, each in a folder of its own; their triangle counts
    must differ, or a cost per added triangle would mean nothing."""
    models = [make_model(arguments, faces, os.path.join(folder, str(faces)))
              for faces in arguments.sizes]
    counts = [triangles for _, triangles, _ in models]
    if len(set(counts)) != len(counts):
        sys.exit("--faces %s: two sizes give the same model (%s triangles)" % (
            arguments.faces, ", ".join(str(count) for count in counts)))
    return models


def measure_size(arguments, model, keep):
    path, triangles, meshes = model
    print("%d triangles in %d meshes: start-up and memory..." % (triangles, meshes),
          file=sys.stderr, flush=True)
    startup = measure_startup(arguments, path, os.path.join(keep, "startup-%d.json" % triangles))
    print("%d triangles: point frames..." % triangles, file=sys.stderr, flush=True)
    # viewer_bench reads fichiers3DS/ of the folder it runs in.
    folder = os.path.dirname(os.path.dirname(path))
    frames = measure_frames(arguments, folder, os.path.join(keep, "frames-%d.json" % triangles))
    points = int(frames["context"].get("points_per_frame", "0"))
    if points != 3 * triangles:
        sys.exit("viewer_bench drew %d points of a %d-triangle model" % (points, triangles))
    return {"triangles": triangles, "meshes": meshes, "startup": startup, "frames": frames}


def values(size, program, key):
    return [run_figures[key] for run_figures in size["startup"][program]]


def load_phases(size, program):
    return [run_figures["loaded_ms"] - run_figures["mapped_ms"]
            for run_figures in size["startup"][program]]


def median_of(size, program, key):
    return statistics.median(values(size, program, key))


def spread(numbers, unit):
    return "%s %s (%s–%s)" % (number(statistics.median(numbers)), unit, number(min(numbers)),
                             number(max(numbers)))


def number(value):
    return "%.1f" % value if value < 1000 else "{:,.0f}".format(value)


def startup_rows(sizes):
    rows = []
    for key, name, unit in STARTUP_FIGURES:
        for size in sizes:
            viewer, bare = values(size, "viewer", key), values(size, "bare", key)
            ratio = statistics.median(viewer) / statistics.median(bare)
            rows.append((ratio, "| %s | %s | %s | %s | %.3f |" % (
                name, "{:,}".format(size["triangles"]), spread(viewer, unit), spread(bare, unit),
                ratio)))
    return rows


def frame_rows(sizes):
    rows = []
    for size in sizes:
        frame, raw = size["frames"]["frame"], size["frames"]["raw"]
        ratio = frame["median"] / raw["median"]
        cpu_ratio = frame["cpu"] / raw["cpu"]
        rows.append((cpu_ratio, "| %s | %s | %s | %.3f | %.3f | %.0f / %.0f |" % (
            "{:,}".format(size["triangles"]), milliseconds(frame), milliseconds(raw), ratio,
            cpu_ratio, frame["allocs"], raw["allocs"])))
    return rows


def in_ms(summary, time):
    """A time of Google Benchmark's summary, in its unit, as milliseconds."""
    return time * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[summary["unit"]]


def milliseconds(summary):
    return "%.2f ms (%.2f–%.2f)" % (in_ms(summary, summary["median"]),
                                    in_ms(summary, summary["min"]),
                                    in_ms(summary, summary["max"]))


def frame_ms(size, side):
    summary = size["frames"][side]
    return in_ms(summary, summary["median"])


def per_triangle(sizes, cost):
    """Nanoseconds per triangle added over the smallest model, for each larger one."""
    smallest = sizes[0]
    return [(cost(size) - cost(smallest)) * 1e6 / (size["triangles"] - smallest["triangles"])
            for size in sizes[1:]]


def cost_rows(sizes):
    phases = {
        "load, viewer": lambda size: statistics.median(load_phases(size, "viewer")),
        "load, bare": lambda size: statistics.median(load_phases(size, "bare")),
        "shutdown, viewer": lambda size: median_of(size, "viewer", "shutdown_ms"),
        "shutdown, bare": lambda size: median_of(size, "bare", "shutdown_ms"),
        "point frame, viewer": lambda size: frame_ms(size, "frame"),
        "point frame, raw": lambda size: frame_ms(size, "raw"),
    }
    rows = []
    for name, cost in phases.items():
        costs = per_triangle(sizes, cost)
        rows.append("| %s | %s | %.2f |" % (
            name, " | ".join("%.0f" % ns for ns in costs), max(costs) / min(costs)
            if min(costs) > 0 else float("inf")))
    return rows


def tables(arguments, sizes):
    context = sizes[-1]["frames"]["context"]
    smallest = "{:,}".format(sizes[0]["triangles"])
    lines = [
        "Measured on %s by `bench/scaling_report.py`: %d start-up runs of each program and "
        "%d repetitions of %g s of each frame case per size; load average %s when it ended. "
        "GL: %s." % (
            datetime.date.today().isoformat(), arguments.runs, arguments.repetitions,
            arguments.min_time, " ".join("%.1f" % load for load in os.getloadavg()),
            context.get("gl_renderer", "?")),
        "",
        "| Figure | Triangles | `viewer` | `bare_viewer` | Ratio (target ≤ %.2f) |" % TARGET,
        "|---|---|---|---|---|",
    ]
    startup = startup_rows(sizes)
    lines += [row for _, row in startup]
    lines += [
        "",
        "| Triangles | `BM_Frame/points` | `BM_RawFrame/points` | Ratio of medians "
        "| Ratio of main-thread CPU time (target ≤ %.2f) | Allocations per frame, viewer / raw |"
        % TARGET,
        "|---|---|---|---|---|---|",
    ]
    frames = frame_rows(sizes)
    lines += [row for _, row in frames]
    lines += [
        "",
        "Cost per triangle, in nanoseconds: what a phase grows by over the %s-triangle model, "
        "divided by the triangles added." % smallest,
        "",
        "| Phase | %s | Largest / smallest |" % " | ".join(
            "{:,}".format(size["triangles"]) for size in sizes[1:]),
        "|---|%s---|" % ("---|" * (len(sizes) - 1)),
    ]
    lines += cost_rows(sizes)
    met = all(ratio <= TARGET for ratio, _ in startup + frames)
    return "\n".join(lines) + "\n", met


def marked_section(path):
    """The page's text and where its scaling section starts and ends."""
    with open(path) as page:
        content = page.read()
    begin, end = content.find(BEGIN_MARK), content.find(END_MARK)
    if begin < 0 or end < begin:
        sys.exit("%s has no section between %r and %r" % (path, BEGIN_MARK, END_MARK))
    return content, begin + len(BEGIN_MARK), end


def write_into_document(path, text):
    content, begin, end = marked_section(path)
    with open(path, "w") as page:
        page.write(content[:begin] + "\n" + text + "\n" + content[end:])


GNUPLOT = """
set terminal pngcairo size 1200,900 font "sans,11"
set output "{plot}"
set logscale xy
set grid
set autoscale xfix
set offsets graph 0.05, graph 0.05, 0, 0
set key top left box opaque
set xlabel "triangles"
set format x "10^{{%L}}"
set multiplot layout 2,2 title "The viewer against its yardstick, as the model grows (log-log)"
set title "exec → first load reported"
set ylabel "ms"
plot "{data}" using 1:2 with linespoints lw 2 pt 7 title "viewer", \\
     "" using 1:3 with linespoints lw 2 pt 6 dt 2 title "bare_viewer" noenhanced
set title "close request → exit (second load included)"
plot "{data}" using 1:4 with linespoints lw 2 pt 7 title "viewer", \\
     "" using 1:5 with linespoints lw 2 pt 6 dt 2 title "bare_viewer" noenhanced
set title "resident memory"
set ylabel "MiB"
plot "{data}" using 1:6 with linespoints lw 2 pt 7 title "viewer, settled", \\
     "" using 1:7 with linespoints lw 2 pt 6 dt 2 title "bare_viewer, settled" noenhanced, \\
     "" using 1:8 with linespoints lw 2 pt 5 title "viewer, peak", \\
     "" using 1:9 with linespoints lw 2 pt 4 dt 2 title "bare_viewer, peak" noenhanced
set title "one frame of the points scene"
set ylabel "ms"
plot "{data}" using 1:10 with linespoints lw 2 pt 7 title "viewer (BM_Frame)" noenhanced, \\
     "" using 1:11 with linespoints lw 2 pt 6 dt 2 title "raw calls (BM_RawFrame)" noenhanced
unset multiplot
"""


def draw_plot(path, sizes):
    with tempfile.TemporaryDirectory() as scratch:
        data = os.path.join(scratch, "scaling.dat")
        with open(data, "w") as table:
            for size in sizes:
                columns = [size["triangles"]]
                for key in ("loaded_ms", "shutdown_ms", "rss_mib"):
                    columns += [median_of(size, "viewer", key), median_of(size, "bare", key)]
                columns += [median_of(size, "viewer", "peak_mib"), median_of(size, "bare", "peak_mib")]
                columns += [frame_ms(size, "frame"), frame_ms(size, "raw")]
                table.write(" ".join(str(column) for column in columns) + "\n")
        script = GNUPLOT.format(plot=path, data=data)
        result = subprocess.run(["gnuplot"], input=script, text=True)
        if result.returncode != 0:
            sys.exit("gnuplot failed with status %d" % result.returncode)


def main():
    arguments = parse_arguments()
    # Checked first: the measurements take minutes and the plot comes last.
    if shutil.which("gnuplot") is None:
        sys.exit("gnuplot is missing: install Debian's gnuplot-nox (scripts/deps.sh test does)")
    if arguments.document != "none":
        marked_section(arguments.document)
    with tempfile.TemporaryDirectory() as scratch:
        keep = arguments.json or scratch
        os.makedirs(keep, exist_ok=True)
        models = make_models(arguments, os.path.join(scratch, "models"))
        sizes = [measure_size(arguments, model, keep) for model in models]
    text, met = tables(arguments, sizes)
    print(text)
    print("targets (every ratio ≤ %.2f): %s" % (TARGET, "met" if met else "NOT met"))
    draw_plot(os.path.abspath(arguments.plot), sizes)
    print("plot: %s" % arguments.plot)
    if arguments.document != "none":
        write_into_document(arguments.document, text)
        print("tables written into %s" % arguments.document)


if __name__ == "__main__":
    main()
