"""Specifier containment: tolve.config against `packaging`, on the same inputs.

Runs 100,000 containment checks (a parsed specifier set, a version text) with
each engine, in alternating rounds so both meet the same machine load, and
prints the best round's throughput of each and their ratio. With --engine, also
runs the C++ engine without the binding (bench/specifiers_bench, built here
with -DTOLVE_BENCH=ON).

    python bench/specifiers.py [--checks N] [--rounds N] [--engine]
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

import packaging.specifiers as ref

from tolve.config import SpecifierSet

SETS = [
    ">=3.9",
    ">=3.9,<4",
    ">=3.8,!=3.9.*,<4",
    "~=2.2",
    "~=1.4.5",
    "==1.4.*",
    "!=1.0",
    ">1.0.post1",
    "<2.0",
    "==2.0.1",
    ">=1.0.dev0,<1.1",
    ">=1!2.0",
    "<=5.0,>=4.0rc1",
    ">=0.10,<0.20,!=0.15.2",
    "==1.0+local",
]


def version_texts(rng, count):
    versions = []
    for _ in range(count):
        text = ".".join(str(rng.randint(0, 12)) for _ in range(rng.randint(1, 3)))
        roll = rng.random()
        if roll < 0.15:
            text += rng.choice(["a", "b", "rc"]) + str(rng.randint(0, 3))
        elif roll < 0.25:
            text += ".post" + str(rng.randint(0, 3))
        elif roll < 0.3:
            text += ".dev" + str(rng.randint(0, 3))
        elif roll < 0.35:
            text += "+local." + str(rng.randint(0, 3))
        versions.append(text)
    return versions


def workload(checks, seed=440):
    rng = random.Random(seed)
    versions = version_texts(rng, checks)
    sets = [SETS[i % len(SETS)] for i in range(checks)]
    return list(zip(sets, versions))


def run(make_set, pairs):
    parsed = {text: make_set(text) for text in SETS}
    checks = [(parsed[spec], version) for spec, version in pairs]
    start = time.perf_counter()
    results = [spec.contains(version) for spec, version in checks]
    return time.perf_counter() - start, results


def best_of(rounds, pairs):
    """The fastest seconds of each engine, and the results of both."""
    ref_best = our_best = float("inf")
    for _ in range(rounds):
        seconds, expected = run(ref.SpecifierSet, pairs)
        ref_best = min(ref_best, seconds)
        seconds, results = run(SpecifierSet, pairs)
        our_best = min(our_best, seconds)
    return ref_best, our_best, expected, results


def build_engine():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.join(root, "build", "bench")
    subprocess.run(
        ["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DTOLVE_BENCH=ON"],
        check=True, stdout=subprocess.DEVNULL,
    )
    subprocess.run(["cmake", "--build", build, "--target", "specifiers_bench"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "bench", "specifiers_bench")


def run_engine(pairs, rounds, expected):
    """The C++ engine alone: reads the same pairs and prints its seconds and results."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.writelines(f"{spec}\t{version}\n" for spec, version in pairs)
    try:
        out = subprocess.run([build_engine(), f.name, str(rounds)], check=True, capture_output=True,
                             text=True).stdout.split()
    finally:
        os.unlink(f.name)
    seconds, results = float(out[0]), [r == "1" for r in out[1]]
    if results != expected:
        sys.exit("the C++ engine disagrees with packaging")
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--checks", type=int, default=100_000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--engine", action="store_true")
    args = parser.parse_args()

    pairs = workload(args.checks)
    ref_seconds, our_seconds, expected, results = best_of(args.rounds, pairs)
    if results != expected:
        sys.exit("tolve.config disagrees with packaging")

    print(f"{args.checks} containment checks")
    print(f"packaging     {args.checks / ref_seconds:12,.0f} checks/s")
    print(f"tolve.config  {args.checks / our_seconds:12,.0f} checks/s")
    print(f"ratio         {ref_seconds / our_seconds:12.1f}x")
    if args.engine:
        engine_seconds = run_engine(pairs, args.rounds, expected)
        print(f"C++ engine    {args.checks / engine_seconds:12,.0f} checks/s")
        print(f"ratio         {ref_seconds / engine_seconds:12.1f}x")


if __name__ == "__main__":
    main()
