#!/usr/bin/env python3
"""Counts the instructions qortimes executes per value row, under callgrind.

A steady figure where wall times drift: the count does not depend on the
machine's load. For each layout (E, F, comma and tabs, as bench/throughput.py
generates them) it makes a working directory with a raw data file of BLOCKS
blocks of ROWS value rows (default 90 x 500: 45,000 rows), runs the program
there under `valgrind --tool=callgrind`, and prints the instructions of the
whole run divided by the number of value rows (the few header rows, the
control file and the start-up are counted in, and weigh little).

--against counts a second build on the same files and prints the ratio.
--by-file adds, for each layout, the instructions per row of each source file
(their own, without the calls they make), as callgrind_annotate gives them:
a build with debug information is needed for that, e.g. the release preset
configured again with -DCMAKE_CXX_FLAGS=-g in a directory of its own.

Usage: bench/instructions.py [--blocks N] [--rows N] [--layout L ...]
                             [--program PATH] [--against PATH] [--by-file]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The same program build and the same working directories as the wall-time
# benchmark.
from throughput import build, make_workdir

LAYOUTS = ("E", "F", "comma", "tabs")


def callgrind(program, work, output):
    """The instructions of one run; its profile is left in output."""
    result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={output}", program],
                            cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{program} ended with status {result.returncode} under callgrind:\n{result.stderr}")
    found = re.search(r"Collected : (\d+)", result.stderr)
    if not found:
        raise SystemExit(f"no instruction count from callgrind:\n{result.stderr}")
    return int(found.group(1))


def by_file(output, rows):
    """Each source file's own instructions per row, largest first."""
    text = subprocess.run(["callgrind_annotate", "--auto=no", "--show-percs=no", "--threshold=100", output],
                          check=True, stdout=subprocess.PIPE, text=True).stdout
    per_file = {}
    for line in text.splitlines():
        # "  1,234  file:function [object]" (self cost), one line a function.
        found = re.match(r"\s*([\d,]+)\s+([^\s:][^:]*):", line)
        if found and "PROGRAM TOTALS" not in line:
            name = found.group(2)
            per_file[name] = per_file.get(name, 0) + int(found.group(1).replace(",", ""))
    return sorted(((count / rows, name) for name, count in per_file.items()), reverse=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--blocks", type=int, default=90)
    parser.add_argument("--rows", type=int, default=500)
    parser.add_argument("--layout", choices=LAYOUTS, action="append")
    parser.add_argument("--program", help="the qortimes program (default: the release build, made first)")
    parser.add_argument("--against", help="a second qortimes program, counted on the same files")
    parser.add_argument("--by-file", action="store_true", help="each source file's own instructions per row")
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        raise SystemExit("valgrind is needed: tools/install-packages bench")

    scratch = tempfile.mkdtemp(prefix="qortimes-instructions-")
    works = []
    try:
        program, generator, _ = build(scratch, args.program)
        rows = args.blocks * args.rows
        print(f"instructions per value row, {args.blocks} blocks of {args.rows} rows")
        for layout in args.layout or LAYOUTS:
            work = make_workdir(generator, args.blocks, args.rows, layout)
            works.append(work)
            output = os.path.join(scratch, f"{layout}.callgrind")
            count = callgrind(program, work, output) / rows
            line = f"{layout:6} {count:8.1f}"
            if args.against:
                other = callgrind(os.path.abspath(args.against), work, output + ".against") / rows
                line += f"   against: {other:8.1f}   ratio {count / other:.3f}"
            print(line)
            if args.by_file:
                for per_row, name in by_file(output, rows):
                    if per_row >= 1:
                        print(f"         {per_row:8.1f}  {name}")
    finally:
        for d in works + [scratch]:
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
