"""Wheels built and tested in containers, seen through a stand-in docker client."""

import os
import subprocess
import sys
import textwrap

import pytest
import tolve.wheel as wheel

HOST = os.uname().machine
FOREIGN = "x86_64" if HOST == "aarch64" else "aarch64"
PREFIX = wheel.PYPA_IMAGE_PREFIX
BUILDER = wheel.BUILDER_IMAGE
EXTRA = "file:///src/.tolve/index"
SIMPLE = "file:///src/.tolve/index/simple"
EMULATORS = ["docker", "run", "--privileged", "--rm", wheel.BINFMT_IMAGE, "--install", "all"]
VERSION = ["docker", "--version"]
INDEX_SETTINGS = ("TOLVE_EXTRA_INDEX_URL", "TOLVE_SIMPLE_INDEX_URL")


def call(code, cwd, env=None):
    """Runs `code` in a fresh interpreter in `cwd`, as a command would."""
    if env is None:
        env = {k: v for k, v in os.environ.items() if k not in INDEX_SETTINGS}
    env = dict(env)
    env.pop("PYTHONPATH", None)
    return subprocess.run(
        [sys.executable, "-c", "import tolve.wheel as wheel\n" + code],
        cwd=cwd, env=env, capture_output=True, text=True, timeout=60,
    )


def emulators_for(arch):
    return [] if arch == HOST else [EMULATORS]


@pytest.fixture
def project(tmp_path):
    path = tmp_path / "project"
    path.mkdir()
    return path


def touch(directory, *names):
    directory.mkdir(parents=True, exist_ok=True)
    for name in names:
        (directory / name).write_bytes(b"")


# --- target mappings -------------------------------------------------------


@pytest.mark.parametrize(
    "arch, platform",
    [
        ("i686", "linux/386"),
        ("x86_64", "linux/amd64"),
        ("armv7l", "linux/arm/v7"),
        ("aarch64", "linux/arm64"),
        ("riscv64", "linux/riscv64"),
        ("ppc64le", "linux/ppc64le"),
        ("", "linux/"),
    ],
)
def test_platform(arch, platform):
    assert wheel.get_platform(arch) == platform


@pytest.mark.parametrize(
    "arch, libc, image",
    [
        ("x86_64", "musl", "musllinux_1_2_x86_64"),
        ("armv7l", "musl", "musllinux_1_2_armv7l"),
        ("riscv64", "musl", "musllinux_1_2_riscv64"),
        ("armv7l", "glibc", "manylinux_2_35_armv7l"),
        ("riscv64", "glibc", "manylinux_2_39_riscv64"),
        ("x86_64", "glibc", "manylinux_2_34_x86_64"),
        ("aarch64", "glibc", "manylinux_2_34_aarch64"),
        ("i686", "glibc", "manylinux_2_34_i686"),
        ("s390x", "glibc", "manylinux_2_34_s390x"),
        # Anything but "musl" counts as glibc.
        ("armv7l", "MUSL", "manylinux_2_35_armv7l"),
    ],
)
def test_manylinux_image(arch, libc, image):
    assert wheel.get_manylinux_image(arch, libc) == image


@pytest.mark.parametrize(
    "version, tag",
    [("3.11", "cp311-cp311"), ("3.13.1", "cp3131-cp3131"), ("", "cp-cp"), ("3", "cp3-cp3")],
)
def test_python_interpreter(version, tag):
    assert wheel.get_python_interpreter(version) == tag


def test_python_image():
    assert wheel.get_python_image("3.11", "musl") == BUILDER + ":3.11-musl"
    assert BUILDER.rsplit("/", 1)[-1] == "tolve-builder"


def test_constants():
    assert PREFIX.endswith("/pypa/")
    assert (wheel.EXTRA_INDEX_URL, wheel.SIMPLE_INDEX_URL) == (EXTRA, SIMPLE)


def test_index_settings_replace_the_defaults(project):
    env = dict(os.environ, TOLVE_EXTRA_INDEX_URL="https://a.invalid/x",
               TOLVE_SIMPLE_INDEX_URL="https://b.invalid/simple")
    done = call("print(wheel.EXTRA_INDEX_URL, wheel.SIMPLE_INDEX_URL)", project, env)
    assert done.stdout == "https://a.invalid/x https://b.invalid/simple\n"


