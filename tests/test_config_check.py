"""`tolve config-diff` and `tolve.config.diff`: a project checked against the templates."""

import copy
import difflib
import json
import pathlib
import random
import subprocess
import tomllib

import pexpect
import pytest
import tolve
from packaging.requirements import Requirement

from conftest import PYTHON, run_tolve

PACKAGE_DIR = pathlib.Path(tolve.__file__).parent
WORKFLOW = ".github/workflows/build.yml"
RED, GREEN, RESET = "\x1b[31m", "\x1b[32m", "\x1b[00m"
VALUES = {
    "name": "demo",
    "description": "A demo project",
    "author_name": "Ada Lovelace",
    "author_email": "ada@example.org",
    "license_spdx": "MIT",
    "python_version": ">=3.11",
}


def render(template, **values):
    # The templates' placeholders follow str.format's rule for plain names.
    return (PACKAGE_DIR / template).read_text().format(**values)


def toml_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    if isinstance(value, list):
        return "[" + ", ".join(map(toml_value, value)) + "]"
    if isinstance(value, dict):
        items = (f"{json.dumps(k)} = {toml_value(v)}" for k, v in value.items())
        return "{" + ", ".join(items) + "}"
    raise TypeError(value)


def toml_text(document):
    return "".join(f"{json.dumps(key)} = {toml_value(value)}\n" for key, value in document.items())


TEMPLATE = tomllib.loads(render("pyproject.toml.tpl", **VALUES))


def matching():
    """The project file `init` writes, as a document to change."""
    return copy.deepcopy(TEMPLATE)


def template_value(*keys):
    value = TEMPLATE
    for key in keys:
        if not isinstance(value, dict) or key not in value:
            return None
        value = value[key]
    return value


def error_lines(*messages):
    return "".join(f"ERROR: {message}\n" for message in messages)


@pytest.fixture
def project(tmp_path):
    """A directory holding a project that matches both templates."""
    (tmp_path / "pyproject.toml").write_text(toml_text(matching()))
    workflow = tmp_path / WORKFLOW
    workflow.parent.mkdir(parents=True)
    workflow.write_text(render("build.yml.tpl", project_name=VALUES["name"]))
    return tmp_path


def write(project, document):
    (project / "pyproject.toml").write_text(toml_text(document))


def check(project, *options):
    return run_tolve("config-diff", *options, cwd=project)


def test_a_matching_project_gives_no_finding(project):
    result = check(project, "--workflow")
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")


def test_a_project_made_by_init_gives_no_finding(tmp_path):
    made = run_tolve("init", "--name", "demo", "--description", "A demo", "--author-name", "Ada",
                     "--author-email", "ada@example.org", "--license", "MIT", cwd=tmp_path)
    assert made.returncode == 0, made.stderr
    result = check(tmp_path, "--workflow")
    assert (result.returncode, result.stderr) == (0, "")


def without(*keys):
    def change(document):
        table = document
        for key in keys[:-1]:
            table = table[key]
        del table[keys[-1]]
    return change


def setting(value, *keys):
    def change(document):
        table = document
        for key in keys[:-1]:
            table = table.setdefault(key, {})
        table[keys[-1]] = value
    return change


def with_test_extra(*requirements, commands=None):
    def change(document):
        document["project"]["optional-dependencies"]["test"] = list(requirements)
        document.get("tool", {}).get("tolve", {}).pop("test", None)
        if commands is not None:
            document.setdefault("tool", {}).setdefault("tolve", {})["test"] = commands
    return change


def missing(key):
    return f"'pyproject.toml' does not specify a '{key}' value."


NO_PYTEST = "pytest is not installed in the 'test' extras group."
NO_TEST_EXTRA = "'test' optional dependency group is missing."

