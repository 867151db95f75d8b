#!/usr/bin/env python3
"""Runs end-to-end cases against the built program.

Each case is a folder under cases/:
  case.txt   lines "key: value":
               status: N        the expected exit status (default 0)
               signal: N        the process is expected to die by signal N
               env: NAME=value  an environment variable (repeatable)
               user: unprivileged   run the program as an unprivileged user
               lock: FILE       hold a lock on FILE (in the working directory)
                                from another process while the program runs
               ignore: FILE     do not compare FILE (repeatable)
               args: A B        command-line arguments
               inputs: DIR      a folder (relative to the case) whose files are
                                copied in as well and expected unchanged
               expect: FILE     a file (relative to the case) that the working
                                directory must hold afterwards (repeatable)
  input/     files copied into a fresh working directory
  setup.sh   optional; run by sh in the working directory before the program
  expected/  every file the working directory must hold afterwards, byte for
             byte (a case without expected/ checks no files)
  check.sh   optional; run by sh in the working directory afterwards; a
             nonzero status fails the case
  stderr     the expected standard error bytes; "@DIR@" stands for the
             working directory's full path and "@TRACEBACK@" a standard
             traceback (its header exact, then 1 to 20 rows of the row format;
             addresses are not compared); absent: nothing on stderr

Usage: run_cases.py --program PATH [--wrapper "CMD ARGS"] [--path-style posix|windows] [CASE ...]
"""
import argparse
import fcntl
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")
UNPRIVILEGED = 65534


def read_case(case_dir):
    settings = {"status": 0, "signal": None, "env": [], "user": None, "lock": [], "ignore": [], "args": [],
            "inputs": [], "expect": []}
    path = os.path.join(case_dir, "case.txt")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if not line.strip() or line.startswith("#"):
                    continue
                key, _, value = line.partition(":")
                key, value = key.strip(), value.strip()
                if key == "status":
                    settings["status"] = int(value, 0)
                elif key == "signal":
                    settings["signal"] = int(value)
                elif key == "env":
                    settings["env"].append(value)
                elif key == "user":
                    settings["user"] = value
                elif key == "lock":
                    settings["lock"].append(value)
                elif key == "ignore":
                    settings["ignore"].append(value)
                elif key in ("inputs", "expect"):
                    settings[key].append(os.path.normpath(os.path.join(case_dir, value)))
                elif key == "args":
                    settings["args"] = shlex.split(value)
                else:
                    raise SystemExit(f"{path}: unknown key {key!r}")
    return settings


def tree_files(root):
    files = {}
    for base, dirs, names in os.walk(root):
        for name in names:
            full = os.path.join(base, name)
            rel = os.path.relpath(full, root)
            if os.path.islink(full):
                files[rel] = ("link", os.readlink(full))
            else:
                with open(full, "rb") as f:
                    files[rel] = ("file", f.read())
    return files


TRACEBACK_HEADER = (b"Image              PC        Routine            Line        Source             \r\n")
TRACEBACK_ROW = rb"[^\r\n]{17}  [0-9A-F]{8,16}  Unknown {15}Unknown  Unknown\r\n"


def stderr_matches(got, expected):
    if b"@TRACEBACK@" not in expected:
        return got == expected
    pattern = b"".join(re.escape(part) if part != b"@TRACEBACK@" else
                       re.escape(TRACEBACK_HEADER) + b"(?:" + TRACEBACK_ROW + b"){1,20}"
                       for part in re.split(b"(@TRACEBACK@)", expected))
    return re.fullmatch(pattern, got, re.DOTALL) is not None


def show(data, limit=400):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + "..."


