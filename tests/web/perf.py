#!/usr/bin/python3
"""The browser build's speed, measured, in one table (docs/performance.md, "Browser build").

    /usr/bin/python3 tests/web/perf.py [--site build/web/site] [--repetitions 5] [--frames 600]
        [--only bench|frames|load|size ...] [--reports DIR]

  bench   bench/guards_bench.cpp's GuardFrames/8, /32, /100 (median frame) and OneCone, natively
          (build/default/bench/guards_bench) and in wasm under node (build/web/node/guards_bench.js,
          and guards_bench_asyncify.js, instrumented as the page's program is), each pinned to one
          core; the ratio wasm / native (target <= 1.6)
  frames  Niveau10 played in Debian's Chromium, headless, as a phone (412 x 915 CSS pixels, pixel
          ratio 2.6 unless --pixel-ratio says otherwise, SwiftShader's WebGL 2) at a fixed frame
          time, the player standing at the start: the time of each of the game's frames 300 to
          300 + --frames (performance.now() around the animation-frame callback that runs it:
          simulation, drawing calls) and the time between frames, without and with the DevTools
          CPU throttle at 4x (Emulation.setCPUThrottlingRate; target <= 16.7 ms a frame at 4x)
  load    from the navigation to the end of the menu's first frame, from a local server, with a
          new profile (nothing cached), then on a reload (the service worker's copy); target <= 3 s
  size    each file of the site compressed with gzip -9 and with brotli (quality 11, node's zlib);
          target <= 8 MB in all

Needs the desktop build (cmake --build --preset default) and the web build (bash scripts/web.sh).
Prints the table in Markdown, as docs/performance.md carries it; exits 1 when a target is missed,
2 when something could not be measured. A documented command, not a CI step: its figures move
with the machine's load.
"""
import argparse
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts"))

from phone import PORTRAIT  # noqa: E402

GUARD_BENCHMARKS = ["GuardFrames/8", "GuardFrames/32", "GuardFrames/100", "OneCone"]
RATIO_TARGET = 1.6
FRAME_TARGET_MS = 16.7
LOAD_TARGET_S = 3.0
SIZE_TARGET_MB = 8.0

# Installed in the page before its own scripts: times every animation-frame callback (emscripten
# runs one game frame in each), counts them from the first frame of the first scene on, keeps
# those of the window [from, to), and notes when that first frame ended.
FRAME_CLOCK = r"""
(() => {
  const clock = window.furtifClock = { frames: [], from: Infinity, to: Infinity, count: 0, firstFrameEnd: null };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((stamp) => {
    const start = performance.now();
    try {
      callback(stamp);
    } finally {
      const end = performance.now();
      if (clock.firstFrameEnd === null && window.furtif && window.furtif.ready) clock.firstFrameEnd = end;
      if (clock.firstFrameEnd !== null) {
        if (clock.count >= clock.from && clock.count < clock.to) clock.frames.push([start, end - start]);
        clock.count += 1;
      }
    }
  });
})();
"""
# The frames measured: game frames 300 to 900 of Niveau10 at a fixed frame time, so that every
# run (throttled or not, either build) times the same states of the level.
FIRST_MEASURED_FRAME = 300


class CannotMeasure(Exception):
    pass


class Row:
    def __init__(self, measure, target, value, passed, note=""):
        self.measure, self.target, self.value, self.passed, self.note = measure, target, value, passed, note


def quiet_core():
    """The core that has served the fewest device interrupts (as scripts/bench.sh picks it)."""
    try:
        with open("/proc/interrupts") as f:
            lines = f.read().splitlines()
        cores = len(lines[0].split())
        served = [0] * cores
        for line in lines[1:]:
            fields = line.split()
            if fields and fields[0].rstrip(":").isdigit():
                for c in range(cores):
                    if c + 1 < len(fields) and fields[c + 1].isdigit():
                        served[c] += int(fields[c + 1])
        return min(range(cores - 1, -1, -1), key=lambda c: served[c])
    except (OSError, IndexError):
        return (os.cpu_count() or 1) - 1


