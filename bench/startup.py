"""Start-up: each way of starting tolve against a bare `python -I -c pass`.

Runs every command in turn, round after round, so all meet the same machine
load; the median of each gives its time and its ratio to the bare
interpreter's. Every command runs through this interpreter itself (its
sys.executable and the `tolve` script beside it), never through a shim
such as pyenv's, whose own start-up would be measured too.

    python bench/startup.py [--rounds N]
"""

import argparse
import statistics
import subprocess
import sys
import tempfile
import time

from harness import tolve_script

# The least ratio each command is to reach; None: measured only.
GOALS = {"-m tolve --version": 1.5, "tolve --version": 1.8, "tolve config-diff": 2.0}


def interpreter():
    with open(sys.executable, "rb") as f:
        if f.read(2) == b"#!":
            sys.exit(f"{sys.executable} is a script (a shim?): run this with the interpreter itself")
    return sys.executable


def make_project(directory):
    """A project as `tolve init` makes it, for config-diff to check."""
    subprocess.run([tolve_script(), "init", "--name", "demo", "--description", "A demo",
                    "--author-name", "Ann Dev", "--author-email", "ann@example.org",
                    "--license", "MIT"], cwd=directory, check=True, stdout=subprocess.DEVNULL)


def seconds(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=60)
    args = parser.parse_args()
    python = interpreter()
    commands = {
        "python -I -c pass": [python, "-I", "-c", "pass"],
        # What every `python -m` run imports before the module it runs.
        '-c "import runpy"': [python, "-I", "-c", "import runpy"],
        "-m tolve --version": [python, "-I", "-m", "tolve", "--version"],
        "tolve --version": [tolve_script(), "--version"],
        '-c "import tolve.cli"': [python, "-I", "-c", "import tolve.cli"],
        "tolve config-diff": [tolve_script(), "config-diff"],
    }
    with tempfile.TemporaryDirectory() as project:
        make_project(project)
        times = {name: [] for name in commands}
        for _ in range(args.rounds):
            for name, command in commands.items():
                times[name].append(seconds(command, project))
    base = statistics.median(times["python -I -c pass"])
    print(f"{args.rounds} rounds, medians, through {python}")
    for name, samples in times.items():
        median = statistics.median(samples)
        goal = f"   (goal <= {GOALS[name]}x)" if name in GOALS else ""
        print(f"{name:<24}{median * 1000:8.2f} ms {median / base:6.2f}x{goal}")


if __name__ == "__main__":
    main()
