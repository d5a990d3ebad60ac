#!/usr/bin/env python3
"""Builds the benchmarks (Release, in their own build folder) and prints one table of figures
with their goals. Each section is one function that runs its measurements and adds its rows to
the table; a new section is a new function called from main.

    bench/run.sh                  build and measure
    PLUIE_BENCH_BUILD=dir         build folder (default: build-bench at the top)
    PLUIE_BENCH_REPETITIONS=n     repetitions per benchmark; medians are reported (default 5)
    PLUIE_BENCH_JOBS=n            parallel build jobs (default 2)
    PLUIE_BENCH_RAIN_SECONDS=s    length of each run of the real program's rain (default 6)
    PLUIE_BENCH_ROUNDS=n          runs per grid of each program that is compared, alternated so
                                  that both meet the same load; medians (default 3)
    PLUIE_BENCH_STARTS=n          measured starts of the program, after one warm-up (default 5)
    PLUIE_BENCH_BASELINE=commit   the earlier program whose CPU the rain is compared with
                                  (default: the commit before the rain's pushes were combined)
    PLUIE_BENCH_NO_BUILD=1        measure the build folder as it is (configured and built
                                  before, with other options)

The sections that run the real program need Qt, Xvfb and xdotool; without them they print one
"skipped" row each. The X server, the program's windows and the settings dialog's close button
are handled through the scripts' shell library (tests/lib/display.sh), the one place that knows
them. Only the standard library is used.
"""

import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
X11_LIB = REPO / "scripts" / "lib" / "x11.sh"
PRESETS_LIB = REPO / "scripts" / "lib" / "presets.sh"

BUILD = Path(os.environ.get("PLUIE_BENCH_BUILD", REPO / "build-bench")).resolve()
REPETITIONS = int(os.environ.get("PLUIE_BENCH_REPETITIONS", "5"))
JOBS = int(os.environ.get("PLUIE_BENCH_JOBS", "2"))
RAIN_SECONDS = float(os.environ.get("PLUIE_BENCH_RAIN_SECONDS", "6"))
ROUNDS = int(os.environ.get("PLUIE_BENCH_ROUNDS", "3"))
STARTS = int(os.environ.get("PLUIE_BENCH_STARTS", "5"))
# The last commit before the rain's pixels were pushed once per frame instead of after every
# tick: the CPU of the rain at speed 0 is compared with the program built from it.
BASELINE = os.environ.get("PLUIE_BENCH_BASELINE", "6eed36446af211b60a91c8d12d67f12d9f3c1c83")

# The rain's grids: the settings file's preset index, the grid and the screen it is shown on.
GRIDS = [(1, "51x45", "1280x1024x24"), (7, "96x70", "1920x1200x24")]
# Peak resident memory allowed per grid (MB).
MEMORY_GOALS = {"51x45": 37.0, "96x70": 40.0}
# Seconds of rain left out before CPU time is sampled: the dialog's end and the first frames.
SETTLE_SECONDS = 2.0

ROW_FORMAT = "{:<40} {:>14} {:<22} {}"


# --- Table ----------------------------------------------------------------------------------


def header():
    print(ROW_FORMAT.format("figure", "value", "goal", "verdict"))
    print(ROW_FORMAT.format("-" * 40, "-" * 14, "-" * 22, "-------"))


def row(figure, value, goal="", verdict=""):
    print(ROW_FORMAT.format(figure, value, goal, verdict), flush=True)


def verdict(ok):
    return "ok" if ok else "MISSED"


def us(ns):
    return f"{ns / 1e3:.1f} us"


def ms(ns):
    return f"{ns / 1e6:.3f} ms"


def lower_median(values):
    """The median of the values; of an even count, the lower middle one (a value measured)."""
    return statistics.median_low(values)


# --- Building -------------------------------------------------------------------------------


def run_logged(command, log, **kwargs):
    """Runs a command with its output in a log file; on failure shows the log and stops."""
    with open(log, "w") as out:
        result = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, **kwargs)
    if result.returncode != 0:
        sys.stderr.write(Path(log).read_text())
        sys.exit(f"failed: {' '.join(map(str, command))}")


def build_benchmarks():
    if os.environ.get("PLUIE_BENCH_NO_BUILD") == "1":
        return
    BUILD.mkdir(parents=True, exist_ok=True)
    run_logged(["bash", "-c", 'source "$0"; configure_preset bench "$1"', PRESETS_LIB, BUILD],
               BUILD / "configure.log")
    targets = ["renderer_bench"]
    cache = (BUILD / "CMakeCache.txt").read_text()
    if "PLUIE_WITH_QT:BOOL=ON" in cache:
        targets += ["pluie", "pluie-counted", "rain-floor"]
    run_logged(["cmake", "--build", BUILD, f"-j{JOBS}", "--target", *targets],
               BUILD / "build.log")


