"""Requirement parsing: tolve.config against `packaging`, on the same inputs.

Parses 100,000 requirement strings with each engine, in alternating rounds so
both meet the same machine load, and prints the best round's throughput of
each and their ratio. With --engine, also runs the C++ engine without the
binding (bench/requirements_bench, built here with -DTOLVE_BENCH=ON).

    python bench/requirements.py [--count N] [--rounds N] [--engine]
"""

import argparse
import gc
import itertools
import random
import sys
import time

import packaging.requirements
from harness import print_rate, print_ratio, run_engine

from tolve import config

SHAPES = [
    "{name}",
    "{name}>={v}",
    "{name}[{extra}]>={v},<{major}",
    "{name} (>={v}, !={v}.1) ; python_version >= '3.8'",
    "{name}=={v}.* ; sys_platform == 'linux' and platform_machine == 'x86_64'",
    "{name}~={v} ; python_version < '3.11' or (os_name == 'nt' and extra == 'test')",
    "{name} @ https://example.com/{name}-{v}.tar.gz ; implementation_name == 'cpython'",
    "{name}[{extra},docs]==1.{minor}.post1",
]


def requirement_texts(count, seed=508):
    rng = random.Random(seed)
    names = ["requests", "Foo_Bar", "numpy", "typing-extensions", "zope.interface", "pytest-cov"]
    texts = []
    for shape in itertools.islice(itertools.cycle(SHAPES), count):
        major, minor = rng.randint(1, 30), rng.randint(0, 20)
        texts.append(
            shape.format(
                name=rng.choice(names),
                extra=rng.choice(["security", "Socks", "test"]),
                v=f"{major}.{minor}",
                major=major + 1,
                minor=minor,
            )
        )
    return texts


def seconds_to_parse(parse, texts):
    """Each result is dropped before the next parse, as a caller that reads
    requirements one at a time does; keeping 100,000 of them alive would time
    the allocator's growth more than the parser."""
    gc.disable()
    try:
        start = time.perf_counter()
        for text in texts:
            parse(text)
        return time.perf_counter() - start
    finally:
        gc.enable()


def best_of(rounds, texts):
    """The fastest seconds of each engine."""
    ref_best = our_best = float("inf")
    for _ in range(rounds):
        ref_best = min(ref_best, seconds_to_parse(packaging.requirements.Requirement, texts))
        our_best = min(our_best, seconds_to_parse(config.Requirement, texts))
    return ref_best, our_best


def engine_seconds(texts, markers):
    """The C++ engine alone: parses the same texts and prints its seconds."""
    out = run_engine("requirements_bench", texts)
    if int(out[1]) != markers:
        sys.exit("the C++ engine disagrees with packaging")
    return float(out[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=100_000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--engine", action="store_true")
    args = parser.parse_args()

    texts = requirement_texts(args.count)
    expected = [packaging.requirements.Requirement(text) for text in texts]
    if [str(config.Requirement(text)) for text in texts] != [str(r) for r in expected]:
        sys.exit("tolve.config disagrees with packaging")
    markers = sum(r.marker is not None for r in expected)
    del expected
    ref_seconds, our_seconds = best_of(args.rounds, texts)

    print(f"{args.count} requirement strings")
    print_rate("packaging", args.count, ref_seconds, "requirements")
    print_rate("tolve.config", args.count, our_seconds, "requirements")
    print_ratio(ref_seconds, our_seconds)
    if args.engine:
        seconds = engine_seconds(texts, markers)
        print_rate("C++ engine", args.count, seconds, "requirements")
        print_ratio(ref_seconds, seconds)


if __name__ == "__main__":
    main()
