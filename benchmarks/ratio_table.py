#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Turns the JSON output of the benchmark programs into Markdown tables of
ratios (ours / peer), and adds the driver image's sizes.

Usage: ratio_table.py RESULTS_DIR DRIVER_IMAGE

RESULTS_DIR may also hold uboot_cost.json and uboot_cost_aarch64.json from
uboot_rig/uboot_cost.sh, the driver's cost inside U-Boot for x86-64 and for
AArch64.

Each program ran with repetitions; every figure is the median. Benchmark names
are Routine/variant/case, where variant "ours" is timed against the other
variants of the same routine and case."""

import collections
import json
import os
import re
import statistics
import subprocess
import sys

NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# Ratios above these miss the target: at least as fast as the peer, and for
# the memory routines within 10% of it from 4 KiB up.
MEMORY_ROUTINES = ("CopyMemory", "ZeroMemory")
MEMORY_TARGET_FROM = 4096
# What the driver may add beyond the disk, in plain copies of the bytes:
# SaveCapsules must combine the capsules into its image once.
STAGING_TARGETS = {"SaveCapsules": 1.10, "LoadCapsules": 0.10}
# In U-Boot the driver may add one copy of the image and 5%, to either operation.
UBOOT_TARGET = 1.05
# The consumer's own file calls that each operation is set against.
UBOOT_PEERS = {"SaveCapsules": "direct-write", "LoadCapsules": "direct-read"}
# The cost probe's figures of each architecture (uboot_rig/uboot_cost.sh), side
# by side in the U-Boot tables.
UBOOT_COSTS = (("x86-64", "uboot_cost.json"), ("AArch64", "uboot_cost_aarch64.json"))


def medians(path):
    """{run name: (median real time in ns, median items per second)}"""
    with open(path) as results:
        data = json.load(results)
    # Interleaved repetitions come out in any order; the tables keep the order
    # in which the programs register their benchmarks.
    runs = sorted((run for run in data["benchmarks"] if run.get("aggregate_name") == "median"),
                  key=lambda run: (run["family_index"], run["per_family_instance_index"]))
    figures = {}
    for run in runs:
        figures[run["run_name"]] = (run["real_time"] * NANOSECONDS[run["time_unit"]],
                                    run.get("items_per_second"))
    return figures, data["context"]


def split(name):
    routine, variant, case = name.split("/", 2)
    return routine, variant, case


def size_label(text):
    size = int(text)
    for unit, scale in (("MiB", 1 << 20), ("KiB", 1 << 10)):
        if size >= scale and size % scale == 0:
            return f"{size // scale} {unit}"
    return f"{size} B"


def case_label(routine, case):
    if routine in MEMORY_ROUTINES:
        return size_label(case)
    if routine in ("ScanDecimal", "ScanHex"):
        return f"{case} digits (64 numbers)"
    return case


def target(routine, case):
    """The largest ratio that meets the target, or None where none is set."""
    if routine in MEMORY_ROUTINES:
        return 1.10 if int(case) >= MEMORY_TARGET_FROM else None
    return 1.0


def ratio_cell(ours, peer, limit):
    ratio = ours / peer
    mark = "" if limit is None else (" ok" if ratio <= limit else " **miss**")
    return f"{ratio:.2f}{mark}"


def time_cell(nanoseconds):
    if abs(nanoseconds) >= 1e9:
        return f"{nanoseconds / 1e9:.2f} s"
    if abs(nanoseconds) >= 1e6:
        return f"{nanoseconds / 1e6:.2f} ms"
    if abs(nanoseconds) >= 1e3:
        return f"{nanoseconds / 1e3:.2f} µs"
    return f"{nanoseconds:.1f} ns"


def peer_pairs(figures, ours):
    """(run, peer run) for each run of the variant ours and each run of
    another variant of the same routine and case."""
    for name in figures:
        routine, variant, case = split(name)
        if variant != ours:
            continue
        for peer_name in figures:
            peer_routine, peer_variant, peer_case = split(peer_name)
            if (peer_routine, peer_case) == (routine, case) and peer_variant != ours:
                yield name, peer_name


def support_table(host, firmware):
    lines = [
        "| Routine | Case | Peer | Peer | Ours, host build | Ratio | Ours, firmware code generation | Ratio |",
        "|---|---|---|---:|---:|---:|---:|---:|",
    ]
    for name, peer_name in peer_pairs(host, "ours"):
        routine, _, case = split(name)
        peer_variant = split(peer_name)[1]
        ours, peer = host[name][0], host[peer_name][0]
        limit = target(routine, case)
        firmware_ours = firmware[name][0]
        firmware_peer = firmware[peer_name][0]
        lines.append(f"| `{routine}` | {case_label(routine, case)} | {peer_variant} | {time_cell(peer)} | "
                     f"{time_cell(ours)} | {ratio_cell(ours, peer, limit)} | {time_cell(firmware_ours)} | "
                     f"{ratio_cell(firmware_ours, firmware_peer, limit)} |")
    return lines


def conversion_tables(figures):
    lines = ["| Path | Nodes | Time | Per node |", "|---|---:|---:|---:|"]
    growth = ["| Nodes | Time | Per node | Per node / at 10 nodes |", "|---:|---:|---:|---:|"]
    first_per_node = None
    for name, (time, items_per_second) in figures.items():
        _, variant, case = split(name)
        per_node = 1e9 / items_per_second
        if variant == "ours":
            lines.append(f"| {case} | {round(time / per_node)} | {time_cell(time)} | {time_cell(per_node)} |")
        else:
            first_per_node = first_per_node or per_node
            growth.append(f"| {int(case):,} | {time_cell(time)} | {time_cell(per_node)} | "
                          f"{per_node / first_per_node:.2f} |")
    return lines, growth


def baseline_table(figures):
    """Today's converter against the baseline commit's, the other variant of
    each workload."""
    lines = ["| Workload | Baseline commit | Baseline | Today | Ratio |", "|---|---|---:|---:|---:|"]
    for name, baseline_name in peer_pairs(figures, "today"):
        today, baseline = figures[name][0], figures[baseline_name][0]
        lines.append(f"| {split(name)[2]} | {split(baseline_name)[1]} | {time_cell(baseline)} | {time_cell(today)} | "
                     f"{ratio_cell(today, baseline, 1.0)} |")
    return lines


def staging_table(figures):
    lines = [
        "| Operation | Size | Ours | Disk alone | Driver adds (ours − disk) | Plain memcpy | Added / memcpy |",
        "|---|---:|---:|---:|---:|---:|---:|",
    ]
    for name, (ours, _) in figures.items():
        routine, variant, case = split(name)
        if variant != "ours":
            continue
        disk = figures[f"{routine}/disk/{case}"][0]
        copy = figures[f"{routine}/memcpy/{case}"][0]
        added = ours - disk
        lines.append(f"| `{routine}` | {case} MiB | {time_cell(ours)} | {time_cell(disk)} | {time_cell(added)} | "
                     f"{time_cell(copy)} | {ratio_cell(added, copy, STAGING_TARGETS[routine])} |")
    return lines


def outside_services(parts, run):
    """A step's time in one run outside the firmware's file calls, variable
    services, pool and Stall."""
    return (parts["all"][run] - parts["files"][run] - parts["variables"][run] - parts["pool"][run] -
            parts["stall"][run])


def uboot_staging_rows(architecture, steps):
    """Each operation against the consumer's own file calls in the same boot:
    the driver adds its time outside file calls less the consumer's."""
    copy = statistics.median(steps["copy"]["all"])
    for routine, peer_name in UBOOT_PEERS.items():
        ours, peer = steps[routine], steps[peer_name]
        runs = range(len(ours["all"]))
        added = [(ours["all"][run] - ours["files"][run]) - (peer["all"][run] - peer["files"][run]) for run in runs]
        services = [ours["pool"][run] + ours["variables"][run] - peer["pool"][run] - peer["variables"][run]
                    for run in runs]
        files = ours["files"]
        yield (routine, f"{architecture} | {time_cell(statistics.median(ours['all']))} | "
               f"{time_cell(statistics.median(files))} ({time_cell(min(files))} to "
               f"{time_cell(max(files))}) | {time_cell(statistics.median(peer['all']))} | "
               f"{time_cell(statistics.median(added))} | {time_cell(statistics.median(services))} | "
               f"{time_cell(copy)} | {ratio_cell(statistics.median(added), copy, UBOOT_TARGET)} |")