# --- check_docker ----------------------------------------------------------


def test_docker_answers(fake_docker, capfd):
    assert wheel.check_docker() is True
    assert fake_docker.calls() == [VERSION]
    # The client's own output is never shown.
    assert capfd.readouterr() == ("", "")


def test_docker_fails(fake_docker):
    fake_docker.fail("--version", status=125)
    assert wheel.check_docker() is False


def test_no_docker_on_path(no_docker):
    assert wheel.check_docker() is False


def test_docker_that_cannot_run_is_an_error(tmp_path, monkeypatch):
    bad = tmp_path / "docker"
    bad.write_bytes(b"\x7fELF not really")
    bad.chmod(0o755)
    monkeypatch.setenv("PATH", str(tmp_path))
    with pytest.raises(OSError) as error:
        wheel.check_docker()
    assert not isinstance(error.value, FileNotFoundError)


# --- find_wheel ------------------------------------------------------------


@pytest.mark.parametrize(
    "files, arch, found",
    [
        ([], "x86_64", None),
        (["a-1-py3-none-any.whl"], "x86_64", "a-1-py3-none-any.whl"),
        (["a-1-cp311-manylinux_2_34_aarch64.whl"], "x86_64", "a-1-cp311-manylinux_2_34_aarch64.whl"),
        (["a-1-py3-none-any.whl", "a-1-cp311-linux_x86_64.whl"], "x86_64", "a-1-cp311-linux_x86_64.whl"),
        ([".a-1-cp311-linux_x86_64.whl"], "x86_64", None),
        ([".a-1-cp311-linux_x86_64.whl", "b.whl"], "x86_64", "b.whl"),
        (["a.tar.gz", "a.whl.txt"], "x86_64", None),
        # The architecture is part of the pattern: its wildcards match.
        (["a-1-cp311-linux_x86_64.whl"], "x86_6?", "a-1-cp311-linux_x86_64.whl"),
        (["a_arm.whl", "a_x86.whl"], "[x]86", "a_x86.whl"),
        # A backslash is an ordinary character.
        (["a_x\\86.whl", "b_x86.whl"], "x\\86", "a_x\\86.whl"),
    ],
)
def test_find_wheel(tmp_path, monkeypatch, files, arch, found):
    touch(tmp_path / "dist", *files)
    monkeypatch.chdir(tmp_path)
    assert wheel.find_wheel("dist", arch) == (found and f"dist/{found}")


@pytest.mark.parametrize("directory", ["dist/", "./dist", "dist//", "./dist/."])
def test_find_wheel_joins_the_directory_as_given_and_the_name(tmp_path, monkeypatch, directory):
    touch(tmp_path / "dist", "a_x86_64.whl", "b.whl")
    monkeypatch.chdir(tmp_path)
    assert wheel.find_wheel(directory, "x86_64") == directory + "/a_x86_64.whl"
    assert wheel.find_wheel(directory, "aarch64") in (directory + "/a_x86_64.whl",
                                                      directory + "/b.whl")


def test_find_wheel_keeps_absolute_paths(tmp_path):
    touch(tmp_path, "a.whl")
    assert wheel.find_wheel(str(tmp_path), "x86_64") == f"{tmp_path}/a.whl"


@pytest.mark.parametrize("make", [lambda p: None, lambda p: p.write_text("")])
def test_find_wheel_without_a_directory(tmp_path, make):
    make(tmp_path / "dist")
    assert wheel.find_wheel(str(tmp_path / "dist"), "x86_64") is None


def test_find_wheel_takes_the_first_listed(tmp_path):
    names = [f"w{(i * 37) % 200:03}_x86_64.whl" for i in range(200)]
    touch(tmp_path, *names, *(n.replace("x86_64", "any") for n in names))
    listed = [n for n in os.listdir(tmp_path) if n.endswith("_x86_64.whl")]
    assert wheel.find_wheel(str(tmp_path), "x86_64") == f"{tmp_path}/{listed[0]}"


