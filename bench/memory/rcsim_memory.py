#!/usr/bin/env python3
"""The resident memory, frame rate and processor use of rcsim as a new user flies it: Xvfb 1280 x 720, the default
field and the trainer, Return on the main menu, a click, W held 3 s and 20 s of flight. Prints the test switch's memory
lines ("test memory start" at the first flying frame, "test memory flight" ten seconds later), the resident size at the
end, the median of the once-a-second frame rates, the processor time used (in cores) and the simulated seconds per
second over the flight, for each quality level asked for. --load N keeps N other processes spinning during the flight.
A figure to read, not a test: it fails only when the program does not fly.

    python3 bench/memory/rcsim_memory.py --rcsim build/release/apps/rcsim/rcsim --data data [--quality default 0]
        [--density 0.5] [--kill] [--load 8]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "smoke"))
import smoke_test  # noqa: E402  (the smoke test's X server and program runner)

SCREEN = (1280, 720)
THROTTLE_SECONDS = 3.0
FLIGHT_SECONDS = 20.0
MEMORY = re.compile(r"test memory (?:start|flight)[^\n]*")
STATE = re.compile(r"^\s*([0-9.]+)-\S+\s+test t=([0-9.]+) .* fps=([0-9.]+) ", re.MULTILINE)


def resident_kilobytes(pid):
    with open("/proc/%d/status" % pid) as file:
        for line in file:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def processor_seconds(pid):
    with open("/proc/%d/stat" % pid) as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def log_clock(log):
    """The log clock (s) of the last line."""
    stamps = re.findall(r"^\s*([0-9.]+)-", log, re.MULTILINE)
    return float(stamps[-1]) if stamps else 0.0


def spinners(count):
    # Busy loops at normal priority: the processor shared as with other programs running.
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def flight_figures(log, started, ended):
    """The median frame rate and the simulated seconds per second of the state lines logged in [started, ended]
    (log clock seconds)."""
    states = [(float(a), float(t), float(f)) for a, t, f in STATE.findall(log)]
    states = [entry for entry in states if started <= entry[0] <= ended]
    if len(states) < 2:
        return 0.0, 0.0
    rate = statistics.median(f for _, _, f in states)
    advance = (states[-1][1] - states[0][1]) / max(states[-1][0] - states[0][0], 1e-9)
    return rate, advance


def fly(program, data, out, display, quality, density, kill, load):
    settings = {"window_fullscreen": True}
    if quality != "default":
        settings["graphics_quality"] = int(quality)
    if density is not None:
        settings["graphics_content_scale_factor"] = density
    # Mesa's rasteriser with its own threads, as a pilot's desktop runs it (the smoke test keeps them off).
    environment = {"LP_NUM_THREADS": str(os.cpu_count() or 1)}
    name = "memory-quality-%s%s" % (quality, "" if density is None else "-density-%g" % density)
    with smoke_test.Run(program, data, out, display, "1", name, environment=environment, settings=settings) as run:
        run.start_flight()
        run.wait_first_frame()
        busy = spinners(load)
        try:
            run.click()
            clicked = time.monotonic()
            clicked_log = log_clock(run.read_log())
            cpu_start = processor_seconds(run.process.pid)
            smoke_test.xdotool(display, "keydown", "w")
            time.sleep(THROTTLE_SECONDS)
            smoke_test.xdotool(display, "keyup", "w")
            run.wait("the flight memory line", lambda: "test memory flight" in run.read_log(), timeout=120)
            time.sleep(max(0.0, clicked + FLIGHT_SECONDS - time.monotonic()))
            cores = (processor_seconds(run.process.pid) - cpu_start) / (time.monotonic() - clicked)
            end = resident_kilobytes(run.process.pid)
        finally:
            for process in busy:
                process.kill()
                process.wait()
        rate, advance = flight_figures(run.read_log(), clicked_log + 1.0, clicked_log + FLIGHT_SECONDS)
        with open("/proc/%d/smaps" % run.process.pid) as source, open(os.path.join(out, name + ".smaps"), "w") as kept:
            kept.write(source.read())
        run.capture(name + ".png")
        lines = MEMORY.findall(run.read_log())
        if kill:
            # A heap profiler's "leaked" memory is then what lived in flight.
            run.process.kill()
            run.process.wait()
        else:
            run.close()
    return lines, end, (rate, cores, advance)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rcsim", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--out", default=None, help="folder for the logs and pictures (default: a temporary one)")
    parser.add_argument("--quality", nargs="+", default=["default", "0"], help="'default' or a quality level")
    parser.add_argument("--density", type=float, default=None,
                        help="the pixel density (graphics_content_scale_factor, 0.5 to 1); default: the program's")
    parser.add_argument("--load", type=int, default=0, help="processes kept spinning during the flight")
    parser.add_argument("--kill", action="store_true",
                        help="end the program with SIGKILL in flight, so that a heap profiler's leaks are the live "
                             "memory (--rcsim may be a script that runs rcsim under one with exec)")
    arguments = parser.parse_args()
    out = os.path.abspath(arguments.out) if arguments.out else tempfile.mkdtemp(prefix="rcsim_memory_")
    os.makedirs(out, exist_ok=True)
    server = smoke_test.XServer(*SCREEN)
    try:
        for quality in arguments.quality:
            lines, end, (rate, cores, advance) = fly(os.path.abspath(arguments.rcsim), os.path.abspath(arguments.data),
                                                     out, server.display, quality, arguments.density, arguments.kill,
                                                     arguments.load)
            print("quality %s%s:" % (quality, "" if arguments.density is None else ", density %g" % arguments.density))
            for line in lines:
                print("  " + line)
            print("  resident after %.0f s of flight: %.1f MB" % (FLIGHT_SECONDS, end / 1024.0))
            print("  in flight: %.1f frames per second (median), %.2f cores of processor time, %.2f simulated "
                  "seconds per second" % (rate, cores, advance))
    finally:
        server.stop()
    print("logs and pictures in " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
