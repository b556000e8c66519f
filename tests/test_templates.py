import subprocess
import sys
import tomllib
import zipfile

import pytest
import yaml

from test_init import options


@pytest.fixture
def project(tolve, tmp_path):
    """A project made by init, with a test of its own."""
    out = tolve("init", *options(name="my-demo", description="Says 'hi'"), cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    (tmp_path / "tests").mkdir()
    (tmp_path / "tests" / "test_it.py").write_text("def test_it():\n    assert True\n")
    return tmp_path


def test_rendered_project_file(project):
    config = tomllib.loads((project / "pyproject.toml").read_text())
    metadata = {"version": None, "dependencies": None, "classifiers": None}
    assert config["project"] | metadata == {
        "name": "my-demo",
        "version": None,
        "description": "Says 'hi'",
        "license": "MIT",
        "authors": [{"name": "Ann Dev", "email": "ann@example.org"}],
        "requires-python": ">=3.11",
        "dependencies": None,
        "keywords": ["my-demo"],
        "classifiers": None,
        "optional-dependencies": {"test": ["pytest"]},
    }
    assert "Programming Language :: Python :: 3.11" in config["project"]["classifiers"]
    assert config["build-system"]["build-backend"] == "setuptools.build_meta"
    assert config["build-system"]["requires"] == ["setuptools>=77"]
    assert config["tool"]["pyright"]["exclude"] == [".venv", "build", "dist"]
    assert config["tool"]["ruff"]["exclude"] == [".venv", "build", "dist"]


def test_rendered_workflow_runs_the_projects_tolve_commands(project):
    workflow = yaml.safe_load((project / ".github" / "workflows" / "build.yml").read_text())
    assert workflow["name"] == "my-demo"
    runs = [step.get("run") for job in workflow["jobs"].values() for step in job["steps"]]
    for command in ["tolve lint --workflow", "tolve requirements test", "tolve test",
                    "tolve build --sdist --wheel"]:
        assert command in runs
    setup = workflow["jobs"]["test"]["steps"][1]
    assert setup["with"]["python-version"] == "${{ matrix.python-version }}"


def test_rendered_project_matches_its_template(tolve, project):
    out = tolve("config-diff", "--workflow", cwd=project)
    assert (out.returncode, out.stderr) == (0, "")


def test_rendered_project_builds_with_its_package(project):
    out = subprocess.run(
        [sys.executable, "-m", "pip", "wheel", "--quiet", "--no-deps", "--wheel-dir", "wheels", "."],
        cwd=project, capture_output=True, text=True, timeout=600,
    )
    assert out.returncode == 0, out.stderr
    (wheel,) = (project / "wheels").iterdir()
    names = zipfile.ZipFile(wheel).namelist()
    assert "my-demo/__init__.py" in names
    assert not any(name.startswith("tests/") for name in names)
