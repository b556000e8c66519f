"""The version and name engine: tolve.config against `packaging`, on the same inputs.

Three workloads, each run in alternating rounds with both engines so both
meet the same machine load; the best round of each gives the ratio:
  - parsing 100,000 version texts into Version objects (goal >= 20x),
  - canonicalize_name on 100,000 project names (goal >= 10x; a name that
    needs a new text costs that text's allocation, which alone is more than
    a tenth of packaging's call),
  - sorting 100,000 Version objects (goal >= 3x).

    python bench/engine.py [--count N] [--rounds N]
"""

import argparse
import random
import sys
import time

import packaging.utils
import packaging.version
from harness import print_rate, print_ratio
from specifiers import version_texts

from tolve.config import Version, canonicalize_name

WORDS = ["requests", "django", "numpy", "zope", "interface", "typing", "extensions", "py",
         "yaml", "oslo", "concurrency", "scikit", "learn", "backports", "ssl", "jaraco"]
SEPARATORS = ["_", ".", "--", "_-"]


def project_names(rng, count):
    """Names as requirements write them: three in four already canonical
    ("typing-extensions"), the others with capitals or other separators
    ("Typing_Extensions", "zope.interface")."""
    names = []
    for _ in range(count):
        words = [rng.choice(WORDS) for _ in range(rng.randint(1, 3))]
        if rng.random() < 0.75:
            names.append("-".join(words))
            continue
        name = words[0]
        for word in words[1:]:
            name += rng.choice(SEPARATORS) + word
        names.append("".join(c.upper() if rng.random() < 0.3 else c for c in name))
    return names


def best_of(rounds, ours, reference):
    """The fastest seconds of each, alternating, and the results of the last round."""
    our_best = ref_best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        expected = reference()
        ref_best = min(ref_best, time.perf_counter() - start)
        start = time.perf_counter()
        results = ours()
        our_best = min(our_best, time.perf_counter() - start)
    return ref_best, our_best, expected, results


def report(title, count, unit, goal, timings, same):
    ref_seconds, our_seconds, expected, results = timings
    if not same(expected, results):
        sys.exit(f"{title}: tolve.config disagrees with packaging")
    print(title)
    print_rate("packaging", count, ref_seconds, unit)
    print_rate("tolve.config", count, our_seconds, unit)
    print_ratio(ref_seconds, our_seconds, goal)


def texts_of(items):
    return [str(item) for item in items]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=100_000)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    rng = random.Random(440)
    texts = version_texts(rng, args.count)
    names = project_names(rng, args.count)

    report(f"{args.count} versions parsed", args.count, "versions", 20,
           best_of(args.rounds, lambda: list(map(Version, texts)),
                   lambda: list(map(packaging.version.Version, texts))),
           lambda a, b: texts_of(a) == texts_of(b))
    report(f"{args.count} names canonicalised", args.count, "names", 10,
           best_of(args.rounds, lambda: list(map(canonicalize_name, names)),
                   lambda: list(map(packaging.utils.canonicalize_name, names))),
           lambda a, b: a == b)
    ours = list(map(Version, texts))
    theirs = list(map(packaging.version.Version, texts))
    report(f"{args.count} versions sorted", args.count, "versions", 3,
           best_of(args.rounds, lambda: sorted(ours), lambda: sorted(theirs)),
           lambda a, b: texts_of(a) == texts_of(b))


if __name__ == "__main__":
    main()
