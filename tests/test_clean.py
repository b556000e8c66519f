"""`tolve clean` and `tolve.build.clean`, on real trees of artifacts."""

import errno
import shutil
import subprocess

import pytest

from conftest import PYTHON

ARTIFACTS = [
    "build/lib/demo/__init__.py",
    "dist/demo-0.1.0.tar.gz",
    ".venv/bin/python",
    ".venv/lib/python3.11/site-packages/__pycache__/x.cpython-311.pyc",
    "wheelhouse/demo-0.1.0-cp311-manylinux_2_28_x86_64.whl",
    "demo.egg-info/PKG-INFO",
    "demo.build/module.o",
    "demo.dist/demo.bin",
    "__pycache__/setup.cpython-311.pyc",
    "demo/__pycache__/__init__.cpython-311.pyc",
    "demo/__pycache__/__pycache__/nested.pyc",
    ".hidden/__pycache__/x.pyc",
    "demo/stray.pyc",
    "tests/.hidden.pyc",
]

KEPT = [
    "pyproject.toml",
    "demo/__init__.py",
    "demo/data.pyc.txt",
    "src/nested.egg-info/PKG-INFO",
    ".dot.egg-info/PKG-INFO",
    "Build/notes.txt",
]


def make_files(root, paths):
    for path in paths:
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text("x")


def tree(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())


def test_clean_removes_the_artifacts_and_keeps_the_rest(tmp_path, tolve):
    make_files(tmp_path, ARTIFACTS + KEPT)
    done = tolve("clean", cwd=tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (
        0, "Cleaning build artifacts...\nClean complete\n", "")
    assert tree(tmp_path) == sorted(KEPT)


def test_clean_with_nothing_to_remove_needs_no_project_file(tmp_path, tolve):
    (tmp_path / "empty").mkdir()
    done = tolve("--directory", "empty", "clean", cwd=tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (
        0, "Cleaning build artifacts...\nClean complete\n", "")
    assert not (tmp_path / "empty" / ".venv").exists()


def test_dangling_links_count_as_missing(tmp_path, tolve):
    for name in ("build", "x.egg-info", "__pycache__"):
        (tmp_path / name).symlink_to(tmp_path / "nowhere")
    done = tolve("clean", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["__pycache__", "build", "x.egg-info"]


def test_two_at_once_both_complete(tmp_path):
    # As from two terminals, on a tree large enough for the two to meet in
    # it: each passes over what the other removed first.
    artifacts = [f"build/lib/x/f{n}.py" for n in range(1500)]
    artifacts += [f".venv/lib/m{n}/__init__.py" for n in range(1500)]
    artifacts += [f"pkg{n % 20}/__pycache__/m{n}.pyc" for n in range(500)]
    for attempt in range(6):
        make_files(tmp_path, artifacts)
        runs = [subprocess.Popen([shutil.which("tolve"), "clean"], cwd=tmp_path, text=True,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                for _ in range(2)]
        for run in runs:
            out, err = run.communicate(timeout=120)
            assert (run.returncode, out, err) == (
                0, "Cleaning build artifacts...\nClean complete\n", ""), attempt
        assert tree(tmp_path) == []


@pytest.mark.parametrize("arrange, error", [
    pytest.param(lambda root: (root / "dist").symlink_to(root / "target"),
                 "OSError: Cannot call rmtree on a symbolic link", id="link named dist"),
    pytest.param(lambda root: (root / "x.egg-info").write_text(""),
                 "NotADirectoryError: [Errno 20] Not a directory: 'x.egg-info'",
                 id="file named like a tree"),
    pytest.param(lambda root: (root / "pkg" / "odd.pyc").mkdir(parents=True),
                 "IsADirectoryError: [Errno 21] Is a directory: 'pkg/odd.pyc'",
                 id="directory named like a compiled file"),
])
def test_the_first_failing_removal_ends_the_command(tmp_path, tolve, arrange, error):
    make_files(tmp_path, ["build/x", "target/file"])
    arrange(tmp_path)
    done = tolve("clean", cwd=tmp_path)
    assert done.returncode == 1
    assert done.stdout == "Cleaning build artifacts...\n"
    assert done.stderr.startswith("Traceback (most recent call last):\n")
    assert done.stderr.endswith(error + "\n")
    assert not (tmp_path / "build").exists()
    assert (tmp_path / "target" / "file").exists()


def test_clean_raises_python_os_errors(tmp_path, python_env):
    (tmp_path / "target").mkdir()
    (tmp_path / "dist").symlink_to("target")
    (tmp_path / "build").write_text("")
    program = """if True:
        import os, tolve.build
        try:
            tolve.build.clean()
        except OSError as error:
            print(type(error).__name__, error.errno, error.filename, error)
        os.remove("build")
        os.remove("dist")
        tolve.build.clean()
    """
    done = subprocess.run([PYTHON, "-c", program], cwd=tmp_path, env=python_env,
                          capture_output=True, text=True)
    assert done.stderr == ""
    assert done.stdout == (
        "Cleaning build artifacts...\n"
        f"NotADirectoryError {errno.ENOTDIR} build [Errno 20] Not a directory: 'build'\n"
        "Cleaning build artifacts...\nClean complete\n")
    assert (tmp_path / "target").is_dir()


def test_module_texts(python_env):
    program = "import tolve.build as b; print(repr((b.__doc__, b.clean.__doc__)))"
    done = subprocess.run([PYTHON, "-c", program], env=python_env, capture_output=True, text=True)
    assert done.stdout == repr(("Build management for tolve.", "Remove build artifacts.")) + "\n"
