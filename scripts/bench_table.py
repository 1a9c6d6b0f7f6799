#!/usr/bin/env python3
"""Reads Google Benchmark JSON reports and bench/targets.txt; prints one Markdown table:
measure, target, median, min-max, pass/fail. Exit status 1 when a row fails or its benchmark
is missing.

usage: bench_table.py TARGETS REPORT.json [REPORT.json ...]
"""
import fnmatch
import json
import re
import statistics
import sys

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
SUFFIXES = re.compile(r"(/(iterations:\d+|manual_time|real_time|repeats:\d+|min_time:[\d.]+s?))+$")


def read_reports(files):
    """benchmark name -> {program, runs: [per-repetition entries]}"""
    found = {}
    for file in files:
        with open(file, encoding="utf-8") as f:
            report = json.load(f)
        program = report.get("context", {}).get("executable", file).rsplit("/", 1)[-1]
        for entry in report.get("benchmarks", []):
            if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
                continue
            name = SUFFIXES.sub("", entry.get("run_name", entry["name"]))
            found.setdefault((program, name), []).append(entry)
    return found


def field_value(entry, field):
    """The field's value in seconds when it is a duration, else as it stands."""
    unit = UNITS[entry.get("time_unit", "ns")]
    if field == "time":
        return entry["real_time"] * unit, "s"
    if field == "cpu":
        return entry["cpu_time"] * unit, "s"
    if field == "rate":
        return 1.0 / (entry["real_time"] * unit), "fps"
    if field not in entry:
        raise KeyError(field)
    suffix = field.rsplit("_", 1)[-1]
    if suffix in UNITS:
        return entry[field] * UNITS[suffix], "s"
    return entry[field], ""


def samples(found, program, term):
    name, field = term.rsplit(":", 1)
    runs = found.get((program, name))
    if not runs:
        return None
    try:
        return [field_value(run, field) for run in runs]
    except KeyError:
        return None


def parse_target(text):
    match = re.fullmatch(r"(<=|>=)\s*([\d.]+)\s*(\w*)", text.strip())
    if not match:
        raise ValueError(f"target '{text}' is not '<= N unit' or '>= N unit'")
    op, number, unit = match.groups()
    scale = UNITS.get(unit, 1.0)
    return op, float(number) * scale, unit


def shown(value, unit):
    if unit in UNITS:
        value /= UNITS[unit]
    text = f"{value:.3g}" if abs(value) < 1000 else f"{value:.0f}"
    return f"{text} {unit}".strip()


def expand(found, program, value):
    """One (label suffix, value expression) per match of the row's wildcard."""
    first = value.split("/ ", 1)[0].strip() if " / " in value else value
    pattern = first.rsplit(":", 1)[0]
    if "*" not in pattern:
        return [("", value)]
    prefix, rest = pattern.split("*", 1)
    names = sorted(n for (p, n) in found if p == program and fnmatch.fnmatchcase(n, pattern))
    rows = []
    for name in names:
        part = name[len(prefix):len(name) - len(rest)] if rest else name[len(prefix):]
        rows.append((f" ({part})", value.replace("*", part)))
    return rows or [(" (no level built)", None)]


def evaluate(found, program, value):
    terms = [t.strip() for t in value.split(" / ")]
    series = [samples(found, program, t) for t in terms]
    if any(s is None for s in series):
        return None
    if len(series) == 1:
        values = [v for v, _ in series[0]]
        return values, series[0][0][1]
    top, bottom = ([v for v, _ in s] for s in series)
    count = min(len(top), len(bottom))
    return [top[i] / bottom[i] for i in range(count)], ""


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    found = read_reports(argv[2:])
    lines = ["| measure | target | median | min–max | result |", "|---|---|---|---|---|"]
    failed = False
    with open(argv[1], encoding="utf-8") as f:
        rows = [line for line in f if line.strip() and not line.lstrip().startswith("#")]
    for number, line in enumerate(rows, 1):
        fields = [part.strip() for part in line.split("|")]
        if len(fields) != 4:
            print(f"{argv[1]}: row {number} has {len(fields)} fields, not 4: {line.strip()}", file=sys.stderr)
            return 2
        measure, program, value, target = fields
        op, limit, unit = parse_target(target)
        for suffix, expression in expand(found, program, value):
            result = evaluate(found, program, expression) if expression else None
            if result is None:
                lines.append(f"| {measure}{suffix} | {target} | — | — | missing ({program}) |")
                failed = True
                continue
            values, kind = result
            display = unit if unit in UNITS or kind == "fps" else ""
            median = statistics.median(values)
            ok = median <= limit if op == "<=" else median >= limit
            failed |= not ok
            spread = f"{shown(min(values), display)} – {shown(max(values), display)}"
            lines.append(f"| {measure}{suffix} | {target} | {shown(median, display)} | {spread} | "
                         f"{'pass' if ok else 'FAIL'} |")
    print("\n".join(lines))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