# Each cause alone, and the finding it gives (none for the causes that must pass).
FINDINGS = {
    "no name": (without("project", "name"), [missing("name")]),
    "an empty name": (setting("", "project", "name"), []),
    "no license": (without("project", "license"), [missing("license")]),
    "no requires-python": (without("project", "requires-python"), [missing("requires_python")]),
    "no authors": (without("project", "authors"), [missing("authors")]),
    "an empty authors list": (setting([], "project", "authors"), [missing("authors")]),
    "an author with only an address": (
        setting([{"email": "a@example.org"}], "project", "authors"), []),
    "no test extra": (without("project", "optional-dependencies", "test"), [NO_TEST_EXTRA]),
    "no extras at all": (without("project", "optional-dependencies"), [NO_TEST_EXTRA]),
    "a test extra without pytest": (with_test_extra("coverage"), [NO_PYTEST]),
    "an empty test extra": (with_test_extra(), [NO_PYTEST]),
    "pytest with a lower bound": (with_test_extra("coverage", "pytest>=7"), []),
    "pytest for linux only": (with_test_extra("pytest; sys_platform == 'linux'"), [NO_PYTEST]),
    "pytest for older Pythons only": (
        with_test_extra("pytest; python_version < '3.11'"), [NO_PYTEST]),
    "own test commands": (with_test_extra("coverage", commands=["make check"]), []),
    "empty own test commands": (with_test_extra("coverage", commands=[]), [NO_PYTEST]),
    "own test commands but no test extra": (
        lambda d: (with_test_extra(commands=["make check"])(d),
                   without("project", "optional-dependencies", "test")(d)),
        [NO_TEST_EXTRA]),
    "a tool table that is no table, and no test extra": (
        lambda d: (setting("make check", "tool", "tolve")(d),
                   without("project", "optional-dependencies", "test")(d)),
        [NO_TEST_EXTRA]),
    "another build backend": (
        setting("other.backend", "build-system", "build-backend"),
        [f"build-system.build-backend: expected {template_value('build-system', 'build-backend')}"
         ", got other.backend"]),
    "no build backend": (
        without("build-system", "build-backend"),
        [f"build-system.build-backend: expected {template_value('build-system', 'build-backend')}"
         ", got None"]),
}


@pytest.mark.parametrize("change, messages", FINDINGS.values(), ids=FINDINGS.keys())
def test_each_cause_alone_gives_its_finding(project, change, messages):
    document = matching()
    change(document)
    write(project, document)
    result = check(project)
    assert result.stderr == error_lines(*messages)
    assert result.returncode == len(messages)
    assert result.stdout == ""


def test_build_requirements_the_project_lacks_are_named(project):
    expected = template_value("build-system", "requires")
    if not expected:
        pytest.skip("the template asks for no build requirements")
    document = matching()
    document["build-system"]["requires"] = []
    write(project, document)
    result = check(project)
    uncovered = ", ".join(str(Requirement(text)) for text in expected)
    assert result.stderr == error_lines(f"build-system.requires: missing coverage for {uncovered}")
    assert result.returncode == 1


def test_build_requirement_with_arbitrary_equality_and_a_bound(project):
    document = matching()
    document["build-system"]["requires"] = ["setuptools===77.0.3, >=77"]
    write(project, document)
    result = check(project)
    assert (result.returncode, result.stderr) == (0, "")


DEEP_MARKER = "(" * 12000 + "os_name == 'a'" + ")" * 12000


@pytest.mark.parametrize(
    "change",
    [with_test_extra(f"pytest; {DEEP_MARKER}"),
     setting([f"setuptools>=77; {DEEP_MARKER}"], "build-system", "requires")],
    ids=["test extra", "build requirement"],
)
def test_a_deeply_nested_marker_is_an_invalid_requirement(project, change):
    document = matching()
    change(document)
    write(project, document)
    result = check(project)
    assert result.returncode == 1
    assert "InvalidRequirement: Marker expression is nested more than 200 levels deep" in result.stderr


@pytest.mark.parametrize("tool", ["pyright", "ruff"])
def test_exclude_lists_need_the_template_entries_only(project, tool):
    expected = template_value("tool", tool, "exclude")
    if not expected:
        pytest.skip(f"the template has no {tool} exclude list")
    document = matching()
    document["tool"][tool]["exclude"] = [".venv", *reversed(expected), expected[0]]
    write(project, document)
    result = check(project)
    assert (result.returncode, result.stderr) == (0, "")

    del document["tool"][tool]["exclude"]
    write(project, document)
    result = check(project)
    assert result.stderr == error_lines(f"tool.{tool}.exclude expected {expected!r}, got None")
    assert result.returncode == 1

    document["tool"][tool]["exclude"] = [".venv", "it's"]
    write(project, document)
    result = check(project)
    assert result.stderr == error_lines(
        f"tool.{tool}.exclude expected {expected!r}, got ['.venv', \"it's\"]")