def test_find_wheel_directory_wildcards(tmp_path, monkeypatch):
    # The directory must exist as written, and is then matched as a pattern.
    touch(tmp_path / "d[12]")
    touch(tmp_path / "d2", "a_x86_64.whl")
    monkeypatch.chdir(tmp_path)
    assert wheel.find_wheel("d[12]", "x86_64") == "d2/a_x86_64.whl"
    assert wheel.find_wheel("d?", "x86_64") is None


# --- the Docker prerequisite -----------------------------------------------

OPERATIONS = {
    "build": "wheel.build_manylinux_wheel(True, 'aarch64', 'glibc', '3.11', None, None)",
    "test": "wheel.test_manylinux_wheel('aarch64', 'glibc', '3.11', None, None, None)",
    "executable": (
        "import tolve.executable\n"
        "tolve.executable.build_executable('demo', 'aarch64', 'glibc', '3.11', None, None, False, True)"
    ),
}


@pytest.mark.parametrize("operation", OPERATIONS)
def test_docker_failing_ends_the_process(project, fake_docker, operation):
    touch(project / "dist", "demo-1.0-py3-none-any.whl")
    fake_docker.fail("--version")
    done = call(OPERATIONS[operation] + "\nprint('not reached')", project)
    assert (done.returncode, done.stdout, done.stderr) == (1, "", "Error: Docker is not available\n")
    assert fake_docker.calls() == [VERSION]


@pytest.mark.parametrize("operation", OPERATIONS)
def test_docker_missing_ends_the_process(project, no_docker, operation):
    done = call(OPERATIONS[operation], project)
    assert (done.returncode, done.stdout, done.stderr) == (1, "", "Error: Docker is not available\n")


# --- build_manylinux_wheel ---------------------------------------------------

PURE_BUILD_SCRIPT = f"""
set -e
manylinux-interpreters ensure "cp311-cp311"
PATH="/opt/python/cp311-cp311/bin:$PATH"
cd /src

rm -rf build/
python -m pip install   --upgrade   --extra-index-url="{EXTRA}"   --extra-index-url="{SIMPLE}"   build
python -m build --wheel --config-setting=build_with_nuitka=false

owner=$(stat -c '%u:%g' .)
for path in dist/ *.egg-info/ build/; do if [ -e "$path" ]; then chown -R "$owner" "$path"; fi; done


rm -rf wheelhouse/

"""

NATIVE_BUILD_SCRIPT = f"""
set -e
manylinux-interpreters ensure "cp312-cp312"
PATH="/opt/python/cp312-cp312/bin:$PATH"
cd /src
apk add zlib
echo two lines
rm -rf build/
python -m pip install   --upgrade   --extra-index-url="{EXTRA}"   --extra-index-url="{SIMPLE}"   build
python -m build --wheel 
auditwheel repair dist/*_aarch64.whl
owner=$(stat -c '%u:%g' .)
for path in dist/ *.egg-info/ build/; do if [ -e "$path" ]; then chown -R "$owner" "$path"; fi; done
rm -f dist/*_aarch64.whl
mv wheelhouse/* dist/
rm -rf wheelhouse/
echo done
"""

BUILD_CASES = [
    # native, arch, libc, python, setup, teardown, image, script
    (False, "x86_64", "glibc", "3.11", None, None, "manylinux_2_34_x86_64", PURE_BUILD_SCRIPT),
    (False, "x86_64", "glibc", "3.11", "", "", "manylinux_2_34_x86_64", PURE_BUILD_SCRIPT),
    (True, "aarch64", "musl", "3.12", "apk add zlib\necho two lines", "echo done",
     "musllinux_1_2_aarch64", NATIVE_BUILD_SCRIPT),
]


@pytest.mark.parametrize("native, arch, libc, python, setup, teardown, image, script", BUILD_CASES)
def test_build_wheel(project, fake_docker, native, arch, libc, python, setup, teardown, image,
                     script):
    done = call(f"wheel.build_manylinux_wheel({native}, {arch!r}, {libc!r}, {python!r}, "
                f"{setup!r}, {teardown!r})", project)
    assert done.returncode == 0, done.stderr
    run = ["docker", "run", "--rm", "-v", f"{project}:/src", f"{PREFIX}{image}:latest",
           "/bin/bash", "-ec", script]
    assert fake_docker.calls() == [VERSION, *emulators_for(arch), run]
    # The container writes straight to our streams, between our own lines.
    assert done.stdout == (
        f"Building manylinux wheel for {arch} ({libc}) with Python {python}...\n"
        + "fake docker: run --privileged\n" * len(emulators_for(arch))
        + "fake docker: run --rm\n"
        + f"Manylinux wheel built for {arch}\n"
    )
    assert done.stderr == ""


