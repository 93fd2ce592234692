#!/usr/bin/env python3
"""Runs a benchmark program at several company scales, the scales taking turns
(1, 2, 4, 1, 2, 4, ...) so that a busy moment of the machine falls on all of
them alike, and prints for every benchmark the median real time at each scale
and its growth per doubling, then each named ratio's median at each scale.

  bench/growth.py build-rel/bench/bench_datafile --scales 1 2 4 --rounds 5 \
      --ratio BM_Save=BM_WriteWithCRC --filter 'BM_Save|BM_WriteWithCRC'
"""
import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile


def run_once(program, scale, bench_filter):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        env = dict(os.environ, QM_BENCH_SCALE=str(scale))
        command = [program, "--benchmark_out=" + out.name, "--benchmark_out_format=json"]
        if bench_filter:
            command.append("--benchmark_filter=" + bench_filter)
        subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)
        report = json.load(open(out.name))
    times = {}
    for b in report["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        # The library's settings ("iterations:3") are left off; the parts
        # before them name the benchmark ("BM_Build/Ledger", "BM_Post/4").
        name = "/".join(part for part in b["name"].split("/") if ":" not in part)
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
        times[name] = b["real_time"] * unit
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--scales", type=int, nargs="+", default=[1, 2, 4])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--filter", default="")
    parser.add_argument("--ratio", action="append", default=[], help="BENCHMARK=BASELINE")
    args = parser.parse_args()

    seen = {s: [] for s in args.scales}
    for r in range(args.rounds):
        for s in args.scales:
            seen[s].append(run_once(args.program, s, args.filter))
            print(f"round {r + 1} scale {s} done", file=sys.stderr, flush=True)

    names = sorted({n for runs in seen.values() for run in runs for n in run})
    print(f"Medians of {args.rounds} rounds, ms; growth per doubling of the company")
    for name in names:
        medians = {}
        for s in args.scales:
            values = [run[name] for run in seen[s] if name in run]
            if values:
                medians[s] = statistics.median(values)
        cells = "  ".join(f"{s}x {medians[s] * 1e3:9.1f}" for s in args.scales if s in medians)
        growth = []
        for a, b in zip(args.scales, args.scales[1:]):
            if a in medians and b in medians and medians[a] > 0:
                growth.append((medians[b] / medians[a]) ** (1 / math.log2(b / a)))
        growth_text = " ".join(f"{g:.2f}" for g in growth)
        print(f"  {name:36s} {cells}   per doubling {growth_text}")
    for pair in args.ratio:
        name, baseline = pair.split("=")
        cells = []
        for s in args.scales:
            ratios = [run[name] / run[baseline] for run in seen[s] if name in run and baseline in run and run[baseline] > 0]
            if ratios:
                cells.append(f"{s}x {statistics.median(ratios):5.2f}")
        print(f"  {name} / {baseline}: " + "  ".join(cells))


if __name__ == "__main__":
    main()