def find_program(build, name):
    for candidate in (build / name, build / "app" / name):
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return candidate
    return None


def build_baseline():
    """The program of the baseline commit, built from git into its own folder (once)."""
    commit = subprocess.run(["git", "-C", REPO, "rev-parse", "--verify", BASELINE + "^{commit}"],
                            capture_output=True, text=True, check=True).stdout.strip()
    root = BUILD / f"baseline-{commit[:12]}"
    program = find_program(root / "build", "pluie")
    if program is None:
        shutil.rmtree(root, ignore_errors=True)
        (root / "src").mkdir(parents=True)
        archive = subprocess.Popen(["git", "-C", REPO, "archive", commit], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", root / "src"], stdin=archive.stdout, check=True)
        if archive.wait() != 0:
            sys.exit(f"git archive {commit} failed")
        run_logged(["cmake", "-S", root / "src", "-B", root / "build",
                    "-DCMAKE_BUILD_TYPE=Release", "-DPLUIE_WITH_QT=ON", "-DPLUIE_TESTS=OFF",
                    "-DPLUIE_TOOLS=OFF", "-DPLUIE_BENCH=OFF"], root / "configure.log")
        run_logged(["cmake", "--build", root / "build", f"-j{JOBS}", "--target", "pluie"],
                   root / "build.log")
        program = find_program(root / "build", "pluie")
    return commit, program


# --- Google Benchmark -----------------------------------------------------------------------


def run_benchmark(binary, pattern, repetitions):
    """Median CPU time in nanoseconds of every benchmark matching the pattern. CPU time rather
    than wall time, so that other processes on the machine weigh less on the figures.
    Repetitions run in random order, so that a change of load weighs on all benchmarks alike."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        run_logged([binary, f"--benchmark_filter={pattern}",
                    f"--benchmark_repetitions={repetitions}",
                    "--benchmark_enable_random_interleaving=true",
                    "--benchmark_report_aggregates_only=true", f"--benchmark_out={out.name}",
                    "--benchmark_out_format=json"], BUILD / f"{Path(binary).name}.log")
        results = json.load(open(out.name))
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    medians = {}
    for b in results["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b["cpu_time"] * scale[b["time_unit"]]
    return medians


# --- The real program under Xvfb ------------------------------------------------------------


def library(script, *args, env=None):
    """Runs bash with the shell library sourced; returns what the script printed."""
    result = subprocess.run(["bash", "-c", f'source "$0"; {script}', X11_LIB, *map(str, args)],
                            capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise RuntimeError(f"{script}: {result.stderr.strip()}")
    return result.stdout


def have_display_tools():
    return (find_program(BUILD, "pluie") is not None and (BUILD / "bench" / "pluie-counted").exists()
            and (BUILD / "bench" / "rain-floor").exists() and X11_LIB.exists()
            and all(shutil.which(t) for t in ("Xvfb", "xdotool", "xdpyinfo")))


def cpu_seconds(pid):
    """User and system CPU time a process has used so far."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_rss_kb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise RuntimeError("no VmHWM")


class Display:
    """A private X server of one size, started by the shell library's start_xvfb."""

    def __init__(self, size):
        self.pid, name = library('start_xvfb "$1" >&2 && echo "$XVFB_PID $DISPLAY"',
                                 size).split()
        self.pid = int(self.pid)
        self.env = dict(os.environ, DISPLAY=name)

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        # Not our child (the library's shell started it): wait until it is gone.
        for _ in range(100):
            try:
                if Path(f"/proc/{self.pid}/stat").read_text().rsplit(")", 1)[1].split()[0] == "Z":
                    return
            except FileNotFoundError:
                return
            time.sleep(0.05)


class Program:
    """One run of a program in a scratch folder on a display."""

    def __init__(self, display, work, program, *args, index=None):
        self.display = display
        self.work = work
        if index is not None:
            (work / "Ecran.txt").write_bytes(f"{index}\r\n0\r\n".encode())
        self.log = open(work / "pluie.log", "w")
        self.process = subprocess.Popen([program, *map(str, args)], cwd=work, env=display.env,
                                        stdout=self.log, stderr=subprocess.STDOUT, text=True)
        self.pid = self.process.pid

    def find_window(self, pattern_name, seconds=20):
        """The id of the visible window named by the library's pattern, waiting for it."""
        return library(f'find_window "${pattern_name}" "$1"', seconds, env=self.display.env).strip()

    def wait_shown(self, pattern_name, seconds=20):
        """Polls without a pause until the window is on screen; False when it never comes."""
        pattern = library(f'echo "${pattern_name}"').strip()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                              env=self.display.env, capture_output=True).returncode == 0:
                return True
        return False

    def close_dialog(self):
        """Presses the settings dialog's close button, then waits for the rain."""
        dialog = self.find_window("DIALOG_WINDOW")
        time.sleep(0.3)
        library('click_close_button "$1"', dialog, env=self.display.env)
        self.find_window("RAIN_WINDOW")

    def press_key_and_wait(self):
        """Ends the program with a key press; returns its exit code and its output."""
        subprocess.run(["xdotool", "key", "--delay", "0", "x"], env=self.display.env, check=True)
        code = self.process.wait(timeout=30)
        self.log.close()
        return code, (self.work / "pluie.log").read_text()


