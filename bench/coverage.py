"""Requirement coverage: tolve.config against a plain Python version of the
same algorithm on top of `packaging`, on the same inputs, in one run.

    python bench/coverage.py [--count N] [--repeat R]

Prints both timings and the ratio (reference time / tolve time).
"""
import argparse
import gc
import random
import time

from packaging.requirements import Requirement
from packaging.specifiers import SpecifierSet
from packaging.utils import canonicalize_name
from packaging.version import Version

PLATFORMS = ["linux", "darwin", "win32"]


# The reference: the algorithm step by step, on packaging's types.


def get_min_version(spec):
    lowest = None
    for clause in spec:
        version = Version(clause.version)
        if clause.operator == ">=" and (lowest is None or version < lowest):
            lowest = version
        if clause.operator == "==" and (lowest is None or version < lowest):
            lowest = version
    return None if lowest is None else str(lowest)


def first_clause(spec, operator):
    return next((clause.version for clause in spec if clause.operator == operator), None)


def specifier_covers(exp_spec, act_spec):
    exp_exact = first_clause(exp_spec, "==")
    act_exact = first_clause(act_spec, "==")
    if exp_exact is not None:
        if act_exact is None:
            act_min = get_min_version(act_spec)
            if act_min is None:
                return False
            return Version(act_min) >= Version(exp_exact)
        return exp_exact == act_exact
    exp_min = get_min_version(exp_spec)
    act_min = get_min_version(act_spec)
    if exp_min is None:
        return True
    if act_min is None:
        return False
    return Version(act_min) >= Version(exp_min)


def generate_marker_environments(requires_python):
    lower = first_clause(SpecifierSet(requires_python), ">=")
    test_version = requires_python if lower is None else lower
    return [
        {
            "python_version": test_version,
            "python_full_version": test_version + ".0",
            "sys_platform": platform,
            "platform_system": platform[0].upper() + platform[1:].lower(),
        }
        for platform in PLATFORMS
    ]


def marker_covers(exp_marker, act_marker, requires_python):
    if exp_marker == act_marker or act_marker is None:
        return True
    for environment in generate_marker_environments(requires_python):
        try:
            exp_result = True if exp_marker is None else exp_marker.evaluate(environment)
            act_result = act_marker.evaluate(environment)
        except Exception:
            continue
        if exp_result and not act_result:
            return False
    return True


def group(requirements):
    groups = {}
    for requirement in requirements:
        groups.setdefault(canonicalize_name(requirement.name), []).append(requirement)
    return groups


def requirements_not_satisfied_by(expected, actual, requires_python):
    expected_groups = group([Requirement(text) for text in expected])
    actual_groups = group([Requirement(text) for text in actual])
    not_covered = []
    for name, members in expected_groups.items():
        candidates = actual_groups.get(name)
        for exp in members:
            if candidates is None or not any(
                marker_covers(exp.marker, act.marker, requires_python)
                and exp.extras <= act.extras
                and specifier_covers(exp.specifier, act.specifier)
                for act in candidates
            ):
                not_covered.append(str(exp))
    return not_covered


# The inputs: two lists of requirements over the same set of project names,
# with extras, version clauses and environment markers.


def requirement_texts(rng, count, names):
    texts = []
    for _ in range(count):
        name = rng.choice(names)
        extras = rng.choice(["", "[test]", "[a,b]"])
        clauses = rng.sample([">=1.0", ">=2.1", "<4", "!=2.5", "==2.1", "~=3.0", ">1"], rng.randint(0, 2))
        if sum(clause.startswith("==") for clause in clauses) > 1:
            clauses = clauses[:1]
        marker = rng.choice(
            ["", "", "; sys_platform == 'linux'", "; python_version >= '3.12'",
             "; platform_system != 'Windows' and python_version < '3.14'"]
        )
        texts.append(f"{name}{extras}{','.join(clauses)}{marker}")
    return texts


def inputs(count, seed=1):
    rng = random.Random(seed)
    names = [f"package-{i}" for i in range(count // 2)] + [f"Package_{i}" for i in range(count // 4)]
    return requirement_texts(rng, count, names), requirement_texts(rng, count, names)


def timed(function):
    # As timeit does, without the cyclic garbage collector's pauses.
    gc.collect()
    gc.disable()
    try:
        start = time.perf_counter()
        result = function()
        return time.perf_counter() - start, result
    finally:
        gc.enable()


def best_times(first, second, repeat):
    """The best time of each, the two run in turn so that both meet the same load."""
    first_times, second_times = [], []
    for _ in range(repeat):
        first_time, first_result = timed(first)
        second_time, second_result = timed(second)
        first_times.append(first_time)
        second_times.append(second_time)
    return (min(first_times), first_result), (min(second_times), second_result)


def main():
    from tolve.config import requirements_not_satisfied_by as ours

    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=5000, help="requirements in each list")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    expected, actual = inputs(args.count)
    requires_python = ">=3.11"
    (ours_time, ours_result), (ref_time, ref_result) = best_times(
        lambda: ours(expected, actual, requires_python),
        lambda: requirements_not_satisfied_by(expected, actual, requires_python),
        args.repeat,
    )
    normal = lambda texts: [str(Requirement(text)) for text in texts]  # noqa: E731
    agree = normal(ours_result) == normal(ref_result)
    print(f"lists of {args.count} requirements, {len(ref_result)} not covered, results agree: {agree}")
    print(f"reference (packaging): {ref_time * 1000:9.1f} ms")
    print(f"tolve.config:          {ours_time * 1000:9.1f} ms")
    print(f"ratio: {ref_time / ours_time:.1f}x")


if __name__ == "__main__":
    main()
