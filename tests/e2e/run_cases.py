#!/usr/bin/env python3
"""Runs end-to-end cases against the built program.

Each case is a folder under cases/:
  case.txt   lines "key: value":
               status: N        the expected exit status (default 0)
               signal: N        the process is expected to die by signal N
               env: NAME=value  an environment variable (repeatable)
               user: unprivileged   run the program as a user whom permission
                                bits bind: the runner's own user, or for root
                                an unprivileged user (under wine with a wine
                                prefix of that user's); skipped when root
                                cannot become one that can run the case
               lock: FILE       hold FILE (in the working directory) from
                                another process while the program runs: a
                                lockf lock on POSIX, an open that lets others
                                only read it on Windows
               platforms: P ... the platforms the case runs on, posix and/or
                                windows (default both); elsewhere it is skipped
               ignore: FILE     do not compare FILE (repeatable)
               args: A B        command-line arguments
               inputs: DIR      a folder (relative to the case) whose files are
                                copied in as well and expected unchanged
               expect: FILE     a file (relative to the case) that the working
                                directory must hold afterwards (repeatable)
  input/     files copied into a fresh working directory
  setup.sh   optional; run by sh in the working directory before the program
  expected/  every file the working directory must hold afterwards, byte for
             byte (a case without expected/ checks no files); a FIFO is never
             opened, so a case that makes one ignores it and checks it in
             check.sh
  check.sh   optional; run by sh in the working directory afterwards; a
             nonzero status fails the case
  stderr     the expected standard error bytes; "@DIR@" stands for the
             working directory's full path ("@DIR@/" for it and the path
             separator) and "@TRACEBACK@" a standard
             traceback (its header exact, then 1 to 20 rows of the row format;
             addresses are not compared); absent: nothing on stderr
  stdout     the expected standard output bytes; with --path-style windows
             every LF stands for CR LF, as Windows writes text lines; absent:
             nothing on stdout
  report     the line the run report gets, byte for byte (report.posix or
             report.windows first, when there is one for the platform):
             "@DIR@" stands for the working directory as a JSON text's
             content, "@STATUS@" for the exit status as the parent sees it
             (the low 8 bits on POSIX, 128 + N after death by signal N),
             "@SECONDS@" for the duration; absent: the case writes no
             report (--help, --version)

Every case runs twice: without QORTIMES_REPORT, when no other file may
appear, and with it naming a file outside the working directory, when
everything must come out the same and the report must hold one line that
parses as JSON.

Usage: run_cases.py --program PATH [--wrapper "CMD ARGS"] [--path-style posix|windows]
                    [--helper WINDOWS_HELPER] [CASE ...]

With --path-style windows the program is a Windows program run by the wrapper
(wine): its whole 32-bit exit status is taken through the helper
(windows_helper.exe), which also holds the files of "lock:".
Exits 0 when every case passed, 1 when one failed, and 77 when every case
named was skipped (not for this platform, or no user for it).
"""
import argparse
import fcntl
import json
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")
UNPRIVILEGED = 65534
SKIPPED = 77


def read_case(case_dir):
    settings = {"status": 0, "signal": None, "env": [], "user": None, "lock": [], "ignore": [], "args": [],
            "inputs": [], "expect": [], "platforms": ["posix", "windows"]}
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
                elif key == "platforms":
                    settings["platforms"] = value.replace(",", " ").split()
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
            elif stat.S_ISFIFO(os.stat(full).st_mode):
                # Opening it would wait for a writer: only its kind is compared.
                files[rel] = ("fifo", b"")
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


class Skip(Exception):
    """The case cannot run here; the text says why."""


def become_unprivileged():
    os.setgroups([])
    os.setgid(UNPRIVILEGED)
    os.setuid(UNPRIVILEGED)


def check_unprivileged_user(work, program):
    """Root passes every permission bit, so a case that needs them binding runs
    as the unprivileged user, who must be able to work in the working
    directory and read the program."""
    try:
        probe = subprocess.run(["sh", "-c", 'test -r "$1" && test -w "$0" && test -x "$0"', work, program],
                               preexec_fn=become_unprivileged, check=False)
    except (OSError, subprocess.SubprocessError) as error:
        raise Skip(f"root cannot become the unprivileged user (uid {UNPRIVILEGED}): {error}")
    if probe.returncode != 0:
        raise Skip(f"the unprivileged user (uid {UNPRIVILEGED}) cannot work in {work} or read {program}")


