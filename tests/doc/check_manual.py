#!/usr/bin/env python3
"""Checks the manual page: groff (and man, when installed) render it without
a warning; it has the sections a user looks for; its version is the
project's; and it lists every diagnostic and environment variable of the
README's tables, so that the two cannot drift apart.

Usage: check_manual.py MANUAL README VERSION
"""
import os
import re
import shutil
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "ENVIRONMENT", "EXIT STATUS", "DIAGNOSTICS",
            "SIGNALS / CONSOLE EVENTS", "EXAMPLES", "SEE ALSO"]


def table_column(readme, heading):
    """The first column of the first table under the heading, without backquotes."""
    text = readme.split(f"\n## {heading}\n", 1)[1].split("\n## ", 1)[0]
    rows = [line for line in text.splitlines() if line.startswith("|")]
    return [row.split("|")[1].strip().strip("`") for row in rows[2:]]


def main():
    manual_path, readme_path, version = sys.argv[1:4]
    failures = []
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    groff = shutil.which("groff")
    if groff is None:
        print("groff is not installed")
        return 77
    rendered = subprocess.run([groff, "-man", "-ww", "-z", "-Tutf8", manual_path], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if rendered.returncode != 0 or rendered.stderr:
        failures.append(f"groff: status {rendered.returncode}\n{rendered.stderr}")
    man = shutil.which("man")
    if man is not None:
        linted = subprocess.run([man, "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", manual_path], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if linted.returncode != 0 or linted.stderr:
            failures.append(f"man: status {linted.returncode}\n{linted.stderr}")

    with open(manual_path, encoding="utf-8") as f:
        manual = f.read()
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()

    headings = [h.strip('"') for h in re.findall(r"^\.SH (.+)$", manual, re.MULTILINE)]
    if headings != SECTIONS:
        failures.append(f"sections {headings}, expected {SECTIONS}")
    title = re.search(r'^\.TH QORTIMES 1 \S+ "qortimes ([^"]+)"', manual, re.MULTILINE)
    if title is None or title.group(1) != version:
        failures.append(f"the title line does not carry version {version}")

    def section(name):
        return manual.split(f'.SH "{name}"' if " " in name else f".SH {name}", 1)[1].split("\n.SH ", 1)[0]

    diagnostics = section("DIAGNOSTICS")
    for number in table_column(readme, "Diagnostics and exit status"):
        if not re.search(rf"^\.B {re.escape(number)}$", diagnostics, re.MULTILINE):
            failures.append(f"diagnostic {number} is not in DIAGNOSTICS")
    environment = section("ENVIRONMENT")
    for variable in table_column(readme, "Environment variables"):
        if not re.search(rf"^\.B {re.escape(variable)}$", environment, re.MULTILINE):
            failures.append(f"variable {variable} is not in ENVIRONMENT")

    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print("ok: the manual page")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