def test_build_uses_the_index_settings(project, fake_docker):
    env = dict(os.environ, TOLVE_EXTRA_INDEX_URL="https://a.invalid/x",
               TOLVE_SIMPLE_INDEX_URL="https://b.invalid/simple")
    done = call(f"wheel.build_manylinux_wheel(False, {HOST!r}, 'glibc', '3.11', None, None)",
                project, env)
    assert done.returncode == 0, done.stderr
    script = fake_docker.calls()[-1][-1]
    assert ('--extra-index-url="https://a.invalid/x"   --extra-index-url="https://b.invalid/simple"'
            in script)


@pytest.mark.parametrize("value", ['x" ; rm -rf / #', "$(id)", "a`id`", "a\\", "a\nb"])
def test_index_setting_that_breaks_quoting_is_refused(project, fake_docker, value):
    env = dict(os.environ, TOLVE_SIMPLE_INDEX_URL=value)
    done = call(f"wheel.build_manylinux_wheel(False, {FOREIGN!r}, 'glibc', '3.11', None, None)",
                project, env)
    assert done.returncode == 1
    assert "ValueError: package index address" in done.stderr
    assert done.stdout == ""
    assert fake_docker.calls() == [VERSION]


@pytest.mark.parametrize("failing, ran", [
    (("run", "--privileged"), [VERSION, EMULATORS]),
    (("run", "--rm"), None),
])
def test_build_failure_ends_the_command(project, fake_docker, failing, ran):
    fake_docker.fail(*failing, status=3)
    done = call(f"wheel.build_manylinux_wheel(True, {FOREIGN!r}, 'glibc', '3.11', None, None)"
                "\nprint('not reached')", project)
    assert done.returncode == 1
    assert done.stderr.startswith("Traceback")
    assert "subprocess.CalledProcessError" in done.stderr
    assert "returned non-zero exit status 3" in done.stderr
    assert done.stdout.startswith(f"Building manylinux wheel for {FOREIGN} (glibc)")
    assert "built for" not in done.stdout and "not reached" not in done.stdout
    calls = fake_docker.calls()
    assert calls[-1][:len(failing) + 1] == ["docker", *failing]
    if ran:
        assert calls == ran


def test_docker_gone_after_the_check(project, fake_docker):
    fake_docker.vanish_after("--version")
    done = call(f"wheel.build_manylinux_wheel(False, {HOST!r}, 'glibc', '3.11', None, None)",
                project)
    assert done.returncode == 1
    assert "FileNotFoundError" in done.stderr
    assert "Manylinux wheel built" not in done.stdout


def test_two_builds_run_in_full(project, fake_docker):
    done = call(
        f"wheel.build_manylinux_wheel(False, {FOREIGN!r}, 'glibc', '3.11', None, None)\n"
        f"wheel.build_manylinux_wheel(True, {FOREIGN!r}, 'glibc', '3.11', None, None)",
        project,
    )
    assert done.returncode == 0, done.stderr
    calls = fake_docker.calls()
    assert [c[:3] for c in calls] == [VERSION, EMULATORS[:3], ["docker", "run", "--rm"]] * 2


# --- test_manylinux_wheel ----------------------------------------------------


def expected_test_script(wheel_path, setup="", teardown="", test_lines="python -m pytest -vv tests"):
    return textwrap.dedent(
        f"""
        cd /src
        {setup}
        pip install   --root-user-action=ignore   --extra-index-url="{EXTRA}"   --extra-index-url="{SIMPLE}"   "{wheel_path}"[test]
        git config --global user.email 'test-runner@example.com'
        git config --global user.name "Test Runner"
        git config --global init.defaultBranch trunk
        if [ -d /src/tests ];then
          mkdir -p /tmp/test
          cd /tmp/test
          cp -r /src/tests .
        fi
        """
    ) + f"{test_lines}\n{teardown}\n"