# --- (a) the guards' benchmark --------------------------------------------------------------------

def run_guards_bench(command, repetitions, report):
    pattern = "^(GuardFrames/(8|32|100)/iterations:1200|OneCone)$"
    args = command + [f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
                      "--benchmark_report_aggregates_only=true", f"--benchmark_out={report}",
                      "--benchmark_out_format=json"]
    if shutil.which("taskset"):
        args = ["taskset", "-c", str(quiet_core())] + args
    done = subprocess.run(args, cwd=ROOT, capture_output=True, text=True, timeout=1800)
    if done.returncode != 0 or not os.path.isfile(report):
        raise CannotMeasure(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.strip()[-300:]}")
    with open(report) as f:
        entries = json.load(f)["benchmarks"]
    figures = {}
    for entry in entries:
        if entry.get("aggregate_name") != "median":
            continue
        name = entry["run_name"].split("/iterations:")[0]
        if name == "OneCone":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[entry["time_unit"]]
            figures[name] = entry["real_time"] * scale  # microseconds
        else:
            figures[name] = entry["median_ms"]  # the median frame, milliseconds
    missing = [b for b in GUARD_BENCHMARKS if b not in figures]
    if missing:
        raise CannotMeasure(f"{' '.join(command)} reported no {', '.join(missing)}")
    return figures


def bench_rows(options, reports):
    native = os.path.join(ROOT, "build", "default", "bench", "guards_bench")
    wasm = os.path.join(ROOT, "build", "web", "node", "guards_bench.js")
    wasm_async = os.path.join(ROOT, "build", "web", "node", "guards_bench_asyncify.js")
    for path in (native, wasm, wasm_async):
        if not os.path.isfile(path):
            raise CannotMeasure(f"{path} is missing (cmake --build --preset default; bash scripts/web.sh)")
    results = {}
    for label, command in (("native", [native]), ("wasm", ["node", wasm]), ("wasm, Asyncify", ["node", wasm_async])):
        print(f"perf: guards_bench, {label} ({options.repetitions} repetitions)", file=sys.stderr)
        results[label] = run_guards_bench(command, options.repetitions, os.path.join(reports, f"guards-{label[:4]}-{len(results)}.json"))
    rows = []
    for name in GUARD_BENCHMARKS:
        unit = "us" if name == "OneCone" else "ms"
        n, w, a = results["native"][name], results["wasm"][name], results["wasm, Asyncify"][name]
        measure = "One cone" if name == "OneCone" else f"{name.split('/')[1]} guards, median frame"
        value = (f"native {n:.3g} {unit}; wasm {w:.3g} {unit} (**{w / n:.2f}**); "
                 f"wasm with the page's Asyncify {a:.3g} {unit} (**{a / n:.2f}**)")
        rows.append(Row(f"{measure}, wasm ÷ native", f"<= {RATIO_TARGET}", value,
                        max(w / n, a / n) <= RATIO_TARGET))
    return rows


# --- (b), (c): the page in Chromium ----------------------------------------------------------------

def frame_stats(frames):
    works = sorted(work for _, work in frames)
    starts = [start for start, _ in frames]
    gaps = sorted(b - a for a, b in zip(starts, starts[1:]))

    def at(values, q):
        return values[min(len(values) - 1, int(q * len(values)))]
    return {"work_median": statistics.median(works), "work_p95": at(works, 0.95),
            "gap_median": statistics.median(gaps), "gap_p95": at(gaps, 0.95), "count": len(frames)}


