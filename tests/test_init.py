import os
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


@pytest.mark.parametrize("values, message", [
    ({"name": "bad\udcffname", "description": "d\udcfe"},
     "'utf-8' codec can't encode character '\\udcff' in position 3: surrogates not allowed"),
    ({"author_email": "a\udcff\udcfe\udcfd@x"},
     "'utf-8' codec can't encode characters in position 1-3: surrogates not allowed"),
])
def test_value_that_is_no_utf8_fails_before_anything_is_made(tolve, tmp_path, values, message):
    # Arguments reach the command as bytes: each surrogate escape stands for one.
    out = tolve("init", *options(**values), cwd=tmp_path)
    assert out.returncode == 1
    assert out.stderr.endswith(f"\nUnicodeEncodeError: {message}\n"), out.stderr
    assert list(tmp_path.iterdir()) == []


def test_value_that_is_no_utf8_is_python_s_own_encoder_error(tmp_path, monkeypatch):
    import tolve.cli
    monkeypatch.chdir(tmp_path)
    with pytest.raises(UnicodeEncodeError) as raised:
        tolve.cli.main(["init", *options(description="caf\u00e9\udcff")])
    error = raised.value
    assert (error.encoding, error.object, error.start, error.end, error.reason) == \
        ("utf-8", "caf\u00e9\udcff", 4, 5, "surrogates not allowed")


@pytest.mark.parametrize("name", ["../escaped", "bad name!", "a/b", "demo.", "_demo", "demo\n"])
def test_name_that_is_no_project_name_is_refused_and_nothing_is_made(tolve, tmp_path, name):
    project = tmp_path / "project"
    project.mkdir()
    out = tolve("init", *options(name=name), cwd=project)
    assert out.returncode == 1
    assert out.stderr.endswith(
        f"\nValueError: Invalid project name {name!r}: use ASCII letters and digits, "
        "with '.', '_' and '-' only between them\n"), out.stderr
    assert [p.name for p in tmp_path.rglob("*")] == ["project"]


@pytest.mark.parametrize("values, message", [
    ({"description": 'say "hi"'},
     "Description 'say \"hi\"' makes pyproject.toml invalid TOML: "),
    ({"author_name": "C:\\Users\\ann"},
     "Author name 'C:\\\\Users\\\\ann' makes pyproject.toml invalid TOML: "),
    ({"license": "MIT\nname = \"x\""},
     "License 'MIT\\nname = \"x\"' makes pyproject.toml invalid TOML: "),
    ({"author_email": "a\\u0040b"},
     "Author email 'a\\\\u0040b' would read back from pyproject.toml as 'a@b'"),
])
def test_value_that_does_not_read_back_from_the_project_file_is_refused(
        tolve, tmp_path, values, message):
    out = tolve("init", *options(**values), cwd=tmp_path)
    assert out.returncode == 1
    assert f"\nValueError: {message}" in out.stderr, out.stderr
    assert list(tmp_path.iterdir()) == []


# What init accepts, the other commands read: config-diff finds the project
# as the template makes it, and the project file holds the values as given.
@pytest.mark.parametrize("values", [
    {"name": "my-demo"},
    {"name": "A.b_c-1", "description": "it's {braces}\tand caf\u00e9", "author_name": "Zo\u00eb"},
])
def test_accepted_values_make_a_project_the_commands_read(tolve, tmp_path, values):
    assert tolve("init", *options(**values), cwd=tmp_path).returncode == 0
    assert (tmp_path / values["name"] / "__init__.py").is_file()
    out = tolve("config-diff", "--workflow", cwd=tmp_path)
    assert (out.returncode, out.stderr) == (0, "")
    from tolve.config import ProjectConfig
    config = ProjectConfig(tmp_path / "pyproject.toml")
    expected = {**{k[2:].replace("-", "_"): v for k, v in VALUES.items()}, **values}
    assert (config.name, config.description, config.authors[0], config.license) == (
        expected["name"], expected["description"],
        (expected["author_name"], expected["author_email"]), expected["license"])


