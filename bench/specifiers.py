"""Specifier containment: tolve.config against `packaging`, on the same inputs.

Runs 100,000 containment checks (a parsed specifier set, a version text) with
each engine, in alternating rounds so both meet the same machine load, and
prints the best round's throughput of each and their ratio. With --engine, also
runs the C++ engine without the binding (bench/specifiers_bench, built here
with -DTOLVE_BENCH=ON).

    python bench/specifiers.py [--checks N] [--rounds N] [--engine]
"""

import argparse
import random
import sys
import time

import packaging.specifiers as ref
from harness import print_rate, print_ratio, run_engine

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


def engine_seconds(pairs, rounds, expected):
    """The C++ engine alone: reads the same pairs and prints its seconds and results."""
    lines = (f"{spec}\t{version}" for spec, version in pairs)
    out = run_engine("specifiers_bench", lines, str(rounds))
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
    print_rate("packaging", args.checks, ref_seconds, "checks")
    print_rate("tolve.config", args.checks, our_seconds, "checks")
    print_ratio(ref_seconds, our_seconds)
    if args.engine:
        seconds = engine_seconds(pairs, args.rounds, expected)
        print_rate("C++ engine", args.checks, seconds, "checks")
        print_ratio(ref_seconds, seconds)


if __name__ == "__main__":
    main()
