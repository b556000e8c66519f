"""`tolve status`: one line each for the project, Docker and the environment."""

import pytest
from demo_project import make_demo_project
from stand_in_env import make_stand_in_env, stand_in_calls

PREPARATION = "Ensuring pip is installed...\nUpgrading pip...\n"


@pytest.fixture
def project(tmp_path):
    return make_demo_project(tmp_path / "project")


def test_status_creates_a_real_environment_and_reports_it(project, tolve, fake_docker):
    done = tolve("status", cwd=project)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == ("Creating virtual environment...\n" + PREPARATION
                           + "Project: demo-0.1.0\nDocker: installed\nVenv: installed\n")
    assert (project / ".venv" / "bin" / "pip").exists()
    assert fake_docker.calls() == [["docker", "--version"]]


@pytest.mark.parametrize("docker, shown", [("fake_docker", "installed"),
                                           ("no_docker", "missing")])
def test_docker_line(project, tolve, request, docker, shown):
    request.getfixturevalue(docker)
    make_stand_in_env(project / ".venv")
    done = tolve("status", cwd=project)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == (PREPARATION + "Project: demo-0.1.0\nDocker: " + shown
                           + "\nVenv: installed\n")


def test_failing_docker_counts_as_missing(project, tolve, fake_docker):
    fake_docker.fail("--version")
    make_stand_in_env(project / ".venv")
    done = tolve("status", cwd=project)
    assert done.stdout.endswith("Docker: missing\nVenv: installed\n")


@pytest.mark.parametrize("pyproject, line", [
    ("", "Project: None-None"),
    ('[project]\nname = "x"\nversion = ""\n', "Project: x-"),
    ('[project]\nversion = "2"\n', "Project: None-2"),
    # A version the build backend sets is no value here.
    ('[project]\nname = "attrs"\ndynamic = ["readme", "version"]\n', "Project: attrs-None"),
    ('[project]\nname = "x"\nversion = "1"\ndynamic = ["version"]\n', "Project: x-1"),
])
def test_project_line_writes_no_value_as_none(tmp_path, tolve, fake_docker, pyproject, line):
    (tmp_path / "pyproject.toml").write_text(pyproject)
    make_stand_in_env(tmp_path / ".venv")
    done = tolve("status", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout == PREPARATION + line + "\nDocker: installed\nVenv: installed\n"


@pytest.mark.parametrize("dynamic", ["", 'dynamic = ["readme"]\n', 'dynamic = "version"\n'])
def test_project_without_version_fails_after_preparing_the_environment(tmp_path, tolve,
                                                                        fake_docker, dynamic):
    (tmp_path / "pyproject.toml").write_text('[project]\nname = "x"\n' + dynamic)
    make_stand_in_env(tmp_path / ".venv")
    done = tolve("status", cwd=tmp_path)
    assert (done.returncode, done.stdout) == (1, PREPARATION)
    assert done.stderr.endswith("\nKeyError: 'version'\n")
    assert fake_docker.calls() == []


def test_no_project_file_fails_before_the_environment(tmp_path, tolve, fake_docker):
    make_stand_in_env(tmp_path / ".venv")
    done = tolve("status", cwd=tmp_path)
    assert (done.returncode, done.stdout) == (1, "")
    assert done.stderr.endswith("\nFileNotFoundError: pyproject.toml not found\n")
    assert stand_in_calls(tmp_path / ".venv") == []