class Page:
    def __init__(self, site, pixel_ratio, chromium=None):
        import web_serve
        from devtools import Browser
        self.server = web_serve.start(site)
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.browser = Browser(chromium)
        self.page = self.browser.page
        for domain in ("Runtime.enable", "Page.enable"):
            self.page.call(domain)
        self.page.call("Page.addScriptToEvaluateOnNewDocument", source=FRAME_CLOCK)
        self.page.call("Emulation.setDeviceMetricsOverride", **dict(PORTRAIT, deviceScaleFactor=pixel_ratio))
        self.page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def close(self):
        self.browser.close()
        self.server.shutdown()
        self.server.server_close()

    def wait(self, what, expression, seconds):
        from devtools import DevToolsError
        deadline = time.monotonic() + seconds
        while True:
            self.page.pump(0)
            try:
                value = self.page.evaluate(expression)
                if value:
                    return value
            except DevToolsError as e:
                if "context" not in str(e).lower():
                    raise
            if time.monotonic() > deadline:
                raise CannotMeasure(f"{what}: not within {seconds:.0f} s")
            time.sleep(0.05)

    def open(self, query="", reload=False):
        if reload:
            self.page.evaluate("window.furtifOldPage = true")
            self.page.call("Page.reload", ignoreCache=False)
        else:
            self.page.call("Page.navigate", url=self.origin + "/index.html" + query)
        return self.wait("the first frame of the first scene",
                         "!window.furtifOldPage && window.furtifClock && window.furtifClock.firstFrameEnd", 180)

    def dismiss_start_screen(self):
        self.wait("the start screen", "!document.getElementById('depart').hidden", 30)
        w, h = self.page.evaluate("[innerWidth, innerHeight]")
        self.page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": w / 2, "y": h * 0.6, "id": 7}])
        self.page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        self.wait("the start screen gone", "document.getElementById('depart').hidden", 10)

    def record(self, first, frames):
        """The times of the game's frames first to first + frames (counted from the first one)."""
        if self.page.evaluate("furtifClock.count") >= first:
            raise CannotMeasure(f"the page was past frame {first} before the measure could start")
        self.page.evaluate(f"furtifClock.frames = []; furtifClock.from = {first}; furtifClock.to = {first + frames}")
        self.wait(f"frames {first} to {first + frames}", f"furtifClock.count >= {first + frames}", 60 + frames * 0.2)
        return self.page.evaluate("furtifClock.frames")


def level_frames(options, rate):
    """Niveau10's frames FIRST_MEASURED_FRAME on, in a page of its own, under a CPU throttle of `rate`."""
    page = Page(options.site, options.pixel_ratio)
    try:
        page.open("?scene=Niveau10&seed=1&dt=0.0166667")
        page.page.call("Emulation.setCPUThrottlingRate", rate=rate)
        page.dismiss_start_screen()
        stats = frame_stats(page.record(FIRST_MEASURED_FRAME, options.frames))
        stats["seen"] = page.page.evaluate(
            "(() => { const w = JSON.parse(window.furtif.dump()); return [w.scene.name, w.frames]; })()")
        return stats
    finally:
        page.close()


def frames_rows(options):
    rows = []
    for rate, label, target in ((1, "", None), (4, ", CPU throttled 4×", FRAME_TARGET_MS)):
        print(f"perf: Niveau10 in Chromium, CPU throttle {rate}x", file=sys.stderr)
        stats = level_frames(options, rate)
        value = (f"frame {stats['work_median']:.1f} ms (p95 {stats['work_p95']:.1f}); "
                 f"between frames {stats['gap_median']:.1f} ms (p95 {stats['gap_p95']:.1f})")
        rows.append(Row(f"Niveau10 in Chromium{label}", f"<= {target} ms" if target else "—", value,
                        stats["work_median"] <= target if target else None,
                        note=f"game frames {FIRST_MEASURED_FRAME} to {FIRST_MEASURED_FRAME + options.frames}; "
                             f"then {stats['seen'][0]} at frame {stats['seen'][1]}"))
    return rows


def load_rows(options):
    print("perf: the menu's first frame in Chromium", file=sys.stderr)
    page = Page(options.site, options.pixel_ratio)
    try:
        cold = page.open("") / 1000.0
        page.dismiss_start_screen()
        time.sleep(2)  # the service worker stores the site
        warm = page.open(reload=True) / 1000.0
    finally:
        page.close()
    return [Row("Page load to the menu's first frame, new profile", f"<= {LOAD_TARGET_S} s", f"{cold:.2f} s",
                cold <= LOAD_TARGET_S),
            Row("... on a reload (the service worker's copy)", "—", f"{warm:.2f} s", None)]


