"""Onefile executables built in the builder container, seen through a stand-in docker client."""

import os
import subprocess
import sys

import pytest
import tolve.executable as executable
import tolve.wheel as wheel

HOST = os.uname().machine
FOREIGN = "x86_64" if HOST == "aarch64" else "aarch64"
EMULATORS = ["docker", "run", "--privileged", "--rm", wheel.BINFMT_IMAGE, "--install", "all"]
VERSION = ["docker", "--version"]
INDEX_SETTINGS = ("TOLVE_EXTRA_INDEX_URL", "TOLVE_SIMPLE_INDEX_URL")
FIXED_FLAGS = ("--python-flag=-m --mode=onefile --output-dir=build/ "
               "--output-filename=../dist/{exename} --include-package-data={package}")


def build(cwd, *args, env=None):
    if env is None:
        env = {k: v for k, v in os.environ.items() if k not in INDEX_SETTINGS}
    env = dict(env)
    env.pop("PYTHONPATH", None)
    code = f"import tolve.executable\ntolve.executable.build_executable{args!r}\n"
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, env=env, capture_output=True,
                          text=True, timeout=60)


def expected_script(package, exename, flags, setup="", teardown=""):
    executable_path = f'"dist/{exename}"'
    return (
        "\n"
        "cd /src\n"
        f"{setup}\n"
        "mkdir -p build/ dist/\n"
        "python -m pip install   --upgrade   --root-user-action=ignore   "
        '--extra-index-url="file:///src/.tolve/index"   --editable   .\n'
        f"NUITKA_RESOURCE_MODE=code mold -run python -m nuitka {flags} {package}\n"
        "owner=$(stat -c '%u:%g' .)\n"
        'for path in dist/ *.egg-info/ build/; do if [ -e "$path" ]; then chown -R "$owner" '
        '"$path"; fi; done\n'
        f"# Workaround {executable.WORKAROUND_ISSUE_URL}\n"
        f'if [[ "$(patchelf --print-needed {executable_path})" == *"libgcc_s.so.1"* ]]; then\n'
        f"  patchelf --remove-needed libgcc_s.so.1 {executable_path}\n"
        "fi\n"
        f"{teardown}\n"
    )


@pytest.fixture
def project(tmp_path):
    path = tmp_path / "project"
    path.mkdir()
    return path


def test_module_names():
    assert executable.__doc__ is None
    assert executable.build_executable.__doc__ is None
    assert executable.uname is os.uname
    for name in ("check_docker", "get_platform", "get_python_image", "get_python_interpreter"):
        assert getattr(executable, name) is getattr(wheel, name)


CASES = [
    # package, arch, libc, python, setup, teardown, no_compress, lto, exename, extra flags
    ("demo", "x86_64", "glibc", "3.11", None, None, False, True,
     "demo-x86_64-cp311-cp311-glibc", " --lto=yes"),
    ("demo", "aarch64", "musl", "3.11", "", "", True, True,
     "demo-aarch64-cp311-cp311-musl", " --lto=yes --onefile-no-compression"),
    ("tool", "armv7l", "glibc", "3.13", "apk add gcc\necho ready", "echo done", False, False,
     "tool-armv7l-cp313-cp313-glibc", ""),
    ("tool", "i686", "musl", "3.12", None, "echo done", True, False,
     "tool-i686-cp312-cp312-musl", " --onefile-no-compression"),
]


@pytest.mark.parametrize(
    "package, arch, libc, python, setup, teardown, no_compress, lto, exename, extra", CASES
)
def test_build_executable(project, fake_docker, package, arch, libc, python, setup, teardown,
                          no_compress, lto, exename, extra):
    done = build(project, package, arch, libc, python, setup, teardown, no_compress, lto)
    assert done.returncode == 0, done.stderr
    flags = FIXED_FLAGS.format(exename=exename, package=package) + extra
    script = expected_script(package, exename, flags, setup or "", teardown or "")
    run = ["docker", "run", "--rm", f"--volume={project}:/src",
           f"--platform={wheel.get_platform(arch)}", f"{wheel.BUILDER_IMAGE}:{python}-{libc}",
           "/bin/sh", "-ec", script]
    emulators = [] if arch == HOST else [EMULATORS]
    assert fake_docker.calls() == [VERSION, *emulators, run]
    assert done.stdout == (
        f"Building executables for {arch} ({libc}) with Python {python}...\n"
        + "fake docker: run --privileged\n" * len(emulators)
        + "fake docker: run --rm\n"
        + f"Executable built for {arch}\n"
    )
    assert done.stderr == ""


def test_platform_and_image_for_aarch64_musl(project, fake_docker):
    done = build(project, "demo", "aarch64", "musl", "3.11", None, None, False, True)
    assert done.returncode == 0, done.stderr
    run = fake_docker.calls()[-1]
    assert run[4:6] == ["--platform=linux/arm64", f"{wheel.BUILDER_IMAGE}:3.11-musl"]
    assert '"dist/demo-aarch64-cp311-cp311-musl"' in run[-1]


@pytest.mark.parametrize("failing", [("run", "--privileged"), ("run", "--rm")])
def test_failing_run_ends_the_command(project, fake_docker, failing):
    fake_docker.fail(*failing, status=4)
    done = build(project, "demo", FOREIGN, "glibc", "3.11", None, None, False, True)
    assert done.returncode == 1
    assert "subprocess.CalledProcessError" in done.stderr
    assert "returned non-zero exit status 4" in done.stderr
    assert done.stdout.startswith(f"Building executables for {FOREIGN} (glibc) with Python 3.11...\n")
    assert "Executable built" not in done.stdout
    assert fake_docker.calls()[-1][:3] == ["docker", *failing]


def test_index_setting(project, fake_docker):
    env = dict(os.environ, TOLVE_EXTRA_INDEX_URL="https://a.invalid/x")
    done = build(project, "demo", HOST, "glibc", "3.11", None, None, False, True, env=env)
    assert done.returncode == 0, done.stderr
    assert '--extra-index-url="https://a.invalid/x"   --editable   .\n' in fake_docker.calls()[-1][-1]
