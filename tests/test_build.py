"""`tolve.build.build_sdist` against a stand-in environment."""

import subprocess

import pytest
from stand_in_env import make_stand_in_env, stand_in_calls

from conftest import PYTHON

# Prepares the environment, marks where the build starts, then builds.
PROGRAM = """if True:
    import sys, tolve.build, tolve.venv
    venv = tolve.venv.VirtualEnvironment(".venv")
    for name in sys.argv[1:]:
        __import__("os").remove(".venv/bin/" + name)
    print("<<", flush=True)
    tolve.build.build_sdist(venv)
"""


def build_sdist(project, env, *removed):
    done = subprocess.run([PYTHON, "-c", PROGRAM, *removed], cwd=project, env=env,
                          capture_output=True, text=True)
    return done.returncode, done.stdout.split("<<\n", 1)[1], done.stderr


@pytest.fixture
def project(tmp_path):
    make_stand_in_env(tmp_path / ".venv")
    return tmp_path


def test_build_runs_the_build_front_end_in_the_environment(project, python_env):
    (project / "dist").mkdir()
    (project / "dist" / "demo-0.0.1.tar.gz").write_text("old")
    status, out, err = build_sdist(project, python_env)
    assert (status, err) == (0, "")
    assert out == "Building sdist...\nstand-in build: -um build --sdist\nsdist built successfully\n"
    assert stand_in_calls(project / ".venv")[-1] == "python -um build --sdist"
    assert (project / "dist" / "demo-0.0.1.tar.gz").read_text() == "old"


def test_failed_build_raises_after_its_output(project, python_env):
    (project / ".venv" / "build-status").write_text("3")
    status, out, err = build_sdist(project, python_env)
    assert status == 1
    assert out == "Building sdist...\nstand-in build: -um build --sdist\n"
    assert err.startswith("Traceback (most recent call last):\n")
    assert err.endswith("\nRuntimeError: sdist build failed\n")
    assert (project / "dist").is_dir()


@pytest.mark.parametrize("removed", ["activate", "python", "pip"])
def test_missing_environment_ends_the_process(project, python_env, removed):
    status, out, err = build_sdist(project, python_env, removed)
    assert (status, out) == (1, "")
    assert err == "Error: Virtual environment not found. Run 'tolve requirements' first.\n"
    assert not (project / "dist").exists()
    assert not any("build" in call for call in stand_in_calls(project / ".venv"))


@pytest.mark.parametrize("make_dist", [
    lambda dist: dist.write_text(""),
    lambda dist: dist.symlink_to(dist.parent / "nowhere"),
])
def test_dist_that_is_no_directory_fails_before_building(project, python_env, make_dist):
    make_dist(project / "dist")
    status, out, err = build_sdist(project, python_env)
    assert (status, out) == (1, "")
    assert err.endswith("\nFileExistsError: [Errno 17] File exists: 'dist'\n")


def test_build_sdist_doc(python_env):
    program = "import tolve.build; print(tolve.build.build_sdist.__doc__)"
    done = subprocess.run([PYTHON, "-c", program], env=python_env, capture_output=True, text=True)
    assert done.stdout == (
        "Build a source distribution.\n\nArgs:\n    venv: VirtualEnvironment instance.\n")