# --- (d) the site's size ---------------------------------------------------------------------------

def brotli_sizes(files):
    """Brotli at quality 11 of each file, by node's zlib (no Python package needed)."""
    script = ("const z = require('zlib'), fs = require('fs');"
              "const q = {params: {[z.constants.BROTLI_PARAM_QUALITY]: 11,"
              " [z.constants.BROTLI_PARAM_LGWIN]: 24}};"
              "console.log(JSON.stringify(process.argv.slice(1).map(f => z.brotliCompressSync(fs.readFileSync(f), q).length)));")
    done = subprocess.run(["node", "-e", script] + files, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        return None
    return json.loads(done.stdout)


def size_rows(options):
    files = []
    for folder, _, names in os.walk(options.site):
        files += [os.path.join(folder, n) for n in sorted(names)]
    if not files:
        raise CannotMeasure(f"{options.site} holds no file")
    raw = [os.path.getsize(f) for f in files]
    gz = [len(gzip.compress(open(f, "rb").read(), compresslevel=9)) for f in files]
    br = brotli_sizes(files)
    mb = 1e6
    largest = sorted(range(len(files)), key=lambda i: -raw[i])[:3]
    detail = "; ".join(f"{os.path.relpath(files[i], options.site)} {raw[i] / mb:.2f} → {gz[i] / mb:.2f} gz"
                       + (f" / {br[i] / mb:.2f} br" if br else "") for i in largest)
    best = sum(br) if br else sum(gz)
    value = f"{sum(raw) / mb:.2f} MB as built; gzip -9 {sum(gz) / mb:.2f} MB" + \
            (f"; brotli {sum(br) / mb:.2f} MB" if br else "; no brotli") + f" ({len(files)} files: {detail})"
    return [Row("The site's download, compressed", f"<= {SIZE_TARGET_MB:g} MB", value, best / mb <= SIZE_TARGET_MB)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--frames", type=int, default=600)
    parser.add_argument("--pixel-ratio", type=float, default=PORTRAIT["deviceScaleFactor"],
                        help="the phone's device pixel ratio (default 2.6: a 1071 x 2379 canvas)")
    parser.add_argument("--only", nargs="+", choices=("bench", "frames", "load", "size"))
    parser.add_argument("--reports", help="folder for the benchmarks' JSON (default: a temporary one)")
    options = parser.parse_args()
    if options.repetitions < 1 or options.frames < 10 or not 0.5 <= options.pixel_ratio <= 4:
        parser.error("--repetitions from 1, --frames from 10, --pixel-ratio from 0.5 to 4")
    parts = options.only or ["bench", "frames", "load", "size"]
    reports = options.reports or tempfile.mkdtemp(prefix="furtif-perf-")
    os.makedirs(reports, exist_ok=True)
    rows = []
    try:
        if ("frames" in parts or "load" in parts or "size" in parts) and \
                not os.path.isfile(os.path.join(options.site, "furtif.wasm")):
            raise CannotMeasure(f"{options.site} has no furtif.wasm: bash scripts/web.sh")
        if "bench" in parts:
            rows += bench_rows(options, reports)
        if "frames" in parts:
            rows += frames_rows(options)
        if "load" in parts:
            rows += load_rows(options)
        if "size" in parts:
            rows += size_rows(options)
    except CannotMeasure as e:
        print(f"perf: {e}", file=sys.stderr)
        return 2
    print("| measure | target | measured | |")
    print("|---|---|---|---|")
    for row in rows:
        verdict = "" if row.passed is None else ("pass" if row.passed else "**FAIL**")
        note = f" ({row.note})" if row.note else ""
        print(f"| {row.measure} | {row.target} | {row.value}{note} | {verdict} |")
    print(f"perf: benchmark reports in {reports}", file=sys.stderr)
    return 1 if any(row.passed is False for row in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
