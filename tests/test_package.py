import subprocess
import sys
from importlib.metadata import version

import pytest

ALL_MODULES = [
    "tolve",
    "tolve.__main__",
    "tolve.build",
    "tolve.cli",
    "tolve.config",
    "tolve.executable",
    "tolve.lint",
    "tolve.venv",
    "tolve.wheel",
]


def python(code, **kwargs):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, **kwargs)


def test_import_loads_only_the_package():
    out = python("import tolve, sys; print(sorted(m for m in sys.modules if m.startswith('tolve')))")
    assert out.stdout.strip() == "['tolve']"


def test_loading_cli_loads_every_module():
    out = python(
        "import tolve.cli, sys; print(sorted(m for m in sys.modules if m.startswith('tolve')))"
    )
    assert out.stdout.strip() == str(sorted(ALL_MODULES))


def test_package_doc_and_version():
    import tolve

    assert tolve.__doc__ == "tolve - A Python module to replace Makefile workflows."
    assert tolve.__version__ == version("tolve")


@pytest.mark.parametrize(
    "module, doc",
    [
        ("tolve.cli", "Main CLI for tolve."),
        ("tolve.__main__", "Entry point for python -m tolve."),
        ("tolve.build", "Build management for tolve."),
        ("tolve.wheel", "Docker-based manylinux wheel building for tolve."),
        ("tolve.executable", None),
    ],
)
def test_module_doc_texts(module, doc):
    import importlib

    assert importlib.import_module(module).__doc__ == doc


def test_modules_live_in_the_package_binary():
    import tolve
    import tolve.lint

    assert tolve.lint.__file__ == tolve.__file__
    assert tolve.__file__.endswith(".so")


@pytest.mark.parametrize(
    "command",
    [["tolve"], [sys.executable, "-m", "tolve"], [sys.executable, "-m", "tolve.cli"]],
    ids=["script", "-m tolve", "-m tolve.cli"],
)
def test_version_from_every_entry(command, tmp_path):
    out = subprocess.run([*command, "--version"], capture_output=True, text=True, cwd=tmp_path)
    assert (out.returncode, out.stdout, out.stderr) == (0, f"tolve {version('tolve')}\n", "")


def test_version_is_dev_outside_an_installed_distribution(tmp_path):
    import shutil
    import tolve

    package = tmp_path / "tolve"
    shutil.copytree(tolve.__file__.rsplit("/", 1)[0], package)
    # Hide the installed distribution's metadata by running with isolated paths.
    code = (
        "import sys; sys.path[:] = [p for p in sys.path if 'site-packages' not in p];"
        f"sys.path.insert(0, {str(tmp_path)!r}); import tolve; print(tolve.__version__)"
    )
    out = python(code)
    assert out.stdout.strip() == "dev", out.stderr
