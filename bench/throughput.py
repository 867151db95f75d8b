#!/usr/bin/env python3
"""Times qortimes against `wc -l` on the same cached raw data file.

Generates a working directory with a raw data file of BLOCKS blocks of ROWS
value rows (default 9000 x 500, about 340 MB in the E layout), runs each
command several times, and prints the medians, the throughput, the ratio and
the peak memory of qortimes, which is also measured on a small (3 MB) file.

--layout chooses the value rows (E: five %14.6E fields; F: five %12.3f
fields; comma: comma-separated %.7g texts of varying width; tabs: %.6e texts
separated by tabs, a row's five values over two lines, three then two).
--program times another build of qortimes (by default the release build is
made and timed);
--wrapper runs it under a command, such as wine for the Windows build: a wine
server is then kept running across the runs (wineserver -p) and one untimed
run comes first, so that wine's own start-up is not counted in every run.
--against times a second build in the same runs, each of its runs right
after one of the first, and prints its median and the ratio of the two: on a
machine whose speed drifts, the steadier way to compare two builds.

Usage: bench/throughput.py [--blocks N] [--rows N] [--runs N] [--layout E|F|comma|tabs]
                           [--program PATH] [--wrapper COMMAND] [--against PATH]
"""
import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(build_dir, program):
    if program is None:
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release", "--target", "qortimes"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
        program = os.path.join(ROOT, "build", "release", "qortimes")
    tools = {}
    for name in ("generate_raw", "peak_memory"):
        tools[name] = os.path.join(build_dir, name)
        subprocess.run(["c++", "-O2", "-o", tools[name], os.path.join(ROOT, "bench", name + ".cpp")], check=True)
    return os.path.abspath(program), tools["generate_raw"], tools["peak_memory"]


def make_workdir(generator, blocks, rows, layout):
    work = tempfile.mkdtemp(prefix="qortimes-bench-")
    with open(os.path.join(work, "qor.inp"), "w") as f:
        f.write("QORxyzBM\n1\n")
    with open(os.path.join(work, "QORBM001.raw"), "wb") as out:
        subprocess.run([generator, str(blocks), str(rows), "1", layout], stdout=out, check=True)
    return work


def timed(command, cwd):
    """Wall time of one run."""
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        raise SystemExit(f"{command} ended with status {result.returncode}: {result.stderr.decode()}")
    return elapsed


def peak_memory(meter, command, cwd):
    """Peak resident set of one run, in KiB, measured by a small parent."""
    result = subprocess.run([meter] + command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(result.stderr.decode().strip().split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--blocks", type=int, default=9000)
    parser.add_argument("--rows", type=int, default=500)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--layout", choices=("E", "F", "comma", "tabs"), default="E")
    parser.add_argument("--program", help="the qortimes program to time (default: the release build, made first)")
    parser.add_argument("--wrapper", help="a command that runs the program, such as wine")
    parser.add_argument("--against", help="a second qortimes program, timed in the same runs")
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="qortimes-bench-tools-")
    work = small = None
    wineserver = None
    try:
        program, generator, meter = build(scratch, args.program)
        wrapper = shlex.split(args.wrapper) if args.wrapper else []
        command = wrapper + [program]
        if wrapper and os.path.basename(wrapper[0]).startswith("wine"):
            # One persistent wine server for all runs, and wine's own
            # processes started before the first timed run.
            wineserver = subprocess.Popen(["wineserver", "-f", "-p"], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
            subprocess.run(["wineboot"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        work = make_workdir(generator, args.blocks, args.rows, args.layout)
        raw = os.path.join(work, "QORBM001.raw")
        size = os.path.getsize(raw)
        # Warm the page cache so that both commands read the same cached file.
        with open(raw, "rb") as f:
            while f.read(1 << 24):
                pass

        other = wrapper + [os.path.abspath(args.against)] if args.against else None
        if wrapper:
            timed(command, work)  # untimed: the wrapper's own first start
        qor_times, wc_times, other_times = [], [], []
        for _ in range(args.runs):
            qor_times.append(timed(command, work))
            if other:
                other_times.append(timed(other, work))
            wc_times.append(timed(["wc", "-l", raw], work))
        records = sum(1 for _ in open(os.path.join(work, "times001.dat"), "rb"))
        if not wrapper:
            large_memory = peak_memory(meter, command, work)
            small = make_workdir(generator, 80, 500, args.layout)
            small_size = os.path.getsize(os.path.join(small, "QORBM001.raw"))
            small_memory = peak_memory(meter, command, small)

        q = statistics.median(qor_times)
        w = statistics.median(wc_times)
        mb = size / 1e6
        print(f"raw data file: {mb:.1f} MB, {args.blocks} blocks of {args.rows} rows, layout {args.layout}; "
              f"{records} times records")
        print(f"qortimes: median {q:.3f} s over {args.runs} runs, {mb / q:.0f} MB/s"
              + (f" (run by {args.wrapper})" if wrapper else ""))
        print(f"wc -l:    median {w:.3f} s over {args.runs} runs, {mb / w:.0f} MB/s")
        print(f"ratio qortimes / wc -l: {q / w:.2f}")
        if other:
            o = statistics.median(other_times)
            print(f"against {args.against}: median {o:.3f} s, {mb / o:.0f} MB/s; "
                  f"ratio qortimes / it: {q / o:.3f}")
        if not wrapper:
            print(f"peak memory of qortimes: {large_memory / 1024:.2f} MiB on {mb:.0f} MB, "
                  f"{small_memory / 1024:.2f} MiB on {small_size / 1e6:.1f} MB")
    finally:
        if wineserver is not None:
            subprocess.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wineserver.wait()
        for d in (work, small, scratch):
            if d:
                shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