def test_a_project_without_project_table_gives_four_findings(project):
    document = matching()
    del document["project"]
    write(project, document)
    result = check(project)
    assert result.stderr == error_lines(
        missing("name"), missing("license"), missing("requires_python"), missing("authors"))
    assert result.returncode == 4


def test_an_invalid_project_file_is_one_finding(project):
    (project / "pyproject.toml").write_text("[project\nname = 'x'\n")
    result = check(project, "--workflow")
    assert (result.returncode, result.stderr) == (1, error_lines("pyproject.toml is invalid"))


def breaking_description():
    """A description that makes the rendered pyproject.toml invalid TOML."""
    for description in ['"', "'", "\"\"\"\n'''\n[["]:
        try:
            tomllib.loads(render("pyproject.toml.tpl", **{**VALUES, "description": description}))
        except tomllib.TOMLDecodeError:
            return description
    pytest.skip("no description breaks the template")


def test_an_invalid_rendered_template_ends_the_check(project):
    description = breaking_description()
    document = matching()
    document["project"]["description"] = description
    del document["project"]["license"]
    del document["project"]["authors"]
    write(project, document)
    result = check(project, "--workflow", "--colour")
    rendered = render("pyproject.toml.tpl", **{**VALUES, "description": description,
                                               "license_spdx": "None",
                                               "author_name": "x", "author_email": "x"})
    rule = "=" * 38 + "\n"
    assert result.stderr == (
        "".join(RED + line + RESET for line in error_lines(
            missing("license"), missing("authors"), "Generated invalid pyproject.toml"
        ).splitlines(keepends=True))
        + rule + rendered + "\n" + rule)
    assert result.returncode == 3


def test_no_project_file_is_an_error(tmp_path):
    result = check(tmp_path)
    assert result.returncode == 1
    assert "pyproject.toml not found" in result.stderr
    assert "ERROR:" not in result.stderr


def workflow_lines():
    return render("build.yml.tpl", project_name=VALUES["name"]).splitlines()


def expected_diff(old_lines, colour=False):
    out = []
    for line in difflib.unified_diff(old_lines, workflow_lines(), WORKFLOW, WORKFLOW + ".tpl"):
        start = RED if line.startswith("-") else GREEN if line.startswith("+") else ""
        out.append((start if colour else "") + line + "\n" + (RESET if colour else ""))
    return "".join(out)


def test_workflow_is_compared_only_when_asked(project):
    (project / WORKFLOW).write_text("something else\n")
    assert check(project).returncode == 0
    assert check(project, "--workflow").returncode == 1


@pytest.mark.parametrize("line_end, final", [("\r\n", True), ("\r", False), ("\n", False)])
def test_line_end_style_of_the_workflow_does_not_matter(project, line_end, final):
    text = line_end.join(workflow_lines()) + (line_end if final else "")
    (project / WORKFLOW).write_bytes(text.encode())
    result = check(project, "--workflow")
    assert (result.returncode, result.stderr) == (0, "")


def test_a_missing_workflow_is_one_finding(project):
    (project / WORKFLOW).unlink()
    document = matching()
    del document["project"]["license"]
    write(project, document)
    result = check(project, "--workflow")
    assert result.stderr == error_lines(missing("license"), f"{WORKFLOW} is missing")
    assert result.returncode == 2


def test_the_workflow_is_looked_for_in_the_working_directory(project):
    (project / "sub").mkdir()
    result = check(project / "sub", "--workflow")
    assert (result.returncode, result.stderr) == (1, error_lines(f"{WORKFLOW} is missing"))


