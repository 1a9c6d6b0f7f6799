#!/usr/bin/env python3
"""The same game on both builds: runs the desktop's `furtif` and the browser build's wasm under
node (`node build/web/node/furtif.js`) with the same arguments and compares what they leave.

    python3 tests/web/compare_dumps.py [--set ci|full] [--jobs N] [--out DIR]
        [--desktop build/default/app/furtif] [--node build/web/node/furtif.js]
        [--dump-diff build/default/tests/furtif_dump_diff] [--only NAME ...]
        [--instead-of-node OTHER_FURTIF]

Each run happens once per build, in a fresh folder of its own (a fresh preferences store), each
build baking its own navigation meshes (FURTIF_NAVMESH_CACHE=none); the connectivity check is
answered 200 by a local server on 127.0.0.1, and refused (a closed port) for the run that needs
it to fail. Compared: every dump, with tests/tools' furtif_dump_diff (the first differing object
and field); the bot's table and JSON report; each program's exit status and standard output; the
navigation cache `furtif bake` writes.

  ci    the committed scripts (assets/scripts/, docs/images/*.json) as their documentation plays
        them, the bot on every level (keys) with its table, and the bake
  full  also the bot with the touch and the gamepad hands, and with seeds 2 and 3

A run that differs must be listed in docs/web.md's table "Known differences" (section "The same
game on both") with that exact first difference; a listed difference that no longer shows fails
too, so the table stays true. Exits 0 when everything is identical or listed, 1 otherwise, 2 when
it cannot run. The dumps stay in the output folder (default build/web/compare).

--instead-of-node compares the desktop's furtif with another native build of it (say, of the
commit before a change) on the same runs: the proof that a change leaves the desktop's dumps as
they were. Every run must then be identical; the known differences do not apply.
"""
import argparse
import concurrent.futures
import filecmp
import http.server
import os
import re
import shutil
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DOC = os.path.join(ROOT, "docs", "web.md")
KNOWN_SECTION = "### Known differences"

# Placeholders in the arguments: {ok} and {closed} are the connectivity addresses.
DT_SCRIPTS = "0.0166667"
SCRIPT_RUNS = [
    # name, arguments (relative paths are the source tree's)
    ("demo", ["--scene", "Demo", "--frames", "600", "--dt", DT_SCRIPTS, "--seed", "3",
              "--script", "assets/scripts/demo.json"]),
    ("demo-alone", ["--scene", "Demo", "--frames", "600", "--dt", DT_SCRIPTS, "--seed", "3"]),
    ("demolevel", ["--scene", "DemoLevel", "--frames", "240", "--dt", "0.02",
                   "--script", "assets/scripts/demolevel.json"]),
    ("fusillade", ["--scene", "DemoLevel", "--frames", "140", "--dt", DT_SCRIPTS,
                   "--script", "assets/scripts/fusillade.json"]),
    ("gardes", ["--scene", "assets/scenes/Gardes.json", "--frames", "614", "--dt", "0.016666668", "--seed", "3",
                "--script", "assets/scripts/gardes.json"]),
    ("entrainement", ["--scene", "assets/scenes/Entrainement.json", "--frames", "200", "--dt", DT_SCRIPTS,
                      "--seed", "3", "--script", "assets/scripts/entrainement.json"]),
    ("sortie", ["--scene", "assets/scenes/Entrainement.json", "--frames", "430", "--dt", DT_SCRIPTS, "--seed", "3",
                "--script", "assets/scripts/sortie.json", "--connectivity-url", "{closed}"]),
    ("menu_play", ["--scene", "0", "--frames", "6", "--script", "assets/scripts/menu_play.json"]),
    ("menu_shop", ["--scene", "0", "--frames", "14", "--script", "assets/scripts/menu_shop.json"]),
    ("niveau1", ["--scene", "Niveau1", "--dt", "0.0166666675", "--frames", "170",
                 "--script", "docs/images/niveau1.json"]),
    ("niveau5", ["--scene", "Niveau5", "--dt", "0.0166666675", "--frames", "250",
                 "--script", "docs/images/niveau5.json"]),
    ("niveau10", ["--scene", "Niveau10", "--dt", "0.0166666675", "--frames", "700",
                  "--script", "docs/images/niveau10.json"]),
    ("menu", ["--scene", "0", "--dt", "0.016666668", "--frames", "60", "--script", "docs/images/menu.json"]),
    ("shop", ["--scene", "0", "--dt", "0.016666668", "--frames", "60", "--script", "docs/images/shop.json"]),
    ("options", ["--scene", "0", "--dt", "0.016666668", "--frames", "60", "--script", "docs/images/options.json"]),
]
# name, hands, seed
BOT_RUNS_CI = [("bot-keys", "keys", 1)]
BOT_RUNS_FULL = BOT_RUNS_CI + [("bot-touch", "touch", 1), ("bot-pad", "pad", 1),
                               ("bot-keys-seed2", "keys", 2), ("bot-keys-seed3", "keys", 3)]


