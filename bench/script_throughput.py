#!/usr/bin/env python3
"""TV mode sets through the tool's script command, several ways alternated in one session.

Each way is a tool and its arguments (the built-in library, or --library DLL). Every round runs,
for each way in turn, a script of `init` and LINES x `set 640x480x16` under --json --no-monitor
(a TV mode set, 83,623 port accesses each) and a script of `init` alone; the time of the mode
sets is the wall time of the first less that of the second (the process's start and the
initialisation). Prints, as JSON, each way's seconds a mode set in every round, its median, the
virtual time of a mode set, and real time over host time.
  python3 bench/script_throughput.py --rounds R --lines N NAME=TOOL[,ARG...] ...
"""
import argparse
import json
import statistics
import subprocess
import tempfile
import time
from pathlib import Path


def run(command, script):
    start = time.perf_counter()
    done = subprocess.run(command + ["--json", "--no-monitor", "script", str(script)],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    took = time.perf_counter() - start
    if done.returncode != 0:
        raise SystemExit(f"{command}: exit {done.returncode}: {done.stderr.decode()[-500:]}")
    return took, done.stdout


def virtual_ns(stdout):
    total = 0
    for line in stdout.decode().splitlines():
        record = json.loads(line)
        if record.get("command", "").startswith("set"):
            total += record["cost"]["virtual_ns"]
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--lines", type=int, default=200)
    parser.add_argument("ways", nargs="+", help="NAME=TOOL[,ARG...]")
    args = parser.parse_args()
    ways = {}
    for way in args.ways:
        name, command = way.split("=", 1)
        ways[name] = command.split(",")
    with tempfile.TemporaryDirectory() as scratch:
        sets = Path(scratch) / "sets"
        sets.write_text("init\n" + "set 640x480x16\n" * args.lines)
        init = Path(scratch) / "init"
        init.write_text("init\n")
        per_set = {name: [] for name in ways}
        virtual = {}
        for _ in range(args.rounds):
            for name, command in ways.items():
                whole, stdout = run(command, sets)
                alone, _ = run(command, init)
                per_set[name].append((whole - alone) / args.lines)
                virtual[name] = virtual_ns(stdout) / args.lines
    result = {}
    for name, times in per_set.items():
        median = statistics.median(times)
        result[name] = {
            "s_per_set": times,
            "median_s_per_set": median,
            "virtual_ns_per_set": virtual[name],
            "real_time_over_host": virtual[name] * 1e-9 / median,
        }
    print(json.dumps(result, indent=1))


if __name__ == "__main__":
    main()
