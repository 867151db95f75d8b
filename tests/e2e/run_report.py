#!/usr/bin/env python3
"""The run report on the real program, beyond the end-to-end cases (which
compare each case's report line): the ends that need a signal or a FIFO,
the debugging switches, a working directory of any bytes, many runs sharing
one report, and report files that cannot be written.

Usage: run_report.py --program PATH [--wrapper "CMD ARGS" --path-style windows]

Under wine (--path-style windows) only the parts without POSIX signals and
FIFOs run. Exits 0 when every check passed, 1 otherwise.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
UNPRIVILEGED = 65534
# The sanitizer build leaves processor exception signals to the program.
SANITIZER = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:use_sigaltstack=0"

CONTROL = b"ABCxyzDE\n5\n"
RAW_NAME = "ABCDE005.raw"
LEAD = b"QOR raw data, set 5\n"
TWO_BLOCKS = (b"   3   11   12    4   86    9   30    5\n"
              b"   1    2    3    4    1    6    7    8\n"
              b"   0.0 1.0 2.0 3.0 4.0\n"
              b"   1    0    0    4  123    7    8    9\n"
              b"   1    2    3    4    1    6    7    8\n"
              b"   5.0 6.0 7.0 8.0 9.0\n")
TWO_RECORDS = b"3 04 086 09 30 05\r\n1 04 123 07 08 09\r\n"
KEYS = ["program", "version", "directory", "set_number", "set_code", "raw_file", "times_file", "blocks", "records",
        "cap_reached", "mid_block", "raw_bytes", "end", "status", "diagnostic", "event", "reason", "open_failure",
        "system_error", "seconds"]


def windows():
    return ARGS.path_style == "windows"


def shown_path(path):
    if not windows():
        return path
    out = subprocess.run(["winepath", "-w", path], stdout=subprocess.PIPE, check=True)
    return out.stdout.decode().strip()


def environment(extra=None):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C", "FOR_DISABLE_STACK_TRACE": "1",
           "ASAN_OPTIONS": SANITIZER}
    for key in ("WINEPREFIX", "WINEDEBUG", "WINEARCH", "HOME"):
        if key in os.environ:
            env[key] = os.environ[key]
    if windows():
        env.setdefault("WINEDEBUG", "-all")
    env.update(extra or {})
    return env


def command():
    return (shlex.split(ARGS.wrapper) if ARGS.wrapper else []) + [ARGS.program]


def make_set(work, raw=LEAD + TWO_BLOCKS, control=CONTROL):
    work = os.fsencode(work)
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, b"qor.inp"), "wb") as f:
        f.write(control)
    if raw is not None:
        with open(os.path.join(work, os.fsencode(RAW_NAME)), "wb") as f:
            f.write(raw)


def report_lines(path):
    """The report's lines, each checked: ended by LF, JSON, the keys in order."""
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\n"), f"the report does not end a line: {data[-80:]!r}"
    lines = []
    for raw in data[:-1].split(b"\n"):
        line = json.loads(raw.decode("utf-8"))
        assert list(line) == KEYS, f"keys {list(line)}"
        assert re.search(rb'"seconds":[0-9]+\.[0-9]{6}}$', raw), raw
        lines.append(line)
    return lines


def files_of(root):
    found = {}
    for base, _, names in os.walk(root):
        for name in names:
            full = os.path.join(base, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, root)] = f.read()
    return found