@pytest.mark.parametrize("blocker", ["demo", ".github"])
def test_file_in_the_way_fails_before_anything_is_made(tolve, tmp_path, blocker):
    (tmp_path / blocker).write_text("mine\n")
    out = tolve("init", *options(), cwd=tmp_path)
    assert out.returncode == 1
    assert out.stderr.endswith(f"\nFileExistsError: [Errno 17] File exists: '{blocker}'\n")
    assert tree(tmp_path) == {blocker: b"mine\n"}


@pytest.fixture
def small_disk(tmp_path):
    """A file system of four pages, mounted for the test (as root only), and
    the page size."""
    disk = tmp_path / "disk"
    disk.mkdir()
    page = os.sysconf("SC_PAGE_SIZE")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={4 * page}", "tmpfs", disk],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip(f"no tmpfs to fill: {mounted.stderr.strip()}")
    try:
        yield disk, page
    finally:
        subprocess.run(["umount", disk], check=True)


def fill(disk, leave):
    """Fills the disk with one file, then frees `leave` bytes of it."""
    filler = disk / "filler"
    with open(filler, "wb", buffering=0) as file:
        with pytest.raises(OSError):
            while True:
                file.write(b"x" * 1024)
    os.truncate(filler, filler.stat().st_size - leave)
    return filler


# The project file and the workflow file take a page each, the package's
# empty module and the directories none: with one page free, the workflow
# file is the one that fails, and what was made before it goes again.
@pytest.mark.parametrize("free_pages, failing", [
    (0, "pyproject.toml"),
    (1, ".github/workflows/build.yml"),
])
def test_full_disk_leaves_nothing_and_a_second_run_completes(
        tolve, tmp_path, small_disk, free_pages, failing):
    disk, page = small_disk
    filler = fill(disk, free_pages * page)
    out = tolve("init", *options(), cwd=disk)
    assert out.returncode == 1
    assert out.stderr.endswith(f"\nOSError: [Errno 28] No space left on device: '{failing}'\n")
    assert [p.name for p in disk.iterdir()] == ["filler"]
    filler.unlink()
    assert tolve("init", *options(), cwd=disk).returncode == 0
    reference = tmp_path / "reference"
    reference.mkdir()
    tolve("init", *options(), cwd=reference)
    assert tree(disk) == tree(reference)


def spawn(tmp_path, *args):
    return pexpect.spawn(shutil.which("tolve"), ["init", *args], cwd=str(tmp_path),
                         encoding="utf-8", timeout=30)


def test_prompts_in_order_on_a_terminal(tmp_path):
    child = spawn(tmp_path)
    answers = ["demo", " spaced  desc ", "Ann", "ann@example.org", "MIT"]
    for prompt, answer in zip(PROMPTS, answers):
        child.expect_exact(prompt)
        child.sendline(answer)
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 0
    text = (tmp_path / "pyproject.toml").read_text()
    # Typed lines are taken as they are: nothing trimmed.
    assert 'description = " spaced  desc "' in text
    assert 'name = "Ann", email = "ann@example.org"' in text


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


# An empty answer is a missing value, as an empty option is: every prompt
# is still shown, then the usage, and nothing is made.
@pytest.mark.parametrize("answers", [
    ["", "", "", "", ""],
    ["demo", "A demo", "", "ann@example.org", "MIT"],
], ids=["all-empty", "author-empty"])
def test_empty_answer_at_a_prompt_prints_usage_and_creates_nothing(tmp_path, answers):
    child = spawn(tmp_path)
    for prompt, answer in zip(PROMPTS, answers):
        child.expect_exact(prompt)
        child.sendline(answer)
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 1
    # The terminal echoes the answers and ends lines with "\r\n".
    assert child.before.replace("\r\n", "\n").endswith(top_usage())
    assert list(tmp_path.iterdir()) == []


def test_get_arg_prompts_on_a_terminal(tmp_path):
    code = "from tolve.cli import get_arg; print(repr(get_arg('', 'Ask: ')), repr(get_arg('v', 'No: ')))"
    child = pexpect.spawn("python", ["-c", code], encoding="utf-8", timeout=30)
    child.expect_exact("Ask: ")
    child.sendline(" typed ")
    child.expect(pexpect.EOF)
    assert child.before.splitlines()[-1] == "' typed ' 'v'"