def uboot_staging_table(costs):
    """The architectures' rows of each operation and size beside each other."""
    lines = [
        "| Operation | Size | Architecture | Through the driver | of it in file calls (range) | "
        "Consumer's own file calls | Driver adds | of it pool and variables | One `CopyMemory` | Added / copy |",
        "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|",
    ]
    sizes = sorted({size for _, cost in costs for size in cost["sizes"]}, key=int)
    for size in sizes:
        rows = collections.defaultdict(list)
        for architecture, cost in costs:
            if size in cost["sizes"]:
                for routine, cells in uboot_staging_rows(architecture, cost["sizes"][size]):
                    rows[routine].append(cells)
        for routine in UBOOT_PEERS:
            lines += [f"| `{routine}` | {size} MiB | {cells}" for cells in rows[routine]]
    return lines


def uboot_request_cells(cost, name):
    """A request's boot time, which does not depend on the capsule's size:
    medians over every run. Returns the cells and the stalls it saw."""
    parts = collections.defaultdict(list)
    rest = []
    for steps in cost["sizes"].values():
        request = steps[name]
        for part, values in request.items():
            parts[part] += values
        rest += [outside_services(request, run) for run in range(len(request["all"]))]
    without = [total - stall for total, stall in zip(parts["all"], parts["stall"])]
    cells = (f"{time_cell(statistics.median(without))} ({time_cell(min(without))} to "
             f"{time_cell(max(without))}) | {time_cell(statistics.median(parts['files']))} | "
             f"{time_cell(statistics.median(parts['variables']))} | "
             f"{time_cell(statistics.median(parts['pool']))} | {time_cell(statistics.median(rest))} |")
    return cells, parts["stall"]


