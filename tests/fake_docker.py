"""A stand-in `docker` client for tests: no engine is needed.

The `fake_docker` fixture puts a `docker` program on PATH, in place of any
other (for this process and every child it starts), that appends its argument vector, as one
JSON line, to a log, prints one line to standard output and exits with 0,
or with the status a test chose for calls whose arguments begin with a given
prefix:

    def test_build(fake_docker):
        fake_docker.fail("run", status=3)     # `docker run ...` exits with 3
        ...
        assert fake_docker.calls() == [["docker", "--version"], ...]

Given a real client, the program passes every call that no rule matches on
to it, still logging it first: a test then runs containers for real and
answers only the calls it chose (`fake.answer(...)`) itself.

The `no_docker` fixture leaves no `docker` anywhere on PATH, and every other
program where it was.
"""

import json
import os
import sys
from pathlib import Path

import pytest

# Paths are written into the program itself, so it keeps working in children
# whose environment was copied before the fixture ran.
PROGRAM = """\
#!{python} -IS
import json, os, sys
args = sys.argv[1:]
real = {real!r}
with open({log!r}, "a") as log:
    log.write(json.dumps(["docker", *args]) + "\\n")
with open({rules!r}) as rules:
    rule = next((r for r in json.load(rules) if args[:len(r["prefix"])] == r["prefix"]), None)
if rule is None and real:
    os.execv(real, [real, *args])
if args == ["--version"]:
    print("Docker version 0.0.0-fake, build fake")
    print("fake docker: version check", file=sys.stderr)
else:
    print("fake docker:", " ".join(args[:2]))
if rule and rule["vanish"]:
    os.remove(sys.argv[0])
sys.exit(rule["status"] if rule else 0)
"""


class FakeDocker:
    def __init__(self, directory: Path, real: str | None = None):
        """`real`: the client that calls no rule matches are passed on to."""
        self.bin_dir = directory / "bin"
        self.bin_dir.mkdir(parents=True)
        self.program = self.bin_dir / "docker"
        self.log = directory / "calls.jsonl"
        self.log.touch()
        self._rules_file = directory / "rules.json"
        self._rules = []
        self._save_rules()
        self.program.write_text(
            PROGRAM.format(python=sys.executable, log=str(self.log), rules=str(self._rules_file),
                           real=real)
        )
        self.program.chmod(0o755)

    def fail(self, *prefix, status=1):
        """Calls whose arguments begin with `prefix` exit with `status`.

        The first rule that matches a call decides; calls no rule matches exit 0.
        """
        self._add_rule(prefix, status, vanish=False)

    def answer(self, *prefix):
        """Calls whose arguments begin with `prefix` exit with 0, also when
        the others are passed on to a real client."""
        self._add_rule(prefix, 0, vanish=False)

    def vanish_after(self, *prefix):
        """The program deletes itself after a call whose arguments begin with `prefix`."""
        self._add_rule(prefix, 0, vanish=True)

    def calls(self):
        """The argument vector of every call so far, "docker" first, in order."""
        return [json.loads(line) for line in self.log.read_text().splitlines()]

    def path(self, base):
        """The search path `base` with the fake first."""
        return f"{self.bin_dir}{os.pathsep}{base}"

    def _add_rule(self, prefix, status, vanish):
        self._rules.append({"prefix": list(prefix), "status": status, "vanish": vanish})
        self._save_rules()

    def _save_rules(self):
        self._rules_file.write_text(json.dumps(self._rules))


def path_without_docker(shadow_root: Path):
    """PATH with every `docker` program on it hidden.

    A directory that holds one stands in for a directory of links to its
    other entries, made under `shadow_root`: the system's own tools often
    share a directory with a real client and must stay on the path.
    """
    kept = []
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        if directory and os.path.lexists(os.path.join(directory, "docker")):
            shadow = shadow_root / str(len(kept))
            shadow.mkdir(parents=True)
            for entry in os.scandir(directory):
                if entry.name != "docker":
                    (shadow / entry.name).symlink_to(entry.path)
            directory = str(shadow)
        kept.append(directory)
    return os.pathsep.join(kept)


@pytest.fixture
def fake_docker(tmp_path, monkeypatch):
    fake = FakeDocker(tmp_path / "fake-docker")
    # Any real client is hidden too, so no call can reach an engine, also
    # after the fake has removed itself.
    monkeypatch.setenv("PATH", fake.path(path_without_docker(tmp_path / "no-docker")))
    return fake


@pytest.fixture
def no_docker(tmp_path, monkeypatch):
    monkeypatch.setenv("PATH", path_without_docker(tmp_path / "no-docker"))
