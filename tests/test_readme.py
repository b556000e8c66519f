"""The README's examples, read from README.md and run as a new user would, with
the suite's stand-ins where the package index (a stand-in `.venv`, stand-in
linters) or Docker (the stand-in client) would be needed: when the tool or
the README changes, the two cannot drift apart unseen."""

import os
import re
import shlex
import subprocess
import tomllib
from pathlib import Path

import pytest
import tolve.wheel
from stand_in_env import make_stand_in_env, stand_in_calls

from conftest import run_tolve

ROOT = Path(__file__).resolve().parent.parent
README = (ROOT / "README.md").read_text()
LINTERS = ["ruff", "basedpyright", "dodgy", "pyroma"]

# Stands in for a linter module that the environment's python runs: notes its
# name, working directory and arguments, and exits with the status that
# README_LINTER_STATUS_<name> sets (passes without it).
LINTER = """\
import os, sys
with open(os.environ["README_LINTER_LOG"], "a") as log:
    log.write(" ".join([{name!r}, os.getcwd(), *sys.argv[1:]]) + "\\n")
sys.exit(int(os.environ.get("README_LINTER_STATUS_" + {name!r}, 0)))
"""

# A test the user writes after `tolve init`.
TEST_FILE = """\
import demo


def test_demo():
    assert demo.__name__ == "demo"
"""


def marked(name):
    """What follows the README's marker `<!-- name: ... -->`, up to the next
    blank line, or the whole of the fenced block that follows it."""
    after = README.split(f"<!-- {name}:", 1)[1].split("-->\n", 1)[1]
    if after.startswith("```"):
        return after.split("\n", 1)[1].split("```", 1)[0]
    return after.split("\n\n", 1)[0]


def shell_commands(block):
    """Each command of a shell block: its arguments and its comment, which
    comment-only lines below it continue."""
    commands = []
    for line in block.replace("\\\n", " ").splitlines():
        code, _, comment = line.partition("#")
        if code.strip():
            commands.append((shlex.split(code), comment))
        elif commands:
            commands[-1] = (commands[-1][0], commands[-1][1] + " " + comment)
    assert all(words[0] == "tolve" for words, _ in commands), "every line runs tolve"
    return commands


SESSION = shell_commands(marked("session"))


def command_item(command):
    """The entry of the README's command list for `tolve <command>`."""
    items = re.split(r"^- ", marked("commands"), flags=re.MULTILINE)[1:]
    [item] = [item for item in items if re.match(rf"`tolve {command}\b", item)]
    return " ".join(item.split())


def user_env(tmp_path):
    """The environment the commands run in: stand-in linter modules on
    PYTHONPATH, which the four lint steps inherit."""
    linters = tmp_path / "linters"
    linters.mkdir()
    for name in LINTERS:
        (linters / f"{name}.py").write_text(LINTER.format(name=name))
    env = dict(os.environ, PYTHONPATH=str(linters), README_LINTER_LOG=str(tmp_path / "linted"))
    env.pop("PYTHONSAFEPATH", None)  # `python -m pytest` imports the package from the project
    return env


def run(words, project, env):
    return run_tolve(*words[1:], cwd=project, env=env)


def after_init(project):
    """What the user does after `tolve init`: writes a test. The stand-in
    `.venv` takes the place of the one tolve would make and fill from the
    package index."""
    (project / "tests").mkdir()
    (project / "tests" / "test_demo.py").write_text(TEST_FILE)
    make_stand_in_env(project / ".venv")


def new_project(tmp_path, env):
    """The project of the README's `tolve init` line, with a test written."""
    project = tmp_path / "project"
    project.mkdir()
    init, _ = SESSION[0]
    done = run(init, project, env)
    assert (init[1], done.returncode) == ("init", 0), done.stdout + done.stderr
    after_init(project)
    return project


# The outcome of each command of the session, as the README describes it.
def check_init(words, comment, done, project, tmp_path):
    name = words[words.index("--name") + 1]
    for path in ("pyproject.toml", f"{name}/__init__.py", ".github/workflows/build.yml"):
        assert (project / path).is_file(), path


def check_requirements(words, comment, done, project, tmp_path):
    extras = ",".join(words[2:])
    assert stand_in_calls(project / ".venv")[-1] == f"pip install --quiet --editable .[{extras}]"


