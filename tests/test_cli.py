import os
import subprocess
import sys
import types

import pytest

from importlib.metadata import version

from tolve import cli

TOP_USAGE = (
    "usage: tolve [-h] [--version] [-C DIRECTORY]\n"
    "             {requirements,test,build,clean,lint,status,config-diff,init} ...\n"
)
INIT_VALUES = [
    "--name", "demo", "--description", "Demo", "--author-name", "Ann",
    "--author-email", "ann@example.org", "--license", "MIT",
]


@pytest.mark.parametrize(
    "argv, error",
    [
        ([], "the following arguments are required: command"),
        (["-C", "."], "the following arguments are required: command"),
        (["bogus"], "argument command: invalid choice: 'bogus'"),
        (["--bogus", "init"], "unrecognized arguments: --bogus"),
        (["status", "--version"], "unrecognized arguments: --version"),
        (["init", "-C", "sub", *INIT_VALUES], "unrecognized arguments: -C sub"),
        (["--name=x", "init"], "unrecognized arguments: --name=x"),
        (["-C"], "argument -C/--directory: expected one argument"),
        (["init", *INIT_VALUES, "--name"], "argument --name: expected one argument"),
        (["test", "--libc", "alpine"], "argument --libc: invalid choice: 'alpine'"),
        (["build", "--libc=glibc2"], "argument --libc: invalid choice: 'glibc2'"),
        (["clean", "extra"], "unrecognized arguments: extra"),
        (["init", *INIT_VALUES, "stray"], "unrecognized arguments: stray"),
        (["test", "tests/a", "tests/b"], "unrecognized arguments: tests/b"),
        (["lint", "--colour=yes"], "ignored explicit argument 'yes'"),
    ],
)
def test_invalid_command_line_gives_usage_and_status_2_with_no_effect(tolve, tmp_path, argv, error):
    (tmp_path / "sub").mkdir()
    out = tolve(*argv, cwd=tmp_path)
    assert out.returncode == 2
    assert out.stdout == ""
    assert out.stderr.startswith("usage: tolve")
    last_line = out.stderr.splitlines()[-1]
    assert last_line.startswith("tolve") and ": error: " in last_line and error in last_line
    assert sorted(p.name for p in tmp_path.iterdir()) == ["sub"]
    assert list((tmp_path / "sub").iterdir()) == []


def test_top_level_error_shows_top_level_usage(tolve):
    out = tolve("bogus")
    assert out.stderr.startswith(TOP_USAGE)


@pytest.mark.parametrize("argv", [["--version"], ["--version", "status"], ["-C", "missing", "--version"]])
def test_version_prints_and_ends(tolve, tmp_path, argv):
    out = tolve(*argv, cwd=tmp_path)
    assert (out.returncode, out.stdout, out.stderr) == (0, f"tolve {version('tolve')}\n", "")


# Every help text of every command, as each command's help shows it.
HELP_TEXTS = {
    None: [
        "A Python module to replace Makefile workflows.",
        "Change to DIRECTORY before doing anything",
        "Create .venv and install dependencies",
        "Run tests (default: all tests in tests/)",
        "Build wheel and source distribution",
        "Remove build artifacts",
        "Run linting",
        "Output status information",
        "Compare project's pyproject.toml against template",
        "Initialize a new project",
    ],
    "requirements": ["Optional dependency groups to install (e.g., web test dev)"],
    "test": [
        "Test using Docker with a built wheel instead of local code",
        "Target architecture for wheel testing (default: x86_64)",
        "Target libc for wheel testing (default: glibc)",
        "Python version for wheel testing. Defaults to lowest supported version.",
        "Script to run before installing the wheel and running the tests. Only relevant when"
        " --wheel is specified",
        "Script to run after installing the wheel and running the tests. Only relevant when"
        " --wheel is specified",
        "Path to test file or directory (default: tests/)",
    ],
    "build": [
        "Build source distribution",
        "Build a pure python wheel",
        "Build platform-specific wheel.",
        "Build standalone executable, this assumes module.__main__ exists",
        "Do not compress the standalone executable. This reduces memory requirements and build"
        " time.",
        "Do not build executable with lto.",
        "Target architecture for manylinux build (default: x86_64)",
        "Target libc for manylinux build (default: glibc)",
        "Python version for manylinux build. Defaults to lowest supported version.",
        "Script to run before starting the build.",
        "Script to run after the build completes.",
    ],
    "clean": [],
    "lint": [
        "Automatically fix issues where supported",
        "Do a comparison of the workflow and outut the diff",
        "Force colour output even when not on a tty",
    ],
    "status": [],
    "config-diff": [
        "Do a comparison of the workflow and outut the diff",
        "Force colour output even when not on a tty",
    ],
    "init": ["Project name", "Project description", "Author name", "Author email",
             "License SPDX identifier"],
}


