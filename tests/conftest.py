import os
import shutil
import subprocess
import sys

import pytest

# The stand-in Docker client's fixtures, the private engine's and its
# emulator's, for every test file.
pytest_plugins = ["fake_docker", "docker_engine", "emulator"]


def run_tolve(*args, cwd=None, env=None, input=None, timeout=600):
    """Runs the installed `tolve` command and returns the completed process."""
    return subprocess.run(
        [shutil.which("tolve") or "tolve", *args],
        cwd=cwd,
        env=env,
        input=input,
        capture_output=True,
        text=True,
        timeout=timeout,
    )


@pytest.fixture
def tolve():
    return run_tolve


@pytest.fixture
def python_env():
    """The environment for child interpreters, without the test runner's own paths."""
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    return env


PYTHON = sys.executable
