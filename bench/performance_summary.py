#!/usr/bin/env python3
"""The targets' figures of a scripts/performance-run, from the JSON it left in DIR.

Each figure is a median over repetitions; each ratio is taken within the run. With --table,
the markdown table of every benchmark of the full run and of the 32-bit build instead.
  python3 bench/performance_summary.py [--table] DIR
"""
import json
import sys
from pathlib import Path


def medians(path):
    """Benchmark name -> its median aggregate (the run's only entry if it has no aggregates)."""
    entries = json.loads(Path(path).read_text())["benchmarks"]
    found = {}
    for e in entries:
        if e.get("aggregate_name") == "median":
            found[e["run_name"]] = e
    for e in entries:
        found.setdefault(e["run_name"], e)
    return found


def ns(entry):
    unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
    return entry["cpu_time"] * unit


def gtf_worst(run):
    rows = [e for name, e in run.items() if name.startswith("GtfAgainstLibxcvt/")]
    worst = max(rows, key=lambda e: e["ratio"])
    return worst["ratio"], worst.get("label", "")


def table(path):
    """Every benchmark of one run: median and fastest of its repetitions, counters."""
    entries = json.loads(Path(path).read_text())["benchmarks"]
    skip = {"name", "run_name", "run_type", "family_index", "per_family_instance_index",
            "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time",
            "time_unit", "aggregate_name", "aggregate_unit", "label", "items_per_second",
            "error_occurred", "error_message"}
    med = medians(path)
    fastest = {}
    for e in entries:
        if e.get("run_type") == "iteration" and not e.get("error_occurred"):
            name = e["run_name"]
            fastest[name] = min(fastest.get(name, float("inf")), ns(e))
    print("| Benchmark | Case | CPU time, median | fastest | Counters (median) |")
    print("|---|---|---|---|---|")
    for name, e in med.items():
        if e.get("error_occurred"):
            continue
        counters = ", ".join(f"{k}={v:.4g}" for k, v in e.items() if k not in skip)
        print(f"| {name} | {e.get('label', '')} | {ns(e):,.1f} ns | "
              f"{fastest.get(name, ns(e)):,.1f} ns | {counters} |")