@pytest.mark.parametrize("command", list(HELP_TEXTS), ids=str)
@pytest.mark.parametrize("flag", ["-h", "--help"])
def test_help_on_stdout_with_status_0(tolve, tmp_path, command, flag):
    argv = [command, flag] if command else [flag]
    out = tolve(*argv, cwd=tmp_path)
    assert (out.returncode, out.stderr) == (0, "")
    prog = f"tolve {command}" if command else "tolve"
    assert out.stdout.startswith(f"usage: {prog} [-h]")
    flowing = " ".join(out.stdout.split())
    for text in HELP_TEXTS[command]:
        assert text in flowing
    assert list(tmp_path.iterdir()) == []


def test_missing_directory_is_an_error_report_with_status_1(tolve, tmp_path):
    out = tolve("-C", "missing", "status", cwd=tmp_path)
    assert out.returncode == 1
    assert out.stdout == ""
    assert "Traceback" in out.stderr
    assert f"FileNotFoundError: [Errno 2] No such file or directory: '{tmp_path / 'missing'}'" in out.stderr


def test_directory_that_is_a_file_is_an_error_report(tolve, tmp_path):
    (tmp_path / "file").write_text("")
    out = tolve("-C", "file", "init", *INIT_VALUES, cwd=tmp_path)
    assert out.returncode == 1
    assert "NotADirectoryError" in out.stderr


