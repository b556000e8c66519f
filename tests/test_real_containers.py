"""`tolve build` and `tolve test --wheel` in real containers: the private
engine of docker_engine.py and the images of images/, on this machine's
architecture and on aarch64 under the emulator of emulator.py. The
executable is built for this machine's architecture only (under the
emulator, Nuitka's compile would take many minutes); other architectures'
executables, a missing engine and failing runs are seen through the
stand-in client (test_wheel.py, test_executable.py).

The `docker` that tolve finds first logs its calls and passes them on to
the engine, but for the emulators' install: a privileged container, which
these machines do not start. That call it answers itself, and the tests
check that tolve made it.

Each project directory belongs to a user and group other than the tests'
own, as when a user's files are built by a root engine: what a container
leaves in dist/, build/ and the egg-info (at the top, or under src/ in a src
layout) is theirs.
"""

import os
import re
import shutil
import subprocess
import zipfile

import pytest
import tolve.wheel as wheel
from demo_project import make_demo_project
from fake_docker import FakeDocker
from stand_in_env import make_stand_in_env

from conftest import run_tolve

pytestmark = [pytest.mark.real_engine, pytest.mark.xdist_group("real-engine")]

HOST = os.uname().machine
ARCHES = list(dict.fromkeys([HOST, "aarch64"]))
# The e_machine field of each architecture's ELF files.
ELF_MACHINE = {"x86_64": 62, "aarch64": 183}
BUILDER = wheel.get_python_image("3.11", "glibc")
VERSION = ["docker", "--version"]
EMULATORS = ["docker", "run", "--privileged", "--rm", wheel.BINFMT_IMAGE, "--install", "all"]
OWNER = (4321, 4322)
PREPARATION = ["Ensuring pip is installed...", "Upgrading pip...", "Installing build tools..."]

MAIN = """\
import sys

print("demo says", *sys.argv[1:])
"""

SETUP_PY = """\
from setuptools import Extension, setup

setup(ext_modules=[Extension("demo._speed", ["demo/_speed.c"])])
"""

EXTENSION = """\
#define PY_SSIZE_T_CLEAN
#include <Python.h>

static PyObject *twice(PyObject *self, PyObject *arg) {
  long value = PyLong_AsLong(arg);
  if (value == -1 && PyErr_Occurred()) return NULL;
  return PyLong_FromLong(2 * value);
}

static PyMethodDef methods[] = {{"twice", twice, METH_O, NULL}, {NULL, NULL, 0, NULL}};
static struct PyModuleDef module = {PyModuleDef_HEAD_INIT, "_speed", NULL, -1, methods};

PyMODINIT_FUNC PyInit__speed(void) { return PyModule_Create(&module); }
"""

EXTENSION_TESTS = """\
import platform

import demo
from demo import _speed


def test_twice():
    assert _speed.twice(21) == 42


def test_the_installed_wheel_is_tested():
    assert not demo.__file__.startswith("/src/")


def test_runs_on_the_target():
    assert platform.machine() == TARGET
"""


@pytest.fixture(scope="module", params=ARCHES)
def arch(request, docker_engine):
    """The target architecture; a foreign one is emulated."""
    if request.param != HOST:
        request.getfixturevalue("aarch64_emulation")
    return request.param


def engine_client(directory, engine):
    """The logging `docker` of this module's docstring and the environment
    that puts it first on PATH."""
    client = FakeDocker(directory, real=shutil.which("docker"))
    client.answer(*EMULATORS[1:])
    return client, dict(engine.env(), PATH=client.path(os.environ["PATH"]))


def emulated(arch, item):
    """`item` as a one-item list when `arch` is emulated, else no item."""
    return [item] if arch != HOST else []


def assert_one_container(client, arch):
    """The Docker check, the emulators' install for a foreign `arch`, then
    the one container run."""
    calls = client.calls()
    assert calls[:-1] == [VERSION, *emulated(arch, EMULATORS)]
    assert calls[-1][:3] == ["docker", "run", "--rm"]


def use_builder(engine, arch):
    """Gives the builder image of `arch` the name tolve runs it by, which
    names no architecture."""
    done = engine.docker("tag", f"{BUILDER}-{arch}", BUILDER)
    assert done.returncode == 0, done.stderr


def elf_machine(data):
    assert data[:4] == b"\x7fELF"
    return int.from_bytes(data[18:20], "little")


def new_project(root, files=None):
    """A `tolve init` project with the stand-in environment (the container
    steps are what these tests are about), owned by OWNER."""
    make_demo_project(root)
    make_stand_in_env(root / ".venv")
    for name, text in (files or {}).items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)
    os.chown(root, *OWNER)
    return root


def owner(path):
    info = os.lstat(path)
    return info.st_uid, info.st_gid


def owners(directory):
    """The owners and groups of `directory` and of everything in it."""
    return {owner(path) for path in [directory, *directory.rglob("*")]}


