#!/usr/bin/env python3
"""Times qortimes against `wc -l` on the same cached raw data file.

Generates a working directory with a raw data file of BLOCKS blocks of ROWS
value rows (default 9000 x 500, about 340 MB), runs each command several
times, and prints the medians, the throughput, the ratio and the peak memory
of qortimes, which is also measured on a small (3 MB) file.

Usage: bench/throughput.py [--blocks N] [--rows N] [--runs N] [--build DIR]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(build_dir):
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "--target", "qortimes"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    tools = {}
    for name in ("generate_raw", "peak_memory"):
        tools[name] = os.path.join(build_dir, name)
        subprocess.run(["c++", "-O2", "-o", tools[name], os.path.join(ROOT, "bench", name + ".cpp")], check=True)
    return os.path.join(ROOT, "build", "release", "qortimes"), tools["generate_raw"], tools["peak_memory"]


def make_workdir(generator, blocks, rows):
    work = tempfile.mkdtemp(prefix="qortimes-bench-")
    with open(os.path.join(work, "qor.inp"), "w") as f:
        f.write("QORxyzBM\n1\n")
    with open(os.path.join(work, "QORBM001.raw"), "wb") as out:
        subprocess.run([generator, str(blocks), str(rows), "1"], stdout=out, check=True)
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
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="qortimes-bench-tools-")
    work = small = None
    try:
        program, generator, meter = build(scratch)
        work = make_workdir(generator, args.blocks, args.rows)
        raw = os.path.join(work, "QORBM001.raw")
        size = os.path.getsize(raw)
        # Warm the page cache so that both commands read the same cached file.
        with open(raw, "rb") as f:
            while f.read(1 << 24):
                pass

        qor_times, wc_times = [], []
        for _ in range(args.runs):
            qor_times.append(timed([program], work))
            wc_times.append(timed(["wc", "-l", raw], work))
        large_memory = peak_memory(meter, [program], work)
        records = sum(1 for _ in open(os.path.join(work, "times001.dat"), "rb"))

        small = make_workdir(generator, 80, 500)
        small_size = os.path.getsize(os.path.join(small, "QORBM001.raw"))
        small_memory = peak_memory(meter, [program], small)

        q = statistics.median(qor_times)
        w = statistics.median(wc_times)
        mb = size / 1e6
        print(f"raw data file: {mb:.1f} MB, {args.blocks} blocks of {args.rows} rows; {records} times records")
        print(f"qortimes: median {q:.3f} s over {args.runs} runs, {mb / q:.0f} MB/s")
        print(f"wc -l:    median {w:.3f} s over {args.runs} runs, {mb / w:.0f} MB/s")
        print(f"ratio qortimes / wc -l: {q / w:.2f}")
        print(f"peak memory of qortimes: {large_memory / 1024:.2f} MiB on {mb:.0f} MB, "
              f"{small_memory / 1024:.2f} MiB on {small_size / 1e6:.1f} MB")
    finally:
        for d in (work, small, scratch):
            if d:
                shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