def check_test(words, comment, done, project, tmp_path):
    assert "tests/test_demo.py::test_demo PASSED" in done.stdout
    assert stand_in_calls(project / ".venv")[-1] == "python -um pytest -vv tests"


def check_lint(words, comment, done, project, tmp_path):
    steps = LINTERS + ["tolve"]
    assert done.stdout.splitlines()[-5:] == [f"{step}: PASS" for step in steps]
    linted = (tmp_path / "linted").read_text().splitlines()
    assert sorted(line.split(" ", 1)[0] for line in linted) == sorted(LINTERS)
    assert all(line.split(" ")[1] == str(project) for line in linted)


def check_config_diff(words, comment, done, project, tmp_path):
    assert (done.stdout, done.stderr) == ("", "")


def check_build(words, comment, done, project, tmp_path):
    assert words[2:] == ["--sdist"]
    assert done.stdout.endswith("sdist built successfully\n")
    assert stand_in_calls(project / ".venv")[-1] == "python -um build --sdist"
    assert (project / "dist").is_dir()


def names_in(text):
    return re.findall(r"[\w.*/]+", text)


def before_clean(project):
    """What the session left besides, made sure of: each cache the clean line
    names, and compiled files in and out of __pycache__."""
    for path in (".pytest_cache/README.md", ".ruff_cache/CACHEDIR.TAG",
                 "demo/__pycache__/__init__.cpython-311.pyc", "tests/stray.pyc"):
        (project / path).parent.mkdir(parents=True, exist_ok=True)
        (project / path).touch()


def check_clean(words, comment, done, project, tmp_path):
    """The comment's form: "gone, ... go; kept, ... stay"."""
    gone, kept = (names_in(part.rsplit(" ", 1)[0]) for part in comment.split(";"))
    assert gone and kept
    for name in gone:
        assert not list(project.glob(f"**/{name.rstrip('/')}")), name
    for name in kept:
        assert (project / name).exists(), name
    for path in ("pyproject.toml", "demo/__init__.py", "tests/test_demo.py"):
        assert (project / path).is_file(), path


OUTCOMES = {"init": check_init, "requirements": check_requirements, "test": check_test,
            "lint": check_lint, "config-diff": check_config_diff, "build": check_build,
            "clean": check_clean}


def test_the_session_runs_in_an_empty_directory(tmp_path):
    env = user_env(tmp_path)
    project = tmp_path / "project"
    project.mkdir()
    for words, comment in SESSION:
        if words[1] == "clean":
            before_clean(project)
        done = run(words, project, env)
        assert done.returncode == 0, f"{shlex.join(words)}\n{done.stdout}{done.stderr}"
        OUTCOMES[words[1]](words, comment, done, project, tmp_path)
        if words[1] == "init":
            after_init(project)


@pytest.mark.parametrize("failing", [False, True], ids=["all pass", "first fails"])
def test_configured_test_lines_run_in_order_until_one_fails(tmp_path, failing):
    env = user_env(tmp_path)
    project = new_project(tmp_path, env)
    lines_table = marked("test-lines")
    with (project / "pyproject.toml").open("a") as pyproject:
        pyproject.write("\n" + lines_table)
    if failing:
        (project / "tests" / "test_demo.py").write_text("def test_demo():\n    assert False\n")
    done = run_tolve("test", cwd=project, env=env)
    # Each line as the activated environment's python logs it: words expanded by bash.
    lines = tomllib.loads(lines_table)["tool"]["tolve"]["test"]
    ran = [subprocess.run(["bash", "-c", f"echo {line}"], cwd=project, capture_output=True,
                          text=True, check=True).stdout.strip() for line in lines]
    calls = stand_in_calls(project / ".venv")
    assert calls[calls.index("pip install -e .[test]") + 1:] == (ran[:1] if failing else ran)
    assert done.returncode == (1 if failing else 0), done.stdout + done.stderr


# A project made otherwise: built with hatchling, without a `test` extra or
# exclude lists.
HATCHLING_PROJECT = """\
[build-system]
requires = ["hatchling"]
build-backend = "hatchling.build"

[project]
name = "demo"
version = "0.1.0"
license = "MIT"
authors = [{ name = "Ann Lee", email = "ann@example.com" }]
requires-python = ">=3.11"
"""