def uboot_request_table(costs):
    lines = [
        "| Request | Architecture | Boot time added, without the stall (range) | in file calls | "
        "in variable services | in pool | the rest: the driver and other firmware services |",
        "|---|---|---:|---:|---:|---:|---:|",
    ]
    stalls = collections.defaultdict(list)
    for name in ("RequestPrepareNew", "RequestLocateStored"):
        for architecture, cost in costs:
            cells, stalled = uboot_request_cells(cost, name)
            lines.append(f"| `{name}` | {architecture} | {cells}")
            stalls[architecture] += stalled
    for architecture, stalled in stalls.items():
        lines.append(f"| the one-second `Stall` of `BringUpDevices`, in either request, once a boot | "
                     f"{architecture} | {time_cell(statistics.median(stalled))} | | | | |")
    return lines


def image_table(image, instance_bytes):
    sections = subprocess.run(["llvm-readobj", "--sections", image], check=True, capture_output=True,
                              text=True).stdout
    headers = subprocess.run(["llvm-objdump", "-p", image], check=True, capture_output=True, text=True).stdout
    size_of_image = int(re.search(r"^SizeOfImage\s+([0-9a-f]+)", headers, re.M).group(1), 16)
    size_of_headers = int(re.search(r"^SizeOfHeaders\s+([0-9a-f]+)", headers, re.M).group(1), 16)
    lines = ["| Part | Bytes |", "|---|---:|",
             f"| `CapsuleFileStore.efi` file | {os.path.getsize(image):,} |",
             f"| headers | {size_of_headers:,} |"]
    for name, virtual_size in re.findall(r"Name: (\S+) .*?VirtualSize: (0x[0-9A-F]+)", sections, re.S):
        lines.append(f"| {name} (in memory) | {int(virtual_size, 16):,} |")
    lines.append(f"| image in memory (SizeOfImage, whole pages, runtime-services code) | {size_of_image:,} |")
    lines.append(f"| `CapsuleFileStoreInstance` (runtime-services data) | {instance_bytes:,} |")
    lines.append(f"| **kept at runtime** | **{size_of_image + instance_bytes:,}** |")
    return lines


def main():
    results, image = sys.argv[1], sys.argv[2]
    host, context = medians(os.path.join(results, "bench_support.json"))
    firmware, _ = medians(os.path.join(results, "bench_support_firmware_codegen.json"))
    conversion, _ = medians(os.path.join(results, "bench_devpath.json"))
    baseline, _ = medians(os.path.join(results, "bench_devpath_baseline.json"))
    staging, staging_context = medians(os.path.join(results, "bench_staging.json"))
    paths, growth = conversion_tables(conversion)
    print(f"Medians of repeated runs on {context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz. "
          f"CPUID reports {context['fast_string_flags']}; long copies and fills ran "
          f"{context['long_memory_path']}.\n")
    sections = [
        ("Support routines against the C library (ratio = ours / peer; target at most 1.00, "
         "for the memory routines at most 1.10 from 4 KiB up)", support_table(host, firmware)),
        ("Text device path conversion", paths),
        ("Conversion growth (PciRoot and Pci nodes)", growth),
        ("Conversion against the converter before the node table, side by side on a bare heap pool "
         "(ratio = today / baseline; target at most 1.00)", baseline_table(baseline)),
        ("Capsule staging on the simulator, one capsule (target: the driver adds at most one plain copy "
         "and 10% for SaveCapsules, which combines the capsules into its image, and under 10% of a copy "
         "for LoadCapsules)",
         staging_table(staging)),
        ("Driver image", image_table(image, int(staging_context["instance_bytes"]))),
    ]
    costs = []
    for architecture, file_name in UBOOT_COSTS:
        cost_path = os.path.join(results, file_name)
        if os.path.exists(cost_path):
            with open(cost_path) as figures:
                costs.append((architecture, json.load(figures)))
    if costs:
        counts = " and ".join(sorted({str(cost["runs"]) for _, cost in costs}))
        runs = f"virtual time under QEMU's -icount, medians of {counts} runs"
        sections += [
            (f"The driver in U-Boot, one capsule ({runs}; target: the driver adds at most one "
             f"`CopyMemory` of the image and 5%)", uboot_staging_table(costs)),
            (f"Boot time of the requests in U-Boot ({runs})", uboot_request_table(costs)),
        ]
    for title, lines in sections:
        print(f"#### {title}\n")
        print("\n".join(lines))
        print()

if __name__ == "__main__":
    main()
