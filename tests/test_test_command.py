"""`tolve test`: pytest or the configured lines in `.venv`, or a container test."""

import os

import pytest
from demo_project import make_demo_project
from stand_in_env import make_stand_in_env, stand_in_calls

from conftest import run_tolve

PREPARATION = "Ensuring pip is installed...\nUpgrading pip...\nInstalling test tools...\n"

TEST_FILE = """\
import os


def test_ok():
    assert os.environ.get("DEMO_FAIL") != "1"
"""


def make_project(root):
    make_demo_project(root)
    (root / "tests").mkdir()
    (root / "tests" / "test_ok.py").write_text(TEST_FILE)
    return root


def set_test_lines(project, lines):
    """Rewrites [tool.tolve] test; None leaves the key out."""
    pyproject = project / "pyproject.toml"
    text = pyproject.read_text().split("\n[tool.tolve]\n")[0]
    if lines is not None:
        text += "\n[tool.tolve]\ntest = [" + ", ".join(f"'''{line}'''" for line in lines) + "]\n"
    pyproject.write_text(text)


def run_test(project, *args, env=None):
    done = run_tolve("test", *args, cwd=project, env=env)
    # The first run in a project also creates the environment.
    out = done.stdout.removeprefix("Creating virtual environment...\n")
    return done.returncode, out, done.stderr


@pytest.fixture(scope="module")
def project(tmp_path_factory):
    """One project with a real environment for this module's tests, each of
    which sets the test lines it needs."""
    return make_project(tmp_path_factory.mktemp("real") / "demo")


@pytest.mark.parametrize("fail, status", [("0", 0), ("1", 1)])
def test_without_lines_pytest_runs_on_tests_whatever_path_is_given(project, fail, status):
    set_test_lines(project, None)
    env = dict(os.environ, DEMO_FAIL=fail)
    code, out, err = run_test(project, "elsewhere/", env=env)
    assert code == status, out + err
    assert out.startswith(PREPARATION)
    assert "tests/test_ok.py::test_ok " + ("PASSED" if status == 0 else "FAILED") in out
    venv_python = project / ".venv" / "bin" / "python"
    assert "platform linux -- Python 3.11" in out and str(venv_python.parent.parent) in out


def test_lines_run_with_the_environment_activated(project):
    set_test_lines(project, [
        'echo "venv=$VIRTUAL_ENV"',
        "python -c 'import sys, demo; print(\"prefix=\" + sys.prefix)'",
    ])
    code, out, err = run_test(project)
    venv = project / ".venv"
    assert (code, err) == (0, "")
    assert out == PREPARATION + f"venv={venv}\nprefix={venv}\n"


def test_lines_stop_at_the_first_failure(project):
    set_test_lines(project, ["echo first; exit 3", "echo second"])
    assert run_test(project) == (3, PREPARATION + "first\n", "")


def test_a_line_with_line_breaks_gives_several_lines(project):
    set_test_lines(project, ["echo one\nfalse\necho two"])
    assert run_test(project) == (1, PREPARATION + "one\n", "")


def test_empty_lines_only_activate(project):
    set_test_lines(project, [])
    assert run_test(project) == (0, PREPARATION, "")


# A real environment's own scripts cannot live under a path with a double
# quote, so the harsher name gets the stand-in.
@pytest.mark.parametrize("name, stand_in", [
    ("it's a project", False),
    ("it's a \"project\" $HOME `false` \\", True),
])
def test_a_project_path_with_a_blank_and_a_quote(tmp_path, name, stand_in):
    project = make_project(tmp_path / name)
    if stand_in:
        make_stand_in_env(project / ".venv")
    set_test_lines(project, ['test "$VIRTUAL_ENV" = "$PWD/.venv"', 'echo "$(which python)"'])
    code, out, err = run_test(project)
    assert (code, err) == (0, "")
    assert out == PREPARATION + f"{project}/.venv/bin/python\n"


@pytest.mark.parametrize("pyproject", ["[project]\n", 'version = "1"\n'])
@pytest.mark.parametrize("wheel", [[], ["--wheel"]])
def test_a_project_without_a_name_fails(tmp_path, tolve, pyproject, wheel):
    (tmp_path / "pyproject.toml").write_text(pyproject)
    done = tolve("test", *wheel, cwd=tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (1, "", "Error: Project name missing\n")
    assert not (tmp_path / ".venv").exists()


@pytest.mark.parametrize("value", ['"pytest"', '["ok", 1]'])
@pytest.mark.parametrize("wheel", [[], ["--wheel"]])
def test_lines_that_are_no_array_of_texts_are_refused(tmp_path, tolve, value, wheel):
    (tmp_path / "pyproject.toml").write_text(f'[project]\nname = "x"\n[tool.tolve]\ntest = {value}\n')
    make_stand_in_env(tmp_path / ".venv")
    done = tolve("test", *wheel, cwd=tmp_path)
    assert (done.returncode, done.stdout) == (1, "")
    assert done.stderr.startswith("Traceback (most recent call last):\n")
    assert "\nAssertionError: " in done.stderr
    assert stand_in_calls(tmp_path / ".venv") == []


@pytest.mark.parametrize("python, version", [([], "3.10"), (["--python", ""], "3.10"),
                                             (["--python", "3.13"], "3.13")])
@pytest.mark.parametrize("lines", [None, ["echo one", "echo two"]])
def test_wheel_runs_in_a_container_without_a_local_environment(tmp_path, fake_docker, python,
                                                                version, lines):
    project = make_project(tmp_path / "project")
    pyproject = project / "pyproject.toml"
    pyproject.write_text(pyproject.read_text().replace(">=3.11", ">=3.10,<4"))
    set_test_lines(project, lines)
    (project / "dist").mkdir()
    (project / "dist" / "demo-0.1.0-py3-none-any.whl").write_text("")
    done = run_tolve("test", "--wheel", *python, cwd=project)
    assert (done.returncode, done.stderr) == (0, "")
    [run] = [call for call in fake_docker.calls() if call[1] == "run"]
    assert any(arg.endswith(f":{version}-glibc") for arg in run)
    commands = "echo one\necho two\n" if lines else "python -m pytest -vv tests\n"
    assert commands in run[-1]
    assert not (project / ".venv").exists()


def test_an_empty_name_is_a_name(tmp_path, fake_docker):
    (tmp_path / "pyproject.toml").write_text('[project]\nname = ""\n')
    (tmp_path / "dist").mkdir()
    (tmp_path / "dist" / "x-1-py3-none-any.whl").write_text("")
    done = run_tolve("test", "--wheel", cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, "")
    assert [call[1] for call in fake_docker.calls()] == ["--version", "run"]