def test_config_diff_findings_on_a_project_made_otherwise(tmp_path):
    (tmp_path / "pyproject.toml").write_text(HATCHLING_PROJECT)
    done = run_tolve("config-diff", cwd=tmp_path)
    findings = marked("config-diff")
    assert (done.stdout, done.stderr) == ("", findings)
    assert done.returncode == len(findings.splitlines())


def test_lint_lines_are_labelled_as_the_command_list_says(tmp_path):
    item = command_item("lint")
    labels = re.findall(r"`([a-z]+)`", item.split("labelled", 1)[1].split(":", 1)[0])
    assert labels == LINTERS + ["tolve"]
    env = user_env(tmp_path)
    project = new_project(tmp_path, env)
    env["README_LINTER_STATUS_dodgy"] = "3"
    done = run_tolve("lint", cwd=project, env=env)
    assert "`FAIL (N)` with N that tool's exit status" in item
    assert "the exit status is the number that failed" in item
    expected = [f"{label}: FAIL (3)" if label == "dodgy" else f"{label}: PASS"
                for label in labels]
    assert [line for line in done.stdout.splitlines() if line in expected] == expected
    assert done.returncode == 1


def test_status_prepares_the_environment_and_asks_only_the_docker_client(tmp_path,
                                                                        fake_docker):
    item = command_item("status")
    assert "first makes or refreshes `.venv` as `requirements` does" in item
    env = user_env(tmp_path)
    project = new_project(tmp_path, env)
    done = run_tolve("status", cwd=project, env=env)
    assert done.returncode == 0, done.stderr
    assert stand_in_calls(project / ".venv")[-2:] == ["python -um ensurepip",
                                                      "python -um pip install --upgrade pip"]
    lines = done.stdout.splitlines()[-3:]
    assert lines == ["Project: demo-0.1.0", "Docker: installed", "Venv: installed"]
    assert all(f"`{line}`" in item for line in lines[1:])
    assert fake_docker.calls() == [["docker", "--version"]]


def images_named(comment):
    return {word.rstrip(",") for word in comment.split() if "/" in word}


CONTAINER_COMMANDS = shell_commands(marked("containers"))


@pytest.mark.parametrize("words, comment", CONTAINER_COMMANDS,
                         ids=[shlex.join(words) for words, _ in CONTAINER_COMMANDS])
def test_container_commands_run_the_images_named(tmp_path, fake_docker, words, comment):
    images = images_named(comment)
    assert images, "the comment names the images"
    arch = words[words.index("--arch") + 1] if "--arch" in words else "x86_64"
    if tolve.wheel.BINFMT_IMAGE in images and arch == os.uname().machine:
        pytest.skip("this host runs the architecture without emulators")
    env = user_env(tmp_path)
    project = new_project(tmp_path, env)
    # The wheel a build would leave, for `test --wheel`.
    (project / "dist").mkdir()
    (project / "dist" / "demo-0.1.0-py3-none-any.whl").write_bytes(b"")
    done = run(words, project, env)
    assert done.returncode == 0, done.stdout + done.stderr
    called = {arg for call in fake_docker.calls() for arg in call}
    assert images <= called


def help_of(*command):
    done = run_tolve(*command, "--help")
    assert done.returncode == 0, done.stderr
    return done.stdout


def options_in(text):
    return set(re.findall(r"--[a-z][a-z-]*", text))


def test_the_command_list_names_every_command_with_options_it_has():
    items = re.split(r"^- ", marked("commands"), flags=re.MULTILINE)[1:]
    commands = [re.match(r"`tolve ([a-z-]+)", item).group(1) for item in items]
    every = re.search(r"\{(.*)\}", help_of()).group(1).split(",")
    assert sorted(commands) == sorted(every)
    for command, item in zip(commands, items):
        assert options_in(item) - options_in(help_of(command)) == set(), command


def test_the_build_packages_named_are_those_install_sh_installs():
    named = marked("build-packages").split(" install ", 1)[1].replace("\\\n", " ").split()
    script = (ROOT / "install.sh").read_text()
    listed = re.search(r"^build_packages=\((.*?)\)", script, re.MULTILINE | re.DOTALL).group(1)
    assert named == listed.split()