def counted_rain(display, work, kind, index, columns, rows):
    """One counted rain of RAIN_SECONDS: the program (preset index) or its floor (the grid).
    Returns (ticks per second, CPU nanoseconds per tick)."""
    if kind == "program":
        run = Program(display, work, BUILD / "bench" / "pluie-counted", index=index)
        run.close_dialog()
    else:
        run = Program(display, work, BUILD / "bench" / "rain-floor", columns, rows)
        run.find_window("RAIN_WINDOW")
    time.sleep(RAIN_SECONDS)
    _, output = run.press_key_and_wait()
    line = next((l for l in output.splitlines() if l.startswith("ticks=")), None)
    if line is None:
        raise RuntimeError(f"no counting line from {kind}:\n{output}")
    values = dict(field.split("=") for field in line.split())
    ticks = int(values["ticks"])
    return ticks / float(values["seconds"]), float(values["cpu_seconds"]) * 1e9 / ticks


def section_program_rain(work):
    """The program's rain at speed 0 against the 1 ms timer's bound, and its CPU time per tick
    against the floor's, per grid. Program and floor runs alternate."""
    for index, grid, screen in GRIDS:
        columns, rows = grid.split("x")
        display = Display(screen)
        try:
            rates, cpus, floors, floor_rates = [], [], [], []
            for _ in range(ROUNDS):
                rate, cpu = counted_rain(display, work, "program", index, columns, rows)
                rates.append(rate)
                cpus.append(cpu)
                rate, cpu = counted_rain(display, work, "floor", index, columns, rows)
                floor_rates.append(rate)
                floors.append(cpu)
        finally:
            display.close()
        rate, cpu = lower_median(rates), lower_median(cpus)
        floor, floor_rate = lower_median(floors), lower_median(floor_rates)
        row(f"program ticks/s {grid}", f"{rate:.1f}")
        r = rate / 1000
        row(f"ticks/s / 1 ms bound {grid}", f"{r:.3f}", ">= 0.95", verdict(r >= 0.95))
        row(f"floor ticks/s {grid}", f"{floor_rate:.1f}")
        row(f"program CPU per tick {grid}", us(cpu))
        row(f"floor CPU per tick {grid}", us(floor))
        r = cpu / floor
        row(f"program / floor CPU {grid}", f"{r:.2f}", "<= 1.5", verdict(r <= 1.5))


def rain_cpu(display, work, program, index):
    """CPU seconds that the program and the X server together spend per second of rain at
    speed 0, after the rain has settled; and the program's peak resident memory (kB)."""
    run = Program(display, work, program, index=index)
    run.close_dialog()
    time.sleep(SETTLE_SECONDS)
    start = time.monotonic()
    cpu0 = cpu_seconds(run.pid) + cpu_seconds(display.pid)
    time.sleep(RAIN_SECONDS)
    cpu1 = cpu_seconds(run.pid) + cpu_seconds(display.pid)
    elapsed = time.monotonic() - start
    peak = peak_rss_kb(run.pid)
    code, output = run.press_key_and_wait()
    if code != 0:
        raise RuntimeError(f"{program} ended with {code}:\n{output}")
    return (cpu1 - cpu0) / elapsed, peak