class CannotRun(Exception):
    pass


class AnswerOk(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the library's name)
        body = b"ok\n"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def closed_port():
    """A port of 127.0.0.1 that nothing listens on (bound, then let go)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Program:
    """One build's furtif: a command line to which the subcommand's arguments are appended."""

    def __init__(self, name, command):
        self.name = name
        self.command = command

    def run(self, args, folder, timeout):
        env = dict(os.environ, FURTIF_NAVMESH_CACHE="none")
        env.pop("FURTIF_ASSETS", None)
        started = time.monotonic()
        try:
            done = subprocess.run(self.command + args, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, b"", f"no end within {timeout} s".encode(), time.monotonic() - started
        return done.returncode, done.stdout, done.stderr, time.monotonic() - started


class Comparison:
    def __init__(self, name):
        self.name = name
        self.difference = None  # None: identical

    def differ(self, text):
        if self.difference is None:
            self.difference = text


def first_line_difference(first, second):
    a, b = first.decode(errors="replace").splitlines(), second.decode(errors="replace").splitlines()
    for index, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"line {index + 1}: {x.strip()!r} vs {y.strip()!r}"
    return f"{len(a)} lines vs {len(b)} lines"


class Runner:
    def __init__(self, options):
        self.options = options
        self.out = os.path.abspath(options.out)
        self.dump_diff = options.dump_diff
        second = Program("other", [options.instead_of_node]) if options.instead_of_node else \
            Program("node", ["node", options.node])
        self.programs = [Program("desktop", [options.desktop]), second]
        self.timings = {}

    def folder(self, program, name):
        path = os.path.join(self.out, program.name, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    def fill(self, args, addresses):
        filled = []
        for arg in args:
            arg = arg.format(**addresses)
            if arg.startswith(("assets/", "docs/")):
                arg = os.path.join(ROOT, arg)
            filled.append(arg)
        return filled

    def execute(self, program, name, args, timeout=600):
        folder = self.folder(program, name)
        status, out, err, seconds = program.run(args, folder, timeout)
        self.timings[(program.name, name)] = seconds
        with open(os.path.join(folder, "stdout.txt"), "wb") as f:
            f.write(out)
        with open(os.path.join(folder, "stderr.txt"), "wb") as f:
            f.write(err)
        return folder, status, out, err

    def dump_difference(self, first, second):
        done = subprocess.run([self.dump_diff, first, second], capture_output=True, text=True)
        if done.returncode == 0:
            return None
        if done.returncode == 1:
            text = done.stdout.strip()
            return text.split(" differ: ", 1)[1] if " differ: " in text else text
        raise CannotRun(f"furtif_dump_diff failed on {first} and {second}: {done.stderr.strip()}")

    def compare_outcomes(self, comparison, outcomes, failing_allowed=False):
        """`failing_allowed`: a status other than 0 is a result to compare (the bot's 3: a level
        not cleared), not a run that could not happen."""
        (_, status_a, out_a, err_a), (_, status_b, out_b, err_b) = outcomes
        if status_a != status_b:
            comparison.differ(f"exit status {status_a} vs {status_b} "
                              f"({err_a.decode(errors='replace').strip()[-200:]!r} / "
                              f"{err_b.decode(errors='replace').strip()[-200:]!r})")
        elif status_a != 0 and not (failing_allowed and status_a == 3):
            comparison.differ(f"both failed with status {status_a}: {err_a.decode(errors='replace').strip()[-300:]!r}")
        if out_a != out_b:
            comparison.differ("standard output, " + first_line_difference(out_a, out_b))

    # --- the kinds of run ----------------------------------------------------------------------

    def sim(self, name, args, addresses):
        full = ["sim"] + self.fill(args, addresses)
        if "--connectivity-url" not in full:
            full += ["--connectivity-url", addresses["ok"]]
        full += ["--prefs", "prefs.sqlite3", "--dump", "dump.json", "--quiet"]
        outcomes = [self.execute(program, name, full) for program in self.programs]
        comparison = Comparison(name)
        self.compare_outcomes(comparison, outcomes)
        dumps = [os.path.join(folder, "dump.json") for folder, *_ in outcomes]
        if all(os.path.isfile(d) for d in dumps):
            difference = self.dump_difference(*dumps)
            if difference:
                comparison.differ(difference)
        else:
            comparison.differ("a dump is missing")
        return [comparison]

    def bot(self, name, hands, seed, addresses):
        full = ["bot", "--scene", "all", "--seed", str(seed), "--hands", hands,
                "--dump", ".", "--report", "report.json", "--connectivity-url", addresses["ok"]]
        outcomes = [self.execute(program, name, full, timeout=900) for program in self.programs]
        table = Comparison(f"{name} table")
        self.compare_outcomes(table, outcomes, failing_allowed=True)
        folders = [folder for folder, *_ in outcomes]
        reports = [os.path.join(folder, "report.json") for folder in folders]
        if not all(os.path.isfile(r) for r in reports):
            table.differ("a report is missing")
        elif not filecmp.cmp(*reports, shallow=False):
            table.differ("report.json, " + first_line_difference(*(open(r, "rb").read() for r in reports)))
        results = [table]
        levels = sorted(f for f in os.listdir(folders[0]) if f.endswith(".dump.json"))
        if levels != sorted(f for f in os.listdir(folders[1]) if f.endswith(".dump.json")):
            table.differ("not the same levels dumped")
        for level in levels:
            comparison = Comparison(f"{name} {level[:-len('.dump.json')]}")
            other = os.path.join(folders[1], level)
            if not os.path.isfile(other):
                comparison.differ("no dump from node")
            else:
                difference = self.dump_difference(os.path.join(folders[0], level), other)
                if difference:
                    comparison.differ(difference)
            results.append(comparison)
        return results

    def bake(self, addresses):
        outcomes = [self.execute(program, "bake", ["bake", "--cache", "cache", "--quiet"]) for program in self.programs]
        comparison = Comparison("bake")
        self.compare_outcomes(comparison, outcomes)
        caches = [os.path.join(folder, "cache") for folder, *_ in outcomes]
        if not all(os.path.isdir(c) for c in caches):
            comparison.differ("a cache folder is missing")
            return [comparison]
        names = [sorted(os.listdir(c)) for c in caches]
        if names[0] != names[1]:
            comparison.differ(f"files {names[0]} vs {names[1]}")
        elif not names[0]:
            comparison.differ("no mesh baked")
        else:
            for file in names[0]:
                if not filecmp.cmp(os.path.join(caches[0], file), os.path.join(caches[1], file), shallow=False):
                    comparison.differ(f"{file} differs")
                    break
        return [comparison]

    def jobs(self, addresses):
        jobs = []
        wanted = set(self.options.only or [])
        bots = BOT_RUNS_FULL if self.options.set == "full" else BOT_RUNS_CI
        for name, args in SCRIPT_RUNS:
            jobs.append((name, lambda n=name, a=args: self.sim(n, a, addresses)))
        for name, hands, seed in bots:
            jobs.append((name, lambda n=name, h=hands, s=seed: self.bot(n, h, s, addresses)))
        jobs.append(("bake", lambda: self.bake(addresses)))
        if wanted:
            unknown = wanted - {name for name, _ in jobs}
            if unknown:
                raise CannotRun(f"no run named {', '.join(sorted(unknown))} in the '{self.options.set}' set")
            jobs = [(name, job) for name, job in jobs if name in wanted]
        # The longest first, so that the pool ends together.
        jobs.sort(key=lambda job: not job[0].startswith("bot"))
        return jobs

    def run(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), AnswerOk)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        addresses = {"ok": f"http://127.0.0.1:{server.server_address[1]}/status/200",
                     "closed": f"http://127.0.0.1:{closed_port()}/"}
        try:
            with concurrent.futures.ThreadPoolExecutor(max_workers=self.options.jobs) as pool:
                futures = [pool.submit(job) for _, job in self.jobs(addresses)]
                return [comparison for future in futures for comparison in future.result()]
        finally:
            server.shutdown()
            server.server_close()


def known_differences(doc=DOC):
    """docs/web.md's table of known differences: run -> the exact first difference."""
    known = {}
    try:
        lines = open(doc, encoding="utf-8").read().splitlines()
    except OSError as e:
        raise CannotRun(f"cannot read {doc}: {e}")
    inside = False
    for line in lines:
        if line.startswith("#"):
            inside = line.strip() == KNOWN_SECTION
            continue
        if not inside or not line.startswith("|"):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) < 2 or not cells[0].startswith("`"):
            continue  # the header and its rule
        match = re.fullmatch(r"`([^`]+)`", cells[0])
        difference = re.fullmatch(r"``\s?(.+?)\s?``|`([^`]+)`", cells[1])
        if not match or not difference:
            raise CannotRun(f"{doc}: a row of '{KNOWN_SECTION}' needs a run and a difference in backquotes: {line}")
        known[match.group(1)] = difference.group(1) or difference.group(2)
    return known


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--set", choices=("ci", "full"), default="ci")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 2))
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "web", "compare"))
    parser.add_argument("--desktop", default=os.path.join(ROOT, "build", "default", "app", "furtif"))
    parser.add_argument("--node", default=os.path.join(ROOT, "build", "web", "node", "furtif.js"))
    parser.add_argument("--dump-diff", default=os.path.join(ROOT, "build", "default", "tests", "furtif_dump_diff"))
    parser.add_argument("--only", nargs="+", metavar="NAME", help="only these runs (names as in the table)")
    parser.add_argument("--instead-of-node", metavar="OTHER_FURTIF",
                        help="compare with another native furtif instead of the wasm under node")
    options = parser.parse_args()
    if options.jobs < 1:
        parser.error("--jobs takes a number from 1")
    # The runs happen in folders of their own.
    for name in ("desktop", "node", "dump_diff", "instead_of_node"):
        if getattr(options, name):
            setattr(options, name, os.path.abspath(getattr(options, name)))
    try:
        second = (options.instead_of_node, "the other furtif") if options.instead_of_node else \
            (options.node, "the node build (cmake --build --preset web)")
        for path, what in ((options.desktop, "the desktop's furtif (cmake --build --preset default)"), second,
                           (options.dump_diff, "furtif_dump_diff (cmake --build --preset default)")):
            if not os.path.isfile(path):
                raise CannotRun(f"{path} is missing: {what}")
        if not shutil.which("node"):
            raise CannotRun("node is not on PATH")
        known = {} if options.instead_of_node else known_differences()
        started = time.monotonic()
        comparisons = Runner(options).run()
    except CannotRun as e:
        print(f"compare_dumps: {e}", file=sys.stderr)
        return 2

    counts = {"identical": 0, "known": 0, "new": 0}
    width = max(len(c.name) for c in comparisons)
    for c in comparisons:
        listed = known.pop(c.name, None)
        if c.difference is None and listed is None:
            state = "identical"
            counts["identical"] += 1
        elif c.difference is not None and c.difference == listed:
            state = "known difference"
            counts["known"] += 1
        elif c.difference is None:
            state = "FAILED: identical, but docs/web.md lists a difference; remove its row"
            counts["new"] += 1
        else:
            state = "FAILED: differs" + (", not as docs/web.md lists" if listed else "")
            counts["new"] += 1
        line = f"  {c.name:<{width}}  {state}"
        if c.difference is not None:
            line += f": {c.difference}"
        print(line)
    ran = {c.name for c in comparisons}
    stale = [name for name in known if options.set == "full" and not options.only and name not in ran]
    for name in stale:
        print(f"  {name:<{width}}  FAILED: listed in docs/web.md, but no such run")
        counts["new"] += 1
    print(f"compare_dumps ({options.set}): {counts['identical']} identical, {counts['known']} known differences, "
          f"{counts['new']} failed, in {time.monotonic() - started:.0f} s (dumps in {options.out})")
    return 1 if counts["new"] else 0


if __name__ == "__main__":
    sys.exit(main())
