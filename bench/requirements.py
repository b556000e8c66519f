"""Parses 100,000 requirement strings with tolve.config and with packaging.

Run with the package installed:  python bench/requirements.py
Prints both throughputs and how many times faster tolve.config is.
"""

import itertools
import random
import time

import packaging.requirements

from tolve import config

COUNT = 100_000

SHAPES = [
    "{name}",
    "{name}>={v}",
    "{name}[{extra}]>={v},<{major}",
    "{name} (>={v}, !={v}.1) ; python_version >= '3.8'",
    "{name}=={v}.* ; sys_platform == 'linux' and platform_machine == 'x86_64'",
    "{name}~={v} ; python_version < '3.11' or (os_name == 'nt' and extra == 'Test')",
    "{name} @ https://example.com/{name}-{v}.tar.gz ; implementation_name == 'cpython'",
    "{name}[{extra},docs]==1.{minor}.post1",
]


def requirement_texts(count):
    rng = random.Random(508)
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


def throughput(parse, texts):
    start = time.perf_counter()
    for text in texts:
        parse(text)
    return len(texts) / (time.perf_counter() - start)


def main():
    texts = requirement_texts(COUNT)
    theirs = throughput(packaging.requirements.Requirement, texts)
    ours = throughput(config.Requirement, texts)
    print(f"packaging:    {theirs:12,.0f} requirements/s")
    print(f"tolve.config: {ours:12,.0f} requirements/s")
    print(f"ratio:        {ours / theirs:12.1f}x")


if __name__ == "__main__":
    main()
