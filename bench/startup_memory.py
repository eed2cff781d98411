#!/usr/bin/python3
"""Start-up time and resident memory of build/viewer against build/bare_viewer.

bare_viewer does only the library work of the viewer (SDL video, the same
window and GL context, glutInit, the model file read through Assimp before the
window waits and again after it is closed). The two run one at a time, A B A B,
--runs times each, on a private Xvfb, from the repository root. For every run:

  mapped  exec to the MapNotify of the window (no window manager runs, so the
          window is viewable from then on);
  loaded  exec to the first "Scene uploaded successfully" line on stdout;
  rss     VmRSS once the first load is over and the program has settled in its
          event loop (--settle seconds later), the point where both wait for
          the user;
  peak    the largest resident size over the whole run, second load included
          (getrusage of the child).

The window is then closed the way a user closes it (WM_DELETE_WINDOW), and the
program must exit with status 0. Prints median and spread (min-max) of each
figure and the ratio of the medians, viewer / bare; targets <= 1.10 for mapped
and rss.
"""

import argparse
import os
import select
import statistics
import subprocess
import sys
import time

from Xlib import X, Xatom, display as xdisplay, protocol

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import Xvfb  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TITLE = "Mon Application SDL/OpenGL"
LOADED_LINES = ("Scene uploaded successfully", "erreur : ")
TARGET = 1.10
METRICS = (("mapped", "ms", True), ("loaded", "ms", False), ("rss", "MiB", True),
           ("peak", "MiB", False))


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build directory holding viewer and bare_viewer (default: build)")
    parser.add_argument("--runs", type=int, default=20, help="runs of each program (default: 20)")
    parser.add_argument("--settle", type=float, default=0.5,
                        help="seconds between the first load and the RSS reading (default: 0.5)")
    parser.add_argument("--timeout", type=float, default=30.0)
    return parser.parse_args()


class Session:
    """One X connection that watches top-level windows being mapped."""

    def __init__(self, display_name, timeout):
        self.display = xdisplay.Display(display_name)
        self.display_name = display_name
        self.timeout = timeout
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.delete_window = self.display.intern_atom("WM_DELETE_WINDOW")
        self.display.sync()

    def drain(self):
        while self.display.pending_events():
            self.display.next_event()

    def wait_for_window(self, process):
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == X.MapNotify and self._is_ours(event.window):
                    return time.monotonic(), event.window
            if process.poll() is not None:
                raise RuntimeError("exited with status %d before its window showed"
                                   % process.returncode)
            select.select([self.display.fileno()], [], [], 0.01)
        raise RuntimeError("no window within %g s" % self.timeout)

    def _is_ours(self, window):
        try:
            name = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        except Exception:  # the window may be gone already
            return False
        return name is not None and name.value.decode(errors="replace") == TITLE

    def close(self, window):
        message = protocol.event.ClientMessage(
            window=window, client_type=self.protocols,
            data=(32, [self.delete_window, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.flush()


def wait_for_line(process, timeout):
    deadline = time.monotonic() + timeout
    pending = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 0.05)
        if ready:
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                break
            pending += chunk
            for line in pending.decode(errors="replace").splitlines():
                if line.startswith(LOADED_LINES):
                    return time.monotonic()
    raise RuntimeError("no load line on stdout within %g s" % timeout)


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for %d" % pid)


def wait_for_exit(process, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid == process.pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            return usage.ru_maxrss
        time.sleep(0.01)
    process.kill()
    _, status, _ = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    raise RuntimeError("still running %g s after the window was closed" % timeout)


def measure(session, program, arguments):
    session.drain()
    environment = dict(os.environ, DISPLAY=session.display_name)
    start = time.monotonic()
    process = subprocess.Popen([program], cwd=ROOT, env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        mapped, window = session.wait_for_window(process)
        loaded = wait_for_line(process, arguments.timeout)
        time.sleep(arguments.settle)
        rss = resident_kib(process.pid)
        session.close(window)
        peak = wait_for_exit(process, arguments.timeout)
    except BaseException:
        if process.returncode is None:
            process.kill()
            process.wait()
        raise
    finally:
        process.stdout.close()
    if process.returncode != 0:
        raise RuntimeError("%s exited with status %d" % (program, process.returncode))
    return {"mapped": (mapped - start) * 1000.0, "loaded": (loaded - start) * 1000.0,
            "rss": rss / 1024.0, "peak": peak / 1024.0}


def print_summary(results, runs):
    print("%d runs each, interleaved A B A B; median (min-max); load average %s" % (
        runs, " ".join("%.2f" % load for load in os.getloadavg())))
    print()
    print("| figure | viewer | bare | ratio |")
    print("|---|---|---|---|")
    met = True
    for metric, unit, targeted in METRICS:
        viewer = [run[metric] for run in results["viewer"]]
        bare = [run[metric] for run in results["bare"]]
        ratio = statistics.median(viewer) / statistics.median(bare)
        if targeted:
            met = met and ratio <= TARGET
        print("| %s%s | %s | %s | %.3f |" % (metric, " (target)" if targeted else "",
                                             describe(viewer, unit), describe(bare, unit), ratio))
    print()
    print("targets (ratio <= %.2f for mapped and rss): %s" % (TARGET, "met" if met else "NOT met"))


def describe(values, unit):
    return "%.1f %s (%.1f-%.1f)" % (statistics.median(values), unit, min(values), max(values))


def main():
    arguments = parse_arguments()
    build = os.path.abspath(arguments.build)
    programs = {"viewer": os.path.join(build, "viewer"),
                "bare": os.path.join(build, "bare_viewer")}
    for program in programs.values():
        if not os.access(program, os.X_OK):
            sys.exit("missing %s: build it first" % program)
    results = {"viewer": [], "bare": []}
    with Xvfb() as server:
        session = Session(server.display, arguments.timeout)
        for _ in range(arguments.runs):
            for name, program in programs.items():
                try:
                    results[name].append(measure(session, program, arguments))
                except RuntimeError as error:
                    sys.exit("%s: %s" % (name, error))
    print_summary(results, arguments.runs)


if __name__ == "__main__":
    main()