def test_directory_is_normalised_lexically(tolve, tmp_path):
    (tmp_path / "elsewhere" / "deep").mkdir(parents=True)
    (tmp_path / "b").mkdir()
    (tmp_path / "a").symlink_to(tmp_path / "elsewhere" / "deep")
    out = tolve("-C", "a/../b", "init", *INIT_VALUES, cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    assert (tmp_path / "b" / "pyproject.toml").is_file()
    assert not (tmp_path / "elsewhere" / "b").exists()


def test_main_parses_the_given_list_and_stays_in_its_directory(tmp_path):
    (tmp_path / "project").mkdir()
    code = (
        "import os, sys, tolve.cli\n"
        f"status = tolve.cli.main(['-C', 'project', 'init', *{INIT_VALUES!r}])\n"
        "print(status, os.getcwd())\n"
    )
    out = subprocess.run(
        [sys.executable, "-c", code, "--bogus"], cwd=tmp_path, capture_output=True, text=True
    )
    assert out.stdout == f"0 {tmp_path / 'project'}\n", out.stderr
    assert (tmp_path / "project" / "demo" / "__init__.py").is_file()


@pytest.mark.parametrize(
    "argv, message",
    [("status", "expected a list of arguments, got str"),
     (b"status", "expected a list of arguments, got bytes"),
     (5, "expected a list of arguments, got int"),
     (["status", 5], "expected str, bytes or os.PathLike object, not int")],
)
def test_main_refuses_what_is_not_a_list_of_texts(argv, message, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(TypeError, match=f"^{message}$"):
        cli.main(argv)
    assert list(tmp_path.iterdir()) == []


def test_main_takes_any_iterable_of_texts(capfd):
    with pytest.raises(SystemExit) as stop:
        cli.main(iter(("--version",)))
    assert (stop.value.code, capfd.readouterr().out) == (0, f"tolve {version('tolve')}\n")


@pytest.mark.parametrize("entry", [["tolve"], [sys.executable, "-m", "tolve"], [sys.executable, "-m", "tolve.cli"]])
def test_handler_result_is_the_exit_status(entry, tmp_path):
    out = subprocess.run([*entry, "init"], cwd=tmp_path, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL)
    assert (out.returncode, out.stdout, out.stderr) == (1, TOP_USAGE, "")


@pytest.mark.parametrize(
    "name, doc",
    [
        ("main", "Main entry point for tolve."),
        ("get_arg", "Get value from flag or prompt if interactive terminal."),
        ("cmd_init", "Handle the init command."),
        ("cmd_requirements", "Handle the requirements command."),
        ("cmd_test", "Handle the test command."),
        ("cmd_build", "Handle the build command."),
        ("cmd_clean", "Handle the clean command."),
        ("cmd_lint", "Handle the lint command."),
        ("cmd_status", "Handle the status command."),
        ("cmd_config_diff", "Handle the config-diff command."),
    ],
)
def test_doc_texts(name, doc):
    assert getattr(cli, name).__doc__ == doc


@pytest.mark.parametrize(
    "name, parameters",
    [
        ("cmd_init", "args: object, parser: object"),
        ("cmd_requirements", "args: object, _parser: object"),
        ("cmd_test", "args: object, _parser: object"),
        ("cmd_build", "args: object, _parser: object"),
        ("cmd_clean", "_args: object, _parser: object"),
        ("cmd_lint", "args: object, _parser: object"),
        ("cmd_status", "_args: object, _parser: object"),
        ("cmd_config_diff", "args: object, _parser: object"),
    ],
)
def test_handler_parameter_names(name, parameters):
    # A call it cannot take lists what it takes, without running the handler.
    with pytest.raises(TypeError) as error:
        getattr(cli, name)(unknown=None)
    assert f"({parameters}) -> int" in str(error.value)


def test_validate_extras_doc_text():
    doc = cli.validate_extras.__doc__
    assert doc.startswith("Validate that extras are defined in pyproject.toml.")
    for section in ["ProjectConfig instance.", "List of extra names provided by user.",
                    "List of validated extra names.", "If an extra is not defined in pyproject.toml."]:
        assert section in doc


def test_cli_takes_the_package_version():
    assert cli.__version__ == version("tolve")


@pytest.mark.parametrize(
    "handler, fields",
    [
        ("cmd_lint", {"fix": 1, "workflow": False, "colour": False}),
        ("cmd_lint", {"fix": False, "workflow": False, "colour": "yes"}),
        ("cmd_config_diff", {"workflow": None, "colour": False}),
    ],
)
def test_check_handlers_refuse_flags_that_are_not_bools(handler, fields, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(AssertionError) as error:
        getattr(cli, handler)(types.SimpleNamespace(**fields), None)
    assert error.value.args == ()
    assert list(tmp_path.iterdir()) == []


def test_init_handler_takes_any_object_with_its_fields(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    args = types.SimpleNamespace(name="demo", description="d", author_name="a",
                                 author_email="e", license="MIT")
    assert cli.cmd_init(args, None) == 0
    assert (tmp_path / "demo" / "__init__.py").is_file()


def test_init_handler_prints_the_given_parsers_usage(tmp_path, monkeypatch, capfd):
    import argparse

    monkeypatch.chdir(tmp_path)
    parser = argparse.ArgumentParser(prog="other")
    assert cli.cmd_init(argparse.Namespace(name=None), parser) == 1
    assert capfd.readouterr().out == "usage: other [-h]\n"
    assert cli.cmd_init(types.SimpleNamespace(), None) == 1
    assert capfd.readouterr().out == TOP_USAGE
    assert list(tmp_path.iterdir()) == []


def test_get_arg_off_a_terminal(capfd):
    assert cli.get_arg("given", "Prompt: ") == "given"
    assert cli.get_arg("", "Prompt: ") is None
    assert cli.get_arg(None, "Prompt: ") is None
    assert capfd.readouterr().out == ""
