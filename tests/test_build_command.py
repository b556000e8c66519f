"""`tolve build`: the source build for real, the container steps through the
stand-in docker client, each step in its fixed order."""

import tarfile

import pytest
from demo_project import make_demo_project
from stand_in_env import make_stand_in_env, stand_in_calls

from conftest import run_tolve

PREPARATION = "Ensuring pip is installed...\nUpgrading pip...\nInstalling build tools...\n"


@pytest.fixture
def project(tmp_path):
    """A project with the stand-in environment."""
    root = make_demo_project(tmp_path / "project")
    make_stand_in_env(root / ".venv")
    return root


def container_scripts(fake_docker):
    """The script of every container run, in order (the emulator step has none)."""
    return [call[-1] for call in fake_docker.calls() if call[1] == "run" and "-ec" in call]


def test_sdist_with_a_real_environment_and_build_front_end(tmp_path):
    project = make_demo_project(tmp_path / "project")
    (project / "dist").mkdir()
    (project / "dist" / "old.tar.gz").write_text("kept")
    done = run_tolve("build", "--sdist", cwd=project)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.startswith("Creating virtual environment...\n" + PREPARATION
                                  + "Building sdist...\n")
    assert done.stdout.endswith("sdist built successfully\n")
    assert sorted(p.name for p in (project / "dist").iterdir()) == ["demo-0.1.0.tar.gz",
                                                                   "old.tar.gz"]
    with tarfile.open(project / "dist" / "demo-0.1.0.tar.gz") as archive:
        assert "demo-0.1.0/demo/__init__.py" in archive.getnames()


def test_no_flags_prepares_the_environment_and_builds_nothing(project, tolve, fake_docker):
    done = tolve("build", cwd=project)
    assert (done.returncode, done.stdout, done.stderr) == (0, PREPARATION, "")
    assert stand_in_calls(project / ".venv")[-1] == "pip install build wheel"
    assert fake_docker.calls() == []
    assert not (project / "dist").exists()


def test_steps_run_in_a_fixed_order_whatever_the_order_of_the_options(project, tolve,
                                                                      fake_docker):
    done = tolve("build", "--executable", "--native-wheel", "--wheel", "--sdist", "--python",
                 "3.12", cwd=project)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout.startswith(PREPARATION + "Building sdist...\n"
                                  "stand-in build: -um build --sdist\nsdist built successfully\n")
    pure, native, executable = container_scripts(fake_docker)
    assert "build_with_nuitka=false" in pure and "auditwheel" not in pure
    assert "auditwheel repair" in native and "build_with_nuitka" not in native
    assert "python -m nuitka" in executable and " demo\n" in executable
    assert "--lto=yes" in executable
    assert all('manylinux-interpreters ensure "cp312-cp312"' in s for s in (pure, native))


def set_package_root(project, setuptools_text):
    """Adds `setuptools_text` to the project file, after the find table's header."""
    pyproject = project / "pyproject.toml"
    find = "[tool.setuptools.packages.find]\n"
    text = pyproject.read_text()
    assert find in text
    pyproject.write_text(text.replace(find, find + setuptools_text))


@pytest.mark.parametrize("setuptools_text", [
    'where = ["src"]\n',
    'where = ["./src/"]\n',
    '[tool.setuptools]\npackage-dir = {"" = "src"}\n',
])
def test_a_src_layout_is_built_where_it_keeps_its_package(project, tolve, fake_docker,
                                                          setuptools_text):
    set_package_root(project, setuptools_text)
    done = tolve("build", "--wheel", "--executable", cwd=project)
    assert done.returncode == 0, done.stderr
    wheel, executable = container_scripts(fake_docker)
    owned = "\nfor path in dist/ *.egg-info/ src/*.egg-info/ build/; do "
    assert owned in wheel and owned in executable
    assert " --include-package-data=demo " in executable
    assert " src/demo\nowner=" in executable


def test_a_package_root_of_the_wrong_type_fails_before_any_container(project, tolve,
                                                                     fake_docker):
    set_package_root(project, 'where = "src"\n')
    done = tolve("build", "--sdist", "--wheel", cwd=project)
    assert done.returncode == 1
    assert "sdist built successfully\n" in done.stdout
    assert done.stderr.endswith("\nAssertionError: src\n")
    assert fake_docker.calls() == []


@pytest.mark.parametrize("flags, lto, compression", [
    ([], True, True),
    (["--no-lto"], False, True),
    (["--no-compress"], True, False),
])
def test_executable_options(project, tolve, fake_docker, flags, lto, compression):
    done = tolve("build", "--executable", *flags, cwd=project)
    assert done.returncode == 0, done.stderr
    [script] = container_scripts(fake_docker)
    assert ("--lto=yes" in script) == lto
    assert ("--onefile-no-compression" in script) == (not compression)


@pytest.mark.parametrize("python, version", [([], "3.10"), (["--python", ""], "3.10"),
                                             (["--python", "3.13"], "3.13")])
def test_wheel_python_version(project, tolve, fake_docker, python, version):
    pyproject = project / "pyproject.toml"
    pyproject.write_text(pyproject.read_text().replace(">=3.11", ">=3.10,<4"))
    done = tolve("build", "--wheel", *python, cwd=project)
    assert done.returncode == 0, done.stderr
    [script] = container_scripts(fake_docker)
    digits = version.replace(".", "")
    assert f'manylinux-interpreters ensure "cp{digits}-cp{digits}"' in script


def test_a_failing_step_stops_the_later_ones(project, tolve, fake_docker):
    fake_docker.fail("run")
    done = tolve("build", "--wheel", "--executable", cwd=project)
    assert done.returncode == 1
    assert len(container_scripts(fake_docker)) == 1
    assert "CalledProcessError" in done.stderr


def test_failing_sdist_build(project, tolve, fake_docker):
    (project / ".venv" / "build-status").write_text("2")
    done = tolve("build", "--sdist", "--wheel", cwd=project)
    assert done.returncode == 1
    assert done.stdout == PREPARATION + "Building sdist...\nstand-in build: -um build --sdist\n"
    assert done.stderr.endswith("\nRuntimeError: sdist build failed\n")
    assert fake_docker.calls() == []


def test_missing_docker_ends_the_process(project, tolve, no_docker):
    done = tolve("build", "--native-wheel", cwd=project)
    assert (done.returncode, done.stdout, done.stderr) == (
        1, PREPARATION, "Error: Docker is not available\n")


@pytest.mark.parametrize("pyproject", ["", '[project]\nversion = "1"\n'])
def test_a_project_without_a_name_fails_after_preparing_the_environment(tmp_path, tolve,
                                                                        fake_docker, pyproject):
    (tmp_path / "pyproject.toml").write_text(pyproject)
    make_stand_in_env(tmp_path / ".venv")
    done = tolve("build", "--sdist", "--wheel", cwd=tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (
        1, PREPARATION, "Error: Project name missing\n")
    assert stand_in_calls(tmp_path / ".venv")[-1] == "pip install build wheel"
    assert fake_docker.calls() == []


def test_no_project_file_fails_after_preparing_the_environment(tmp_path, tolve):
    make_stand_in_env(tmp_path / ".venv")
    done = tolve("build", cwd=tmp_path)
    assert (done.returncode, done.stdout) == (1, PREPARATION)
    assert done.stderr.endswith("\nFileNotFoundError: pyproject.toml not found\n")