def main():
    args = sys.argv[1:]
    if args[:1] == ["--table"] and len(args) == 2:
        for run in ("full", "i386"):
            table(Path(args[1]) / f"{run}.json")
            print()
        return
    if len(args) != 1:
        sys.exit("usage: bench/performance_summary.py [--table] DIR")
    out = Path(args[0])
    print((out / "start.txt").read_text().strip())
    print((out / "end.txt").read_text().strip())
    full = medians(out / "full.json")
    rounds = [(medians(out / f"old-{r}.json"), medians(out / f"new-{r}.json")) for r in (1, 2)]
    rounds32 = [(medians(out / f"old-i386-{r}.json"), medians(out / f"new-i386-{r}.json"))
                for r in (1, 2)]
    i386 = medians(out / "i386.json")
    trap = medians(out / "trap.json")
    script = json.loads((out / "script.json").read_text())

    def verdict(met):
        return "met" if met else "MISSED"

    def per_access(entry):
        return entry["host_s_per_access"] * 1e9

    tv = full["SetMode/1"]
    tv_ns = per_access(tv)
    print(f"TV SetMode (x64): {tv_ns:.2f} ns an access, {tv['virtual_per_host']:.0f}x "
          f"(held <= 3 ns: {verdict(tv_ns <= 3)}); new/old "
          + ", ".join(f"{ns(n['SetMode/1']) / ns(o['SetMode/1']):.2f}" for o, n in rounds)
          + f"; over its replay floor {ns(tv) / ns(full['ReplayFloor/1']):.2f}")

    dll, builtin, floor = i386["SetModeThroughDll/1"], i386["SetMode/1"], i386["ReplayFloor/1"]
    ratio = ns(dll) / ns(builtin)
    over_floor = ns(builtin) / ns(floor)
    print(f"i386, TV SetMode: the DLL {per_access(dll):.2f} ns an access "
          f"({dll['virtual_per_host']:.0f}x), the built-in library {per_access(builtin):.2f} ns "
          f"({builtin['virtual_per_host']:.0f}x), the replay floor {per_access(floor):.2f} ns; "
          f"the trap alone {trap['SetModeThroughDll/1']['host_s_per_access'] * 1e6:.2f} us")
    print(f"  DLL/built-in {ratio:.2f} (target <= 1.25: {verdict(ratio <= 1.25)}); in the rounds "
          "new (old) " + ", ".join(
              f"{ns(n['SetModeThroughDll/1']) / ns(n['SetMode/1']):.2f} "
              f"({ns(o['SetModeThroughDll/1']) / ns(o['SetMode/1']):.2f})" for o, n in rounds32))
    print(f"  built-in/floor {over_floor:.2f} (target <= 1.4: {verdict(over_floor <= 1.4)}); in "
          "the rounds new (old, over the same floor) " + ", ".join(
              f"{ns(n['SetMode/1']) / ns(n['ReplayFloor/1']):.2f} "
              f"({ns(o['SetMode/1']) / ns(n['ReplayFloor/1']):.2f})" for o, n in rounds32))
    print(f"  new/old, built-in " + ", ".join(
        f"{ns(n['SetMode/1']) / ns(o['SetMode/1']):.2f}" for o, n in rounds32) + "; DLL " +
          ", ".join(f"{ns(n['SetModeThroughDll/1']) / ns(o['SetModeThroughDll/1']):.2f}"
                    for o, n in rounds32))

    def script_ratio(a, b):
        return script[a]["median_s_per_set"] / script[b]["median_s_per_set"]

    print("Through script, TV mode sets, medians: " + ", ".join(
        f"{name} {way['median_s_per_set'] * 1e6:.0f} us a set ({way['real_time_over_host']:.0f}x)"
        for name, way in script.items()))
    through = script_ratio("dll-new", "builtin-new")
    print(f"  DLL/built-in (i386) {through:.2f} (target <= 1.25: {verdict(through <= 1.25)}), "
          f"old {script_ratio('dll-old', 'builtin-old'):.2f}; x64 "
          f"{script['x64-new']['real_time_over_host']:.0f}x (held >= 200x: "
          f"{verdict(script['x64-new']['real_time_over_host'] >= 200)}), old "
          f"{script['x64-old']['real_time_over_host']:.0f}x")

    traced = ns(full["TracedCrtcIndexWrite"]) - ns(full["CrtcIndexWrite"])
    print(f"Traced access: {traced:.1f} ns more than untraced (held <= 40 ns: "
          f"{verdict(traced <= 40)}); in the rounds new (old) " + ", ".join(
              f"{ns(n['TracedCrtcIndexWrite']) - ns(n['CrtcIndexWrite']):.1f} "
              f"({ns(o['TracedCrtcIndexWrite']) - ns(o['CrtcIndexWrite']):.1f})"
              for o, n in rounds))

    worst, label = gtf_worst(full)
    print(f"GTF/libxcvt worst {worst:.2f} ({label}) (target <= 1.25: {verdict(worst <= 1.25)}); "
          f"grid median {full['GtfGridAgainstLibxcvt']['median_ratio']:.2f}, worst "
          f"{full['GtfGridAgainstLibxcvt']['worst_ratio']:.2f}; in the rounds new (old) "
          + ", ".join(f"{gtf_worst(n)[0]:.2f} ({gtf_worst(o)[0]:.2f})" for o, n in rounds))
    for name in sorted((n for n in full if n.startswith("GtfAgainstLibxcvt/")),
                       key=lambda n: int(n.split("/")[1])):
        e = full[name]
        print(f"  {e.get('label', name)}: {e['gtf_ns']:.1f} ns, libxcvt {e['libxcvt_ns']:.1f} ns, "
              f"{e['ratio']:.2f}")

    enum = ns(full["EnumerateModes"])
    print(f"EnumerateModes: {enum:.0f} ns (held < 1.5 us: {verdict(enum < 1500)}); new/old "
          + ", ".join(f"{ns(n['EnumerateModes']) / ns(o['EnumerateModes']):.2f}" for o, n in rounds))
    print(f"DependentAdds clock {full['DependentAdds']['clock'] / 1e9:.2f} GHz")


if __name__ == "__main__":
    main()