def expected_test_run(project, arch, libc, python, script):
    return ["docker", "run", "--rm", f"--volume={project}:/src",
            f"--platform={wheel.get_platform(arch)}", f"{BUILDER}:{python}-{libc}", "/bin/sh", "-ec",
            script]


TEST_CASES = [
    # arch, libc, python, setup, teardown, test, test lines
    ("x86_64", "glibc", "3.11", None, None, None, "python -m pytest -vv tests"),
    ("aarch64", "musl", "3.12", "", "", ["a", "b"], "a\nb"),
    ("armv7l", "glibc", "3.13", "cd sub", "echo end", [], ""),
    ("riscv64", "glibc", "3.12", None, None, ["pytest -x"], "pytest -x"),
    ("riscv64", "musl", "3.11", None, None, None, "python -m pytest -vv tests"),
]


@pytest.mark.parametrize("arch, libc, python, setup, teardown, test, lines", TEST_CASES)
def test_wheel_test(project, fake_docker, arch, libc, python, setup, teardown, test, lines):
    touch(project / "dist", f"demo-1.0-cp311-linux_{arch}.whl")
    done = call(f"wheel.test_manylinux_wheel({arch!r}, {libc!r}, {python!r}, {setup!r}, "
                f"{teardown!r}, {test!r})", project)
    assert done.returncode == 0, done.stderr
    wheel_path = f"dist/demo-1.0-cp311-linux_{arch}.whl"
    script = expected_test_script(wheel_path, setup or "", teardown or "", lines)
    run = expected_test_run(project, arch, libc, python, script)
    assert fake_docker.calls() == [VERSION, *emulators_for(arch), run]
    assert done.stdout == (
        "fake docker: run --privileged\n" * len(emulators_for(arch))
        + f"Testing wheel {wheel_path} on {BUILDER}:{python}-{libc}...\n"
        + "fake docker: run --rm\n"
        + "Wheel tests passed\n"
    )


def test_wheelhouse_wins_over_dist(project, fake_docker):
    touch(project / "wheelhouse", "demo-1.0-py3-none-any.whl")
    touch(project / "dist", f"demo-1.0-cp311-linux_{HOST}.whl")
    done = call(f"wheel.test_manylinux_wheel({HOST!r}, 'glibc', '3.11', None, None, None)", project)
    assert done.returncode == 0, done.stderr
    assert '"wheelhouse/demo-1.0-py3-none-any.whl"[test]' in fake_docker.calls()[-1][-1]


@pytest.mark.parametrize("arch, libc, python", [("x86_64", "glibc", "3.11"),
                                                ("riscv64", "glibc", "3.11")])
def test_no_wheel_to_test(project, fake_docker, arch, libc, python):
    done = call(f"wheel.test_manylinux_wheel({arch!r}, {libc!r}, {python!r}, None, None, None)",
                project)
    assert done.returncode == 1
    assert done.stderr.startswith("Traceback")
    assert done.stderr.endswith(f"FileNotFoundError: Error: No wheel found for architecture {arch}\n")
    assert done.stdout == ""
    assert fake_docker.calls() == [VERSION]


def test_riscv64_glibc_311_is_skipped(project, fake_docker):
    touch(project / "dist", "demo-1.0-cp311-manylinux_2_39_riscv64.whl")
    done = call("wheel.test_manylinux_wheel('riscv64', 'glibc', '3.11', None, None, None)\n"
                "print('carried on')", project)
    assert (done.returncode, done.stdout) == (0, "carried on\n")
    assert done.stderr == ("WARNING: python image does not support cp311-manylinux_2_39_riscv64, "
                           "exiting without error\n")
    assert fake_docker.calls() == [VERSION]


@pytest.mark.parametrize("failing", [("run", "--privileged"), ("run", "--rm")])
def test_wheel_test_failure_ends_the_command(project, fake_docker, failing):
    touch(project / "dist", "demo-1.0-py3-none-any.whl")
    fake_docker.fail(*failing, status=2)
    done = call(f"wheel.test_manylinux_wheel({FOREIGN!r}, 'glibc', '3.11', None, None, None)",
                project)
    assert done.returncode == 1
    assert "subprocess.CalledProcessError" in done.stderr
    assert "Wheel tests passed" not in done.stdout
    assert ("Testing wheel" in done.stdout) == (failing[1] == "--rm")