def section_rain_cpu(work):
    """The rain at speed 0 as the machine pays for it, program and X server together, against
    the baseline commit's program, per grid and screen; the runs of the two alternate, each on
    a fresh server. The peak resident memory comes from the same runs of today's program."""
    commit, baseline = build_baseline()
    program = find_program(BUILD, "pluie")
    print(f"Baseline: {commit} (the program before the rain's pushes were combined).")
    peaks = {}
    for index, grid, screen in GRIDS:
        new, old, memory = [], [], []
        for _ in range(ROUNDS):
            for which in ("old", "new"):
                display = Display(screen)
                try:
                    cpu, peak = rain_cpu(display, work, baseline if which == "old" else program,
                                         index)
                finally:
                    display.close()
                (old if which == "old" else new).append(cpu)
                if which == "new":
                    memory.append(peak)
        size = screen.rsplit("x", 1)[0]
        n, o = lower_median(new), lower_median(old)
        row(f"program + X CPU per s, {grid} on {size}", f"{n * 100:.1f} %")
        row(f"same, baseline {commit[:7]}", f"{o * 100:.1f} %")
        r = n / o
        row(f"program + X CPU / baseline {grid}", f"{r:.2f}", "<= 0.3", verdict(r <= 0.3))
        peaks[grid] = (max(memory), size)
    for grid, (peak, size) in peaks.items():
        limit = MEMORY_GOALS[grid]
        row(f"peak resident memory {grid} on {size}", f"{peak / 1024:.1f} MB", f"< {limit:g} MB",
            verdict(peak < limit * 1024))


def section_program_starts(work):
    """Starts of the real program on the 51 x 45 grid: exec to the dialog on screen (after one
    unmeasured start that warms the caches) and the time from a key press to the process's
    end. The key is sent by starting xdotool, so that figure includes xdotool's own start-up:
    it is an upper bound."""
    display = Display("1024x768x24")
    shown, exits = [], []
    try:
        for n in range(STARTS + 1):
            t0 = time.monotonic()
            run = Program(display, work, find_program(BUILD, "pluie"), index=1)
            if not run.wait_shown("DIALOG_WINDOW"):
                raise RuntimeError("no settings dialog")
            t1 = time.monotonic()
            run.close_dialog()
            time.sleep(1)
            t2 = time.monotonic()
            code, output = run.press_key_and_wait()
            t3 = time.monotonic()
            if code != 0:
                raise RuntimeError(f"the program ended with {code}:\n{output}")
            if n > 0:
                shown.append((t1 - t0) * 1e9)
                exits.append((t3 - t2) * 1e9)
    finally:
        display.close()
    v = lower_median(shown)
    row("exec to dialog on screen (warm)", ms(v), "< 300 ms", verdict(v < 300e6))
    v = lower_median(exits)
    row("key press to exit, speed 0", ms(v), "< 20 ms", verdict(v < 20e6))


# --- Sections without a display -------------------------------------------------------------


def section_renderer_tick():
    """One tick (SpinCount 0) against bare memcpy copies of as many cells, per grid."""
    medians = run_benchmark(BUILD / "bench" / "renderer_bench", "^(tick|copies)/", REPETITIONS)
    for grid in ("51x45", "96x70"):
        tick, copies = medians[f"tick/{grid}"], medians[f"copies/{grid}"]
        row(f"tick {grid}", us(tick))
        row(f"bare copies {grid}", us(copies))
        r = tick / copies
        row(f"tick / bare copies {grid}", f"{r:.2f}", "<= 2", verdict(r <= 2))


def section_busy_wait():
    """The busy-wait at N and 2N iterations: it must scale linearly (nothing removed or
    shortened). A run is short, so it takes twice the repetitions to steady its median."""
    medians = run_benchmark(BUILD / "bench" / "renderer_bench", "^spin/", 2 * REPETITIONS)
    n1, n2 = medians["spin/1000000"], medians["spin/2000000"]
    row("busy-wait 1e6 iterations", ms(n1))
    row("busy-wait 2e6 iterations", ms(n2))
    r = n2 / n1
    row("busy-wait 2e6 / 1e6", f"{r:.2f}", "2 within 5 %", verdict(abs(r - 2) <= 0.1))


def main():
    build_benchmarks()
    display = have_display_tools()
    if display:
        build_baseline()
    load = os.getloadavg()
    print(f"Renderer and busy-wait: CPU time per run, median of {REPETITIONS} repetitions "
          f"({2 * REPETITIONS} for the busy-wait).")
    print(f"Programs under Xvfb at speed 0: medians of {ROUNDS} runs of {RAIN_SECONDS:g} s each, "
          f"alternating; starts: medians of {STARTS} after one warm-up.")
    print(f"Load average at the start: {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} "
          f"on {os.cpu_count()} cores.")
    header()
    section_renderer_tick()
    if display:
        with tempfile.TemporaryDirectory(prefix="pluie-bench.") as work:
            section_program_rain(Path(work))
            section_rain_cpu(Path(work))
            section_program_starts(Path(work))
    else:
        row("programs under Xvfb", "skipped", "(needs Qt, Xvfb, xdotool)")
    section_busy_wait()


if __name__ == "__main__":
    main()