def run_case(name, args):
    case_dir = os.path.join(CASES, name)
    settings = read_case(case_dir)
    failures = []
    work = tempfile.mkdtemp(prefix=f"qortimes-e2e-{name}-")
    try:
        for inputs in [os.path.join(case_dir, "input")] + settings["inputs"]:
            if os.path.isdir(inputs):
                shutil.copytree(inputs, work, dirs_exist_ok=True, symlinks=True)
        # After the copy, which takes the folders' modes along: an unprivileged
        # run must be able to create files here.
        os.chmod(work, 0o777)
        setup = os.path.join(case_dir, "setup.sh")
        if os.path.exists(setup):
            subprocess.run(["sh", setup], cwd=work, check=True)

        held = []
        for locked in settings["lock"]:
            fd = os.open(os.path.join(work, locked), os.O_RDWR | os.O_CREAT, 0o666)
            fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            held.append(fd)

        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C"}
        for entry in settings["env"]:
            key, _, value = entry.partition("=")
            env[key] = value
        for key in ("WINEPREFIX", "WINEDEBUG", "WINEARCH", "HOME"):
            if key in os.environ:
                env[key] = os.environ[key]
        command = shlex.split(args.wrapper) if args.wrapper else []
        command += [args.program] + settings["args"]

        preexec = None
        if settings["user"] == "unprivileged" and os.geteuid() == 0:
            def preexec():
                os.setgid(UNPRIVILEGED)
                os.setuid(UNPRIVILEGED)

        result = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=preexec, timeout=args.timeout)
        for fd in held:
            os.close(fd)

        if settings["signal"] is not None:
            if result.returncode != -settings["signal"]:
                failures.append(f"expected death by signal {settings['signal']}, got return code {result.returncode}")
        elif result.returncode != (settings["status"] & 0xFF if args.path_style == "posix" else settings["status"]):
            failures.append(f"exit status {result.returncode}, expected {settings['status']}")

        expected_stderr = b""
        stderr_path = os.path.join(case_dir, "stderr")
        if os.path.exists(stderr_path):
            with open(stderr_path, "rb") as f:
                expected_stderr = f.read()
        shown_dir = work if args.path_style == "posix" else args.windows_dir(work)
        expected_stderr = expected_stderr.replace(b"@DIR@", shown_dir.encode())
        if not stderr_matches(result.stderr, expected_stderr):
            failures.append(f"standard error differs:\n   got      {show(result.stderr)}\n   expected {show(expected_stderr)}")
        if result.stdout:
            failures.append(f"unexpected standard output {show(result.stdout)}")

        expected_dir = os.path.join(case_dir, "expected")
        if os.path.isdir(expected_dir) or settings["expect"]:
            got = tree_files(work)
            want = tree_files(expected_dir) if os.path.isdir(expected_dir) else {}
            for inputs in settings["inputs"]:
                want.update(tree_files(inputs))
            for extra in settings["expect"]:
                with open(extra, "rb") as f:
                    want[os.path.basename(extra)] = ("file", f.read())
            for ignored in settings["ignore"]:
                got.pop(ignored, None)
                want.pop(ignored, None)
            for rel in sorted(set(got) | set(want)):
                if rel not in got:
                    failures.append(f"missing file {rel}")
                elif rel not in want:
                    failures.append(f"unexpected file {rel}")
                elif got[rel] != want[rel]:
                    failures.append(f"file {rel} differs:\n   got      {show(got[rel][1])}\n   expected {show(want[rel][1])}")
        check = os.path.join(case_dir, "check.sh")
        if os.path.exists(check):
            checked = subprocess.run(["sh", check], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if checked.returncode != 0:
                failures.append(f"check.sh failed: {checked.stdout.decode(errors='replace')}")
    except subprocess.TimeoutExpired:
        failures.append("timed out")
    finally:
        subprocess.run(["chmod", "-R", "u+rwX", work], check=False)
        shutil.rmtree(work, ignore_errors=True)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--wrapper", default="")
    parser.add_argument("--path-style", choices=("posix", "windows"), default="posix")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    if os.path.sep in args.program:
        args.program = os.path.abspath(args.program)

    def windows_dir(path):
        out = subprocess.run(["winepath", "-w", path], stdout=subprocess.PIPE, text=True, check=True)
        return out.stdout.strip()
    args.windows_dir = windows_dir

    names = args.cases or sorted(n for n in os.listdir(CASES) if os.path.isdir(os.path.join(CASES, n)))
    failed = 0
    for name in names:
        failures = run_case(name, args)
        print(f"{'ok  ' if not failures else 'FAIL'} {name}")
        for failure in failures:
            print(f"   {failure}")
        failed += bool(failures)
    print(f"{len(names) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
