"""The unified diff on the shapes that cost a plain shortest-edit search the
most, beside difflib.unified_diff (the same labels, three lines of context)
over the same lines, in one run.

Two families run in the C++ engine alone (bench/diff_bench, built here with
-DTOLVE_BENCH=ON), timed without process start-up:
- two texts with no line in common;
- 19 lines against many, both mostly "a" with some blank lines.
One runs through `tolve config-diff --workflow` of the installed package: a
build.yml of N lines of "a" with a blank line every 25th against the template;
its time is the command's less that of the same command on a workflow equal to
the template (start-up and the pyproject.toml check).

Prints each time, its ratio to difflib's and, per family, the growth of each
from n to 4n lines.

    python bench/diff_shapes.py [--rounds N]
"""

import argparse
import difflib
import os
import random
import subprocess
import tempfile
import time

from harness import build_engine
from template_project import WORKFLOW, TemplateProject

GOAL_RATIO = 3.0


def no_line_in_common(count):
    return [f"old line {i}" for i in range(count)], [f"new line {i}" for i in range(count)]


def mostly_a(count, rng):
    return ["" if rng.random() < 0.1 else "a" for _ in range(count)]


def few_against_many(count):
    rng = random.Random(count)
    return mostly_a(19, rng), mostly_a(count, rng)


def a_with_a_blank_every_25th(count):
    return ["" if i % 25 == 24 else "a" for i in range(count)]


def difflib_seconds(rounds, old_lines, new_lines, old_label="old", new_label="new"):
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        diff = list(difflib.unified_diff(old_lines, new_lines, old_label, new_label, n=3,
                                         lineterm=""))
        best = min(best, time.perf_counter() - start)
    return best, diff


def changed(diff):
    """The removed and the added lines of a diff, its file headers left out."""
    body = diff[2:]
    return sum(line.startswith("-") for line in body), sum(line.startswith("+") for line in body)


def engine_seconds(engine, rounds, old_lines, new_lines):
    with tempfile.TemporaryDirectory() as directory:
        paths = []
        for name, lines in (("old", old_lines), ("new", new_lines)):
            path = os.path.join(directory, name)
            with open(path, "w") as f:
                f.writelines(line + "\n" for line in lines)
            paths.append(path)
        out = subprocess.run([engine, *paths, str(rounds)], check=True, capture_output=True,
                             text=True).stdout.split()
    return float(out[0]), (int(out[1]), int(out[2]))


def report(family, rows):
    """Rows of (lines, size, tolve seconds, difflib seconds, tolve changes, difflib changes);
    the growth is shown from each size to four times it."""
    print(family)
    print(f"  {'lines':>16} {'tolve':>10} {'difflib':>10} {'ratio':>7}   changed lines "
          "tolve / difflib")
    for label, _, ours, reference, our_changes, their_changes in rows:
        ratio = ours / reference
        mark = "" if ratio <= GOAL_RATIO else "   (over the goal)"
        print(f"  {label:>16} {ours * 1000:8.1f}ms {reference * 1000:8.1f}ms {ratio:6.2f}x   "
              f"{sum(our_changes)} / {sum(their_changes)}{mark}")
    for first in rows:
        for last in rows:
            if last[1] == 4 * first[1]:
                print(f"  growth {first[0]} -> {last[0]} (4x the lines): "
                      f"tolve {last[2] / first[2]:.1f}x, difflib {last[3] / first[3]:.1f}x")


def engine_family(engine, rounds, family, sizes, shape):
    rows = []
    for count in sizes:
        old_lines, new_lines = shape(count)
        reference, diff = difflib_seconds(rounds, old_lines, new_lines)
        ours, our_changes = engine_seconds(engine, rounds, old_lines, new_lines)
        rows.append((f"{len(old_lines)}/{len(new_lines)}", count, ours, reference, our_changes,
                     changed(diff)))
    report(family, rows)


def workflow_family(rounds, sizes):
    rows = []
    with tempfile.TemporaryDirectory() as directory:
        project = TemplateProject(directory)
        start_up = project.start_up_seconds(rounds)
        new_lines = project.rendered.splitlines()
        for count in sizes:
            old_lines = a_with_a_blank_every_25th(count)
            reference, diff = difflib_seconds(rounds, old_lines, new_lines, WORKFLOW,
                                              WORKFLOW + ".tpl")
            seconds, ours = project.diff_seconds(rounds, "".join(line + "\n" for line in old_lines))
            # Each header line is followed by an empty line on output.
            our_changes = changed(ours.replace("\n\n", "\n").splitlines())
            rows.append((f"{count}", count, seconds - start_up, reference, our_changes,
                         changed(diff)))
    print(f"(tolve config-diff --workflow less its start-up, {start_up * 1000:.1f} ms)")
    report("build.yml of 'a' with a blank line every 25th", rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    engine = build_engine("diff_bench")
    print(f"best of {args.rounds} rounds; ratio = tolve / difflib (goal <= {GOAL_RATIO}x)")
    engine_family(engine, args.rounds, "no line in common", [5_000, 10_000, 20_000],
                  no_line_in_common)
    engine_family(engine, args.rounds, "19 lines against many, mostly 'a' with blanks",
                  [16_518, 66_072], few_against_many)
    workflow_family(args.rounds, [16_000, 64_000, 128_000])


if __name__ == "__main__":
    main()