def test_one_changed_line_gives_one_hunk(project):
    old = workflow_lines()
    old[len(old) // 2] = "# a line of the project's own"
    (project / WORKFLOW).write_text("\n".join(old) + "\n")
    result = check(project, "--workflow")
    assert result.returncode == 1
    assert result.stderr == expected_diff(old)
    lines = result.stderr.split("\n")
    assert lines[1] == lines[3] == lines[5] == ""
    assert [line[:3] for line in lines[:5:2]] == ["---", "+++", "@@ "]


def scattered_changes(lines):
    changed = list(lines)
    for at in range(len(changed) - 1, -1, -7):
        if at % 3 == 0:
            changed[at] = f"changed {at}"
        elif at % 3 == 1:
            del changed[at]
        else:
            changed.insert(at, f"added {at}")
    return changed + ["appended"]


def as_patch(stderr):
    """The diff as written to a patch file: each header's extra line break dropped."""
    return stderr.replace("\n\n", "\n")


def test_the_workflow_diff_is_a_patch_to_the_template(project, tmp_path_factory):
    old = scattered_changes(workflow_lines()) * 3
    (project / WORKFLOW).write_text("\n".join(old) + "\n")
    document = matching()
    del document["project"]["license"]
    write(project, document)
    result = check(project, "--workflow")
    assert result.returncode == 2, "one finding for the licence, one for the whole workflow"
    diff = result.stderr.removeprefix(error_lines(missing("license")))
    assert diff.count("\n@@ ") > 1
    assert patched(old, diff, tmp_path_factory.mktemp("patch")) == render("build.yml.tpl",
                                                                          project_name="demo")


def patched(old_lines, diff, work):
    """The workflow's lines after `patch --fuzz=0` applied the diff to them."""
    (work / "build.yml").write_text("\n".join(old_lines) + "\n")
    (work / "diff.patch").write_text(as_patch(diff))
    subprocess.run(["patch", "--fuzz=0", "--quiet", "build.yml", "diff.patch"], cwd=work,
                   check=True)
    return (work / "build.yml").read_text()


def costly_shapes():
    """Workflows whose shortest edit script to the template takes thousands of edits."""
    template = workflow_lines()
    mostly_a = ["" if i % 7 in (2, 5) and i % 11 else "a" for i in range(6000)]
    shuffled = template * 60
    random.Random(15).shuffle(shuffled)
    return {
        "no line in common": [f"step {i}" for i in range(6000)],
        "'a' with a blank line every 25th": ["" if i % 25 == 24 else "a" for i in range(16000)],
        "mostly 'a', the template's lines among them": [
            template[i % len(template)] if i % 40 == 0 else line
            for i, line in enumerate(mostly_a)
        ],
        "the template's lines over and over, shuffled": shuffled,
    }


@pytest.mark.parametrize("shape", costly_shapes())
def test_a_costly_workflow_diff_is_still_a_patch(project, tmp_path_factory, shape):
    old = costly_shapes()[shape]
    (project / WORKFLOW).write_text("\n".join(old) + "\n")
    result = check(project, "--workflow")
    assert result.returncode == 1
    assert patched(old, result.stderr, tmp_path_factory.mktemp("patch")) == render(
        "build.yml.tpl", project_name="demo")


def test_colour_codes_on_a_pipe_only_when_asked(project):
    old = workflow_lines()
    old[0] = "# changed"
    (project / WORKFLOW).write_text("\n".join(old) + "\n")
    document = matching()
    del document["project"]["license"]
    write(project, document)
    plain = check(project, "--workflow")
    assert RESET not in plain.stderr
    assert plain.stderr == error_lines(missing("license")) + expected_diff(old)
    coloured = check(project, "--workflow", "--colour")
    assert coloured.stderr == (RED + error_lines(missing("license")) + RESET
                               + expected_diff(old, colour=True))
    assert coloured.returncode == plain.returncode == 2


def test_colour_codes_on_a_terminal_without_asking(project):
    document = matching()
    del document["project"]["license"]
    write(project, document)
    child = pexpect.spawn("tolve", ["config-diff"], cwd=str(project), encoding="utf-8",
                          timeout=60)
    child.expect(pexpect.EOF)
    child.close()
    assert child.before == RED + f"ERROR: {missing('license')}\r\n" + RESET
    assert child.exitstatus == 1


def test_diff_in_python_returns_the_count(project):
    (project / WORKFLOW).write_text("other\n")
    document = matching()
    del document["project"]["authors"]
    write(project, document)
    code = "import tolve.config as c; print(c.diff(True, False)); print(c.diff(workflow=False))"
    result = subprocess.run([PYTHON, "-c", code], cwd=project, capture_output=True, text=True)
    assert result.stdout.split() == ["2", "1"]
    assert result.stderr.count(missing("authors")) == 2
