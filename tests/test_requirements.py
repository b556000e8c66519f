"""`tolve requirements`, end to end: a real venv, ensurepip and pip."""

import os
import re
import signal
import subprocess

import pytest
from venv_helpers import screen, screen_line, spawn_on_terminal, wait_for_pid

LABELS = [
    "Creating virtual environment",
    "Ensuring pip is installed",
    "Upgrading pip",
    "Installing requirements",
]


@pytest.fixture
def project(tmp_path, tolve):
    init = tolve("init", "--name", "demo", "--description", "A demo", "--author-name", "Ann",
                 "--author-email", "ann@example.com", "--license", "MIT", cwd=tmp_path)
    assert init.returncode == 0, init.stderr
    return tmp_path


def set_extras(project, table):
    pyproject = project / "pyproject.toml"
    text = pyproject.read_text()
    start = text.index("[project.optional-dependencies]")
    end = text.index("\n[", start + 1)
    pyproject.write_text(text[:start] + table + text[end:])


def venv_python(project, code):
    return subprocess.run([str(project / ".venv" / "bin" / "python"), "-c", code],
                          capture_output=True, text=True, cwd="/")


def test_requirements_test_installs_the_project_with_its_test_extra(project, tolve):
    done = tolve("requirements", "test", cwd=project)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout == "".join(label + "...\n" for label in LABELS)
    assert done.stderr == ""
    installed = venv_python(project, "import demo, pytest; print(demo.__file__)")
    assert installed.stdout == f"{project / 'demo' / '__init__.py'}\n"  # editable
    requires = venv_python(project, "from importlib.metadata import requires; print(requires('demo'))")
    assert "pytest; extra == \"test\"" in requires.stdout

    # Again, on a terminal: the environment is kept, and every label is
    # erased behind its spinner, so nothing is left on the screen.
    marker = project / ".venv" / "kept"
    marker.touch()
    terminal = spawn_on_terminal(["tolve", "requirements", "test"], cwd=project)
    shown = terminal.read().decode()
    terminal.close()
    assert terminal.exitstatus == 0, shown
    assert marker.exists()
    frames = "[⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏]"
    steps = "".join(
        rf"{label}: \[⠋\](\r{label}: \[{frames}\])*\r {{{len(label) + 5}}}\r" for label in LABELS[1:]
    )
    assert re.fullmatch(steps, shown), repr(shown)
    assert screen_line(shown).strip() == ""


def test_failing_install_shows_pip_output_and_fails(project, tolve):
    pyproject = project / "pyproject.toml"
    pyproject.write_text(pyproject.read_text().replace(
        "dependencies = []", 'dependencies = ["missing @ file:///nonexistent/missing"]'))
    done = tolve("requirements", cwd=project)
    assert done.returncode == 1
    assert done.stdout == "".join(label + "...\n" for label in LABELS)
    pip_output, report = done.stderr.split("\n\nTraceback (most recent call last):\n")
    assert "/nonexistent/missing" in pip_output
    assert report.rstrip().endswith(
        "Command '['" + str(project / ".venv" / "bin" / "pip")
        + "', 'install', '--quiet', '--editable', '.']' returned non-zero exit status 1.")


@pytest.mark.parametrize(
    "extras_table, typed, message",
    [
        ('[project.optional-dependencies]\ntest = ["pytest"]\ndev = ["ruff"]\n', ["nope"],
         "Unknown extra 'nope'. Available: dev, test"),
        ('[project.optional-dependencies]\ntest = ["pytest"]\n', ["Test"],
         "Unknown extra 'Test'. Available: test"),
        ("[project.optional-dependencies]\n", ["a", "b"], "Unknown extra 'a'. Available: "),
        ("", ["x"], "Unknown extra 'x'. Available: "),
    ],
)
def test_unknown_extra_creates_nothing(project, tolve, extras_table, typed, message):
    set_extras(project, extras_table)
    done = tolve("requirements", *typed, cwd=project)
    assert done.returncode == 1
    assert done.stdout == ""
    assert done.stderr.endswith(f"ValueError: {message}\n")
    assert not (project / ".venv").exists()


def test_without_a_project_file_nothing_is_created(tmp_path, tolve):
    done = tolve("requirements", cwd=tmp_path)
    assert done.returncode == 1
    assert "FileNotFoundError" in done.stderr
    assert not (tmp_path / ".venv").exists()


@pytest.mark.parametrize("ctrl_c", [True, False], ids=["ctrl-c", "sigint-to-tolve-alone"])
def test_interrupt_during_a_step_ends_the_command_and_its_child(project, tmp_path, ctrl_c):
    pid_file = tmp_path / "pid"
    report = tmp_path / "report"
    bin_dir = project / ".venv" / "bin"
    bin_dir.mkdir(parents=True)
    for name in ("activate", "python", "pip"):
        # Deaf to SIGINT, as a Ctrl-C reaches the child too: it is stopped.
        (bin_dir / name).write_text(f"#!/bin/sh\necho $$ > {pid_file}\ntrap '' INT\n"
                                    "exec sleep 60\n")
        (bin_dir / name).chmod(0o755)
    # The report goes elsewhere, so the terminal shows what the spinner left.
    terminal = spawn_on_terminal(["tolve", "requirements"], cwd=project,
                                 shell_suffix=f" 2>{report}", echo=True)
    child = wait_for_pid(pid_file)
    if ctrl_c:
        terminal.sendintr()  # the terminal echoes "^C" after the spinner
    else:
        os.kill(terminal.pid, signal.SIGINT)
    shown = terminal.read().decode()
    terminal.close()
    assert terminal.signalstatus == signal.SIGINT, shown
    assert report.read_text().endswith("\nKeyboardInterrupt\n")
    # The spinner's line is cleared, "^C" with it.
    assert screen(shown) == [""], repr(shown)
    with pytest.raises(ProcessLookupError):
        os.kill(child, 0)
