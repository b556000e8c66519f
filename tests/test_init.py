import shutil
import subprocess

import pexpect
import pytest

VALUES = {
    "--name": "demo",
    "--description": "A demo project",
    "--author-name": "Ann Dev",
    "--author-email": "ann@example.org",
    "--license": "MIT",
}
PROMPTS = ["Project name: ", "Description: ", "Author name: ", "Author email: ",
           "License spdx identifier: "]
SKELETON = [".github/workflows/build.yml", "demo/__init__.py", "pyproject.toml"]


def options(**changes):
    values = {**VALUES, **{f"--{k.replace('_', '-')}": v for k, v in changes.items()}}
    return [item for key, value in values.items() if value is not None for item in (key, value)]


def tree(root):
    """Every file under root with its content."""
    return {str(p.relative_to(root)): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


def top_usage():
    return subprocess.run(["tolve", "bogus"], capture_output=True, text=True).stderr.split("tolve:")[0]


def test_init_with_all_values_creates_the_skeleton(tolve, tmp_path):
    out = tolve("init", *options(), cwd=tmp_path)
    assert (out.returncode, out.stdout, out.stderr) == (0, "", "")
    assert sorted(tree(tmp_path)) == SKELETON
    assert tree(tmp_path)["demo/__init__.py"] == b""


def test_second_run_changes_nothing(tolve, tmp_path):
    tolve("init", *options(), cwd=tmp_path)
    before = {p: p.stat().st_mtime_ns for p in tmp_path.rglob("*")}
    contents = tree(tmp_path)
    out = tolve("init", *options(description="another"), cwd=tmp_path)
    assert out.returncode == 0
    assert tree(tmp_path) == contents
    assert {p: p.stat().st_mtime_ns for p in tmp_path.rglob("*")} == before


@pytest.mark.parametrize("missing", ["name", "description", "author_name", "author_email", "license"])
@pytest.mark.parametrize("value", [None, ""], ids=["absent", "empty"])
def test_missing_value_off_a_terminal_prints_usage_and_creates_nothing(tolve, tmp_path, missing, value):
    out = tolve("init", *options(**{missing: value}), cwd=tmp_path, input="typed\n")
    assert (out.returncode, out.stdout, out.stderr) == (1, top_usage(), "")
    assert list(tmp_path.iterdir()) == []


def test_existing_files_are_kept_and_the_rest_is_made(tolve, tmp_path):
    (tmp_path / "pyproject.toml").write_text("mine\n")
    (tmp_path / ".github").mkdir()
    out = tolve("init", *options(), cwd=tmp_path)
    assert out.returncode == 0
    assert (tmp_path / "pyproject.toml").read_text() == "mine\n"
    assert sorted(tree(tmp_path)) == SKELETON


def test_project_file_in_a_parent_does_not_count(tolve, tmp_path):
    (tmp_path / "pyproject.toml").write_text("parent\n")
    (tmp_path / "child").mkdir()
    assert tolve("-C", "child", "init", *options(), cwd=tmp_path).returncode == 0
    assert sorted(tree(tmp_path / "child")) == SKELETON


def spawn(tmp_path, *args):
    return pexpect.spawn(shutil.which("tolve"), ["init", *args], cwd=str(tmp_path),
                         encoding="utf-8", timeout=30)


def test_prompts_in_order_on_a_terminal(tmp_path):
    child = spawn(tmp_path)
    answers = ["demo", " spaced  desc ", "", "ann@example.org", "MIT"]
    for prompt, answer in zip(PROMPTS, answers):
        child.expect_exact(prompt)
        child.sendline(answer)
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 0
    text = (tmp_path / "pyproject.toml").read_text()
    # Typed lines are taken as they are: nothing trimmed, an empty line is a value.
    assert 'description = " spaced  desc "' in text
    assert 'name = "", email = "ann@example.org"' in text


def test_only_values_not_given_are_prompted_for(tmp_path):
    child = spawn(tmp_path, "--name", "demo", "--description", "", "--license", "MIT")
    for prompt in ["Description: ", "Author name: ", "Author email: "]:
        child.expect_exact(prompt)
        child.sendline("x")
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 0
    assert "Project name" not in child.before and "License" not in child.before


def test_end_of_input_at_a_prompt_is_an_error_and_creates_nothing(tmp_path):
    child = spawn(tmp_path)
    child.expect_exact(PROMPTS[0])
    child.sendline("demo")
    child.expect_exact(PROMPTS[1])
    child.sendeof()
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 1
    assert "EOFError" in child.before
    assert list(tmp_path.iterdir()) == []


def test_ctrl_c_at_a_prompt_ends_the_run_and_creates_nothing(tmp_path):
    child = spawn(tmp_path)
    child.expect_exact(PROMPTS[0])
    child.sendintr()
    child.expect(pexpect.EOF)
    child.close()
    assert "KeyboardInterrupt" in child.before
    assert child.exitstatus != 0 or child.signalstatus is not None
    assert list(tmp_path.iterdir()) == []


def test_empty_name_typed_fails_after_writing_the_project_file(tmp_path):
    child = spawn(tmp_path, *options(name=None))
    child.expect_exact(PROMPTS[0])
    child.sendline("")
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 1
    assert "FileNotFoundError" in child.before
    assert [p.name for p in tmp_path.iterdir()] == ["pyproject.toml"]


def test_get_arg_prompts_on_a_terminal(tmp_path):
    code = "from tolve.cli import get_arg; print(repr(get_arg('', 'Ask: ')), repr(get_arg('v', 'No: ')))"
    child = pexpect.spawn("python", ["-c", code], encoding="utf-8", timeout=30)
    child.expect_exact("Ask: ")
    child.sendline(" typed ")
    child.expect(pexpect.EOF)
    assert child.before.splitlines()[-1] == "' typed ' 'v'"