class Fixture(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qortimes-report-")
        os.chmod(self.tmp, 0o777)
        self.report = os.path.join(self.tmp, "report.jsonl")

    def tearDown(self):
        subprocess.run(["chmod", "-R", "u+rwX", self.tmp], check=False)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_program(self, work, extra=None, user=None):
        return subprocess.run(command(), cwd=work, env=environment(extra), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, preexec_fn=user)

    def the_line(self):
        lines = report_lines(self.report)
        self.assertEqual(len(lines), 1)
        return lines[0]


class PosixEnds(Fixture):
    """Ends that come from outside the run: the raw data file is a FIFO that
    the test feeds with two blocks and holds open, and the signal comes once
    both records are in the times file."""

    def interrupted(self, signal_number, extra=None):
        work = os.path.join(self.tmp, "set")
        make_set(work, raw=None)
        raw = os.path.join(work, RAW_NAME)
        os.mkfifo(raw)
        env = {"QORTIMES_REPORT": self.report}
        env.update(extra or {})
        process = subprocess.Popen(command(), cwd=work, env=environment(env), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        feed = None
        deadline = time.monotonic() + 60
        while feed is None and time.monotonic() < deadline:
            try:
                feed = os.open(raw, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                time.sleep(0.01)
        self.assertIsNotNone(feed, "the program never opened the raw data FIFO")
        os.write(feed, LEAD + TWO_BLOCKS)
        times = os.path.join(work, "times005.dat")
        while time.monotonic() < deadline:
            with open(times, "rb") as f:
                if f.read() == TWO_RECORDS:
                    break
            time.sleep(0.01)
        process.send_signal(signal_number)
        process.communicate(timeout=60)
        os.close(feed)
        return process.returncode

    def test_console_events_and_faults(self):
        fed = len(LEAD + TWO_BLOCKS)
        # signal, switches, return code, end, status, diagnostic, event
        cases = [
            (signal.SIGINT, {}, -signal.SIGINT, "console_event", 130, 200, "control-C"),
            (signal.SIGQUIT, {}, 1, "console_event", 1, 200, "control-BREAK"),
            (signal.SIGHUP, {}, 2, "console_event", 2, 200, "window-CLOSE"),
            (signal.SIGSEGV, {}, 157, "severe", 157, 157, None),
            (signal.SIGBUS, {}, 167, "severe", 167, 167, None),
            # No diagnostic: the process dies by the signal, and says so.
            (signal.SIGSEGV, {"FOR_IGNORE_EXCEPTIONS": "1"}, -signal.SIGSEGV, "fault", 128 + signal.SIGSEGV, None,
             None),
        ]
        for signal_number, switches, returncode, end, status, diagnostic, event in cases:
            with self.subTest(signal=signal_number, switches=switches):
                self.tearDown()
                self.setUp()
                self.assertEqual(self.interrupted(signal_number, switches), returncode)
                line = self.the_line()
                want = {"end": end, "status": status, "diagnostic": diagnostic, "event": event, "blocks": 2,
                        "records": 2, "raw_bytes": fed, "cap_reached": False, "mid_block": False,
                        "raw_file": RAW_NAME, "reason": None}
                self.assertEqual({key: line[key] for key in want}, want)

    def test_sigterm_keeps_its_default_action_and_writes_nothing(self):
        self.assertEqual(self.interrupted(signal.SIGTERM), -signal.SIGTERM)
        self.assertFalse(os.path.exists(self.report))

    def test_debugging_switches_on_an_absent_control_file(self):
        # switches, return code, end, status, diagnostic
        cases = [
            ({}, 24, "severe", 24, 24),
            ({"FOR_GENERATE_DEBUG_EXCEPTION": "1"}, 169, "severe", 169, 169),
            # The break finds no debugger: the entry routine ends with 0.
            ({"FOR__IS_DEBUGGER_PRESENT": "1"}, 0, "severe", 0, 24),
            # Reported to the debugger, then passed on: death by SIGABRT.
            ({"FOR__IS_DEBUGGER_PRESENT": "1", "FOR_GENERATE_DEBUG_EXCEPTION": "1"}, -signal.SIGABRT, "severe",
             128 + signal.SIGABRT, 169),
        ]
        for switches, returncode, end, status, diagnostic in cases:
            with self.subTest(switches=switches):
                self.tearDown()
                self.setUp()
                work = os.path.join(self.tmp, "set")
                os.mkdir(work)
                result = self.run_program(work, dict(switches, QORTIMES_REPORT=self.report))
                self.assertEqual(result.returncode, returncode)
                line = self.the_line()
                self.assertEqual((line["end"], line["status"], line["diagnostic"], line["set_code"]),
                                 (end, status, diagnostic, None))

    def test_quiet_stop_names_the_system_error(self):
        # A raw data file that the unprivileged user may not open.
        work = os.path.join(self.tmp, "set")
        make_set(work)
        os.chmod(work, 0o777)
        os.chmod(os.path.join(work, RAW_NAME), 0)
        user = None
        if os.geteuid() == 0:
            user = become_unprivileged
        result = self.run_program(work, {"QORTIMES_REPORT": self.report}, user=user)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertFalse(os.path.exists(os.path.join(work, "times005.dat")))
        line = self.the_line()
        want = {"end": "quiet_stop", "reason": "raw_file_not_opened", "open_failure": 9, "system_error": 13,
                "status": 0, "diagnostic": None, "set_code": "005"}
        self.assertEqual({key: line[key] for key in want}, want)

    def test_a_directory_of_any_bytes(self):
        # A line end, a tab, a quote, a backslash, control bytes, DEL, valid
        # UTF-8 of two and four bytes, a stray continuation byte, a cut
        # sequence and bytes that never occur in UTF-8.
        name = b"a\nb\tc\"d\\e\x01\x1f\x7f \xc3\xa9 \xf0\x9f\x98\x80 \x80 \xe2\x82 \xc0\xaf \xff"
        escaped = (b'a\\nb\\tc\\"d\\\\e\\u0001\\u001f\\u007f \xc3\xa9 \xf0\x9f\x98\x80 \\u0080 \\u00e2\\u0082 '
                   b'\\u00c0\\u00af \\u00ff')
        work = os.path.join(os.fsencode(self.tmp), name)
        make_set(work)
        result = self.run_program(work, {"QORTIMES_REPORT": self.report})
        self.assertEqual(result.returncode, 0)
        with open(self.report, "rb") as f:
            data = f.read()
        self.assertIn(b'"directory":"' + os.fsencode(self.tmp) + b"/" + escaped + b'"', data)
        # Each stray byte reads as the character of its number.
        self.assertEqual(self.the_line()["directory"],
                         self.tmp + "/a\nb\tc\"d\\e\x01\x1f\x7f \u00e9 \U0001F600 \x80 \xe2\x82 \xc0\xaf \xff")

    def test_an_unwritable_report_changes_nothing(self):
        fifo = os.path.join(self.tmp, "fifo-without-reader")
        os.mkfifo(fifo)
        read_only = os.path.join(self.tmp, "read-only")
        with open(read_only, "wb"):
            pass
        os.chmod(read_only, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        cases = [
            ("a directory", self.tmp, None),
            ("a missing directory", os.path.join(self.tmp, "missing", "report.jsonl"), None),
            ("a full device", "/dev/full", None),
            ("a FIFO without a reader", fifo, None),
            ("a read-only file", read_only, become_unprivileged if os.geteuid() == 0 else None),
        ]
        for label, path, user in cases:
            for raw in (LEAD + TWO_BLOCKS, b""):
                with self.subTest(report=label, raw=len(raw)):
                    runs = []
                    for extra in ({}, {"QORTIMES_REPORT": path}):
                        work = os.path.join(self.tmp, f"set-{len(runs)}")
                        shutil.rmtree(work, ignore_errors=True)
                        make_set(work, raw=raw)
                        os.chmod(work, 0o777)
                        result = self.run_program(work, extra, user=user)
                        runs.append((result.returncode, result.stdout,
                                     result.stderr.replace(os.fsencode(work), b"@DIR@"), files_of(work)))
                    self.assertEqual(runs[0], runs[1])
        self.assertEqual(os.path.getsize(read_only), 0)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["fifo-without-reader", "read-only", "set-0", "set-1"])


def become_unprivileged():
    os.setgroups([])
    os.setgid(UNPRIVILEGED)
    os.setuid(UNPRIVILEGED)


class SharedReport(Fixture):
    def test_parallel_runs_share_one_report_without_a_torn_line(self):
        # Long directory names make long lines, which would show a torn
        # write (Windows takes paths of fewer than 260 characters). Every
        # seventh set fails (a value that is no number).
        count = 100
        deep = os.path.join(self.tmp, *(["d" * 150] if windows() else ["d" * 200] * 6))
        dirs = []
        for i in range(count):
            work = os.path.join(deep, f"set{i:03}")
            raw = LEAD + TWO_BLOCKS + (b"x5\n" if i % 7 == 0 else b"")
            make_set(work, raw=raw, control=b"ABCxyzDE\n%d\n" % i)
            os.rename(os.path.join(work, RAW_NAME), os.path.join(work, f"ABCDE{i:03}.raw"))
            dirs.append(work)

        def one(work):
            return self.run_program(work, {"QORTIMES_REPORT": shown_path(self.report)}).returncode

        with concurrent.futures.ThreadPoolExecutor(max_workers=8 if windows() else count) as pool:
            statuses = list(pool.map(one, dirs))
        lines = report_lines(self.report)
        self.assertEqual(len(lines), count)
        by_dir = {line["directory"]: line for line in lines}
        self.assertEqual(sorted(by_dir), sorted(shown_path(work) for work in dirs))
        for i, work in enumerate(dirs):
            line = by_dir[shown_path(work)]
            failed = i % 7 == 0
            want_status = (0xC0000000 + 59 if windows() else 59) if failed else 0
            self.assertEqual(statuses[i] & 0xFF, want_status & 0xFF)
            self.assertEqual((line["set_number"], line["end"], line["status"], line["records"]),
                             (i, "severe" if failed else "normal", want_status, 2))


class NoVariable(Fixture):
    def test_without_the_variable_or_with_it_empty_no_file_appears(self):
        home = os.path.join(self.tmp, "home")
        os.mkdir(home)
        for extra in ({"HOME": home}, {"HOME": home, "QORTIMES_REPORT": ""}):
            with self.subTest(extra=extra):
                work = os.path.join(self.tmp, "set")
                shutil.rmtree(work, ignore_errors=True)
                make_set(work)
                before = set(os.listdir(self.tmp))
                result = self.run_program(work, extra if not windows() else {"QORTIMES_REPORT": ""})
                self.assertEqual(result.returncode, 0)
                self.assertEqual(set(os.listdir(self.tmp)), before)
                self.assertEqual(os.listdir(home), [])
                self.assertEqual(sorted(os.listdir(work)), [RAW_NAME, "qor.inp", "times005.dat"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--wrapper", default="")
    parser.add_argument("--path-style", choices=("posix", "windows"), default="posix")
    ARGS, rest = parser.parse_known_args()
    ARGS.program = os.path.abspath(ARGS.program)
    loader = unittest.TestLoader()
    suite = unittest.TestSuite()
    classes = [SharedReport, NoVariable] + ([] if windows() else [PosixEnds])
    for case in classes:
        suite.addTests(loader.loadTestsFromTestCase(case))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