def unprivileged_wine():
    """The environment of wine for the unprivileged user: wine takes only a
    prefix of the user's own. It is made once (that takes a while) and kept
    for later runs; a lock keeps parallel runs from making it together."""
    home = os.path.join(tempfile.gettempdir(), f"qortimes-wine-{UNPRIVILEGED}")
    env = {"HOME": home, "WINEPREFIX": os.path.join(home, "prefix")}
    os.makedirs(home, exist_ok=True)
    os.chown(home, UNPRIVILEGED, UNPRIVILEGED)
    with open(home + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
            boot_env = dict(os.environ, **env)
            subprocess.run(["wineboot", "-i"], env=boot_env, preexec_fn=become_unprivileged,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            subprocess.run(["wineserver", "-w"], env=boot_env, preexec_fn=become_unprivileged, check=False)
    return env


def expected_report(case_dir, path_style):
    for name in (f"report.{path_style}", "report"):
        path = os.path.join(case_dir, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                return f.read()
    return None


def check_report(report_dir, expected, shown_dir, status):
    """The failures of the run report against its expected line."""
    path = os.path.join(report_dir, "report.jsonl")
    present = os.listdir(report_dir)
    if expected is None:
        return [f"a report was written: {present}"] if present else []
    if present != ["report.jsonl"]:
        return [f"the report folder holds {present}, expected report.jsonl alone"]
    with open(path, "rb") as f:
        got = f.read()
    failures = []
    try:
        json.loads(got.decode("utf-8"))
    except ValueError as error:
        failures.append(f"the report is no JSON line: {error}")
    escaped_dir = json.dumps(shown_dir)[1:-1].encode()
    pattern = b"".join(
        b"[0-9]+\\.[0-9]{6}" if part == b"@SECONDS@" else re.escape(part)
        for part in re.split(b"(@SECONDS@)", expected.replace(b"@DIR@", escaped_dir)
                             .replace(b"@STATUS@", str(status).encode())))
    if re.fullmatch(pattern, got) is None:
        failures.append(f"the report differs:\n   got      {show(got, 2000)}\n   expected {show(expected, 2000)}")
    return failures


def run_case(name, args):
    case_dir = os.path.join(CASES, name)
    settings = read_case(case_dir)
    if args.path_style not in settings["platforms"]:
        raise Skip(f"not on {args.path_style}")
    failures = run_case_once(name, case_dir, settings, args, with_report=False)
    failures += [f"with QORTIMES_REPORT: {failure}"
                 for failure in run_case_once(name, case_dir, settings, args, with_report=True)]
    return failures


def run_case_once(name, case_dir, settings, args, with_report):
    failures = []
    work = tempfile.mkdtemp(prefix=f"qortimes-e2e-{name}-")
    report_dir = work + "-report"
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

        windows = args.path_style == "windows"
        # Permission bits bind the runner's own user already, unless it is root.
        unprivileged = settings["user"] == "unprivileged" and os.geteuid() == 0
        if unprivileged:
            check_unprivileged_user(work, args.helper if windows else args.program)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C"}
        for entry in settings["env"]:
            key, _, value = entry.partition("=")
            env[key] = value
        for key in ("WINEPREFIX", "WINEDEBUG", "WINEARCH", "HOME"):
            if key in os.environ:
                env[key] = os.environ[key]
        if with_report:
            os.mkdir(report_dir)
            os.chmod(report_dir, 0o777)
            report_path = os.path.join(report_dir, "report.jsonl")
            env["QORTIMES_REPORT"] = args.windows_dir(report_path) if windows else report_path
        if windows:
            # Wine's own notes would mix with the program's standard error.
            env.setdefault("WINEDEBUG", "-all")
        preexec = None
        if unprivileged:
            if windows:
                env.update(unprivileged_wine())
            preexec = become_unprivileged
        wrapper = shlex.split(args.wrapper) if args.wrapper else []

        held = []
        holders = []
        for locked in settings["lock"]:
            if windows:
                holder = subprocess.Popen(wrapper + [args.helper, "hold", locked], cwd=work, env=env,
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, preexec_fn=preexec)
                if holder.stdout.readline().rstrip() != b"held":
                    raise SystemExit(f"{name}: the helper could not hold {locked}")
                holders.append(holder)
            else:
                fd = os.open(os.path.join(work, locked), os.O_RDWR | os.O_CREAT, 0o666)
                fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                held.append(fd)

        status_file = None
        if windows:
            # The helper writes the whole status beside the working directory.
            status_file = work + "-status"
            command = wrapper + [args.helper, "status", args.windows_dir(work) + "-status", args.windows_program]
        else:
            command = wrapper + [args.program]
        command += settings["args"]

        result = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=preexec, timeout=args.timeout)
        for fd in held:
            os.close(fd)
        for holder in holders:
            holder.stdin.close()
            holder.wait(timeout=args.timeout)

        status = settings["status"] & 0xFF
        if settings["signal"] is not None:
            status = 128 + settings["signal"]
            if result.returncode != -settings["signal"]:
                failures.append(f"expected death by signal {settings['signal']}, got return code {result.returncode}")
        elif windows:
            try:
                with open(status_file, encoding="ascii") as f:
                    status = int(f.read())
                os.remove(status_file)
            except (OSError, ValueError):
                status = None
            if status != settings["status"]:
                shown = "none" if status is None else f"0x{status:08X}"
                failures.append(f"exit status {shown}, expected 0x{settings['status']:08X}")
            status = settings["status"]
        elif result.returncode != settings["status"] & 0xFF:
            failures.append(f"exit status {result.returncode}, expected {settings['status']}")

        expected_stderr = b""
        stderr_path = os.path.join(case_dir, "stderr")
        if os.path.exists(stderr_path):
            with open(stderr_path, "rb") as f:
                expected_stderr = f.read()
        if windows:
            shown_dir = args.windows_dir(work).encode()
            expected_stderr = expected_stderr.replace(b"@DIR@/", shown_dir + b"\\")
            expected_stderr = expected_stderr.replace(b"@DIR@", shown_dir)
        else:
            expected_stderr = expected_stderr.replace(b"@DIR@", work.encode())
        if not stderr_matches(result.stderr, expected_stderr):
            failures.append(f"standard error differs:\n   got      {show(result.stderr)}\n   expected {show(expected_stderr)}")
        expected_stdout = b""
        stdout_path = os.path.join(case_dir, "stdout")
        if os.path.exists(stdout_path):
            with open(stdout_path, "rb") as f:
                expected_stdout = f.read()
            if windows:
                expected_stdout = expected_stdout.replace(b"\n", b"\r\n")
        if result.stdout != expected_stdout:
            failures.append(f"standard output differs:\n   got      {show(result.stdout)}\n   expected {show(expected_stdout)}")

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
        if with_report:
            shown_dir = args.windows_dir(work) if windows else work
            failures += check_report(report_dir, expected_report(case_dir, args.path_style), shown_dir, status)
    except subprocess.TimeoutExpired:
        failures.append("timed out")
    finally:
        subprocess.run(["chmod", "-R", "u+rwX", work], check=False)
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(report_dir, ignore_errors=True)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--wrapper", default="")
    parser.add_argument("--path-style", choices=("posix", "windows"), default="posix")
    parser.add_argument("--helper", default="")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    if os.path.sep in args.program:
        args.program = os.path.abspath(args.program)

    def windows_dir(path):
        out = subprocess.run(["winepath", "-w", path], stdout=subprocess.PIPE, text=True, check=True)
        return out.stdout.strip()
    args.windows_dir = windows_dir
    if args.path_style == "windows":
        if not args.helper:
            parser.error("--path-style windows needs --helper")
        args.helper = os.path.abspath(args.helper)
        args.windows_program = windows_dir(args.program)

    names = args.cases or sorted(n for n in os.listdir(CASES) if os.path.isdir(os.path.join(CASES, n)))
    failed = 0
    skipped = 0
    for name in names:
        try:
            failures = run_case(name, args)
        except Skip as reason:
            print(f"skip {name} ({reason})")
            skipped += 1
            continue
        print(f"{'ok  ' if not failures else 'FAIL'} {name}")
        for failure in failures:
            print(f"   {failure}")
        failed += bool(failures)
    print(f"{len(names) - failed - skipped} passed, {failed} failed, {skipped} skipped")
    if failed:
        return 1
    return SKIPPED if skipped == len(names) else 0


if __name__ == "__main__":
    sys.exit(main())