def tags(wheel_path):
    with zipfile.ZipFile(wheel_path) as archive:
        names = archive.namelist()
        [info] = [n for n in names if n.endswith(".dist-info/WHEEL")]
        lines = archive.read(info).decode().splitlines()
    return names, [line.removeprefix("Tag: ") for line in lines if line.startswith("Tag: ")]


def after(lines, first, then):
    """`then` is a line that comes after the line `first`."""
    return then in lines[lines.index(first) + 1:]


@pytest.fixture(scope="module")
def native_build(arch, docker_engine, tmp_path_factory):
    """A project with a C extension and tests of it, built with --native-wheel
    for `arch`."""
    work = tmp_path_factory.mktemp("native")
    project = new_project(work / "demo", {
        "setup.py": SETUP_PY,
        "demo/_speed.c": EXTENSION,
        "tests/test_speed.py": EXTENSION_TESTS.replace("TARGET", repr(arch)),
    })
    client, env = engine_client(work / "docker", docker_engine)
    done = run_tolve("build", "--native-wheel", "--arch", arch, cwd=project, env=env)
    return project, done, client


def test_pure_wheel(arch, docker_engine, tmp_path):
    project = new_project(tmp_path / "demo")
    (project / "build").mkdir()
    (project / "build" / "stale").write_text("")
    client, env = engine_client(tmp_path / "docker", docker_engine)
    setup = 'echo "setup in $PWD on $(uname -m), network: $(ls /sys/class/net)"'
    done = run_tolve("build", "--wheel", "--arch", arch, "--setup", setup,
                     "--teardown", 'echo "teardown sees $(ls dist)"', cwd=project, env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    assert_one_container(client, arch)
    lines = done.stdout.splitlines()
    first = [*PREPARATION, f"Building manylinux wheel for {arch} (glibc) with Python 3.11...",
             *emulated(arch, "fake docker: run --privileged"),
             f"setup in /src on {arch}, network: lo"]
    assert lines[:len(first)] == first
    assert after(lines, "Successfully built demo-0.1.0-py3-none-any.whl",
                 "teardown sees demo-0.1.0-py3-none-any.whl")
    assert lines[-1] == f"Manylinux wheel built for {arch}"

    assert os.listdir(project / "dist") == ["demo-0.1.0-py3-none-any.whl"]
    names, wheel_tags = tags(project / "dist" / "demo-0.1.0-py3-none-any.whl")
    assert "demo/__init__.py" in names and wheel_tags == ["py3-none-any"]
    assert not (project / "build" / "stale").exists()
    assert not (project / "wheelhouse").exists()
    for directory in ("dist", "build", "demo.egg-info"):
        assert owners(project / directory) == {OWNER}, directory


def test_src_layout_builds_leave_nothing_of_root(docker_engine, tmp_path):
    """A src layout keeps its package and its egg-info under src/: the
    executable is compiled from there, and everything both builds left in
    the project is the project's."""
    project = new_project(tmp_path / "demo", {"demo/__main__.py": MAIN})
    (project / "src").mkdir()
    (project / "demo").rename(project / "src" / "demo")
    pyproject = project / "pyproject.toml"
    text = pyproject.read_text()
    find = "[tool.setuptools.packages.find]\n"
    assert find in text
    pyproject.write_text(text.replace(find, find + 'where = ["src"]\n'))
    use_builder(docker_engine, HOST)
    before = set(project.rglob("*"))
    done = run_tolve("build", "--wheel", "--executable", "--arch", HOST, cwd=project,
                     env=docker_engine.env())
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    assert f"Manylinux wheel built for {HOST}" in lines
    assert lines[-1] == f"Executable built for {HOST}"

    assert (project / "src" / "demo.egg-info").is_dir()
    assert not list(project.glob("*.egg-info"))
    names, _ = tags(project / "dist" / "demo-0.1.0-py3-none-any.whl")
    assert "demo/__init__.py" in names and "demo/__main__.py" in names
    executable = project / "dist" / f"demo-{HOST}-cp311-cp311-glibc"
    ran = subprocess.run([executable, "hello"], cwd=tmp_path, capture_output=True, text=True,
                         timeout=120)
    assert (ran.returncode, ran.stdout) == (0, "demo says hello\n")
    # tolve itself, on the host, logs to the stand-in .venv.
    left = {path for path in set(project.rglob("*")) - before
            if path.relative_to(project).parts[0] != ".venv"}
    rooted = sorted(str(path) for path in left if owner(path) != OWNER)
    assert left and not rooted, rooted


def test_native_wheel_is_repaired_and_replaces_the_raw_one(arch, native_build):
    project, done, client = native_build
    assert done.returncode == 0, done.stdout + done.stderr
    assert_one_container(client, arch)
    assert done.stdout.splitlines()[-1] == f"Manylinux wheel built for {arch}"
    [repaired] = os.listdir(project / "dist")
    assert re.fullmatch(rf"demo-0\.1\.0-cp311-cp311-manylinux\S*_{arch}\.whl", repaired)
    # auditwheel logs to standard error.
    assert f"Fixed-up wheel written to /src/wheelhouse/{repaired}" in done.stderr
    names, wheel_tags = tags(project / "dist" / repaired)
    extension = f"demo/_speed.cpython-311-{arch}-linux-gnu.so"
    assert extension in names
    with zipfile.ZipFile(project / "dist" / repaired) as archive:
        assert elf_machine(archive.read(extension)) == ELF_MACHINE[arch]
    assert wheel_tags and all(re.fullmatch(rf"cp311-cp311-manylinux\S*_{arch}", t)
                              for t in wheel_tags)
    assert not (project / "wheelhouse").exists()
    assert owners(project / "build") == {OWNER}
    # The repaired wheel is moved into dist/ after the ownership change, so
    # it keeps the container's user.
    assert owner(project / "dist") == OWNER
    assert owner(project / "dist" / repaired) == (0, 0)


def test_wheel_tests_pass_against_the_installed_wheel(arch, docker_engine, native_build,
                                                      tmp_path):
    project, built, _ = native_build
    assert built.returncode == 0, built.stdout + built.stderr
    [repaired] = os.listdir(project / "dist")
    use_builder(docker_engine, arch)
    client, env = engine_client(tmp_path / "docker", docker_engine)
    done = run_tolve("test", "--wheel", "--arch", arch,
                     "--setup", "echo setup runs first", "--teardown", "echo teardown runs last",
                     cwd=project, env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    assert_one_container(client, arch)
    lines = done.stdout.splitlines()
    first = [*emulated(arch, "fake docker: run --privileged"),
             f"Testing wheel dist/{repaired} on {BUILDER}...", "setup runs first"]
    assert lines[:len(first)] == first
    assert any(line.startswith(f"Processing ./dist/{repaired}") for line in lines)
    assert "Successfully installed demo-0.1.0" in lines
    for test in ("test_twice", "test_the_installed_wheel_is_tested", "test_runs_on_the_target"):
        assert f"tests/test_speed.py::{test} PASSED" in done.stdout
    assert lines[-2:] == ["teardown runs last", "Wheel tests passed"]


def test_failing_wheel_tests_end_the_command(arch, docker_engine, native_build, tmp_path):
    built_project, built, _ = native_build
    assert built.returncode == 0, built.stdout + built.stderr
    project = tmp_path / "demo"
    shutil.copytree(built_project, project, symlinks=True)
    (project / "tests" / "test_fails.py").write_text("def test_fails():\n    assert 2 + 2 == 5\n")
    use_builder(docker_engine, arch)
    client, env = engine_client(tmp_path / "docker", docker_engine)
    done = run_tolve("test", "--wheel", "--arch", arch, cwd=project, env=env)
    assert done.returncode == 1
    assert_one_container(client, arch)
    [repaired] = os.listdir(project / "dist")
    assert done.stdout.startswith("".join(
        line + "\n" for line in [*emulated(arch, "fake docker: run --privileged"),
                                 f"Testing wheel dist/{repaired} on {BUILDER}..."]))
    assert "tests/test_speed.py::test_runs_on_the_target PASSED" in done.stdout
    assert "tests/test_speed.py::test_twice PASSED" in done.stdout
    assert "FAILED tests/test_fails.py::test_fails - assert (2 + 2) == 5" in done.stdout
    assert "Wheel tests passed" not in done.stdout
    assert done.stderr.startswith("Traceback (most recent call last):\n")
    assert "subprocess.CalledProcessError: Command '['docker', 'run', '--rm'," in done.stderr
    assert done.stderr.endswith(" returned non-zero exit status 1.\n")


def test_executable_runs_on_the_host(docker_engine, tmp_path):
    project = new_project(tmp_path / "demo", {"demo/__main__.py": MAIN})
    use_builder(docker_engine, HOST)
    done = run_tolve("build", "--executable", "--arch", HOST, cwd=project,
                     env=docker_engine.env())
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    assert lines[:4] == [*PREPARATION,
                         f"Building executables for {HOST} (glibc) with Python 3.11..."]
    assert lines[-1] == f"Executable built for {HOST}"
    # The builder's /bin/sh understands the script's [[ ]] test.
    assert "[[" not in done.stdout + done.stderr

    executable = project / "dist" / f"demo-{HOST}-cp311-cp311-glibc"
    assert os.listdir(project / "dist") == [executable.name]
    assert os.access(executable, os.X_OK)
    ran = subprocess.run([executable, "hello", "world"], cwd=tmp_path, capture_output=True,
                         text=True, timeout=120)
    assert (ran.returncode, ran.stdout) == (0, "demo says hello world\n")
    # The editable install leaves the egg-info at the top, which `clean` removes.
    for directory in ("dist", "build", "demo.egg-info"):
        assert owners(project / directory) == {OWNER}, directory
