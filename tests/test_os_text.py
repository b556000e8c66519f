"""Text from the operating system that is not valid UTF-8 (arguments, file
names, environment values) reaches Python as str with each undecodable byte
kept as a surrogate escape ('\\udcff' for 0xff). tolve takes such text as the
bytes it stands for, hands them to its children unchanged, and gives back
what os.fsdecode makes of them."""

import os
import shutil
import subprocess
import sys

import pytest
import tolve.cli
import tolve.executable
import tolve.venv
import tolve.wheel as wheel
from stand_in_env import make_stand_in_env

from conftest import run_tolve

HOST = os.uname().machine


class Text(str):
    """A str of its own class, which the binding takes wherever it takes a str."""


# Each stands for bytes that are not UTF-8, so each is its own os.fsdecode.
TEXTS = ["\udcff", "a\udcffb", "\udce9t\udce9", "é\udcc3", "\udc80\udc80", "x\udcfe.\udcff",
         Text("b\udcfe")]


def call(code, cwd):
    """Runs `code` in a fresh interpreter in `cwd`, as a command would."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("TOLVE_")}
    env.pop("PYTHONPATH", None)
    done = subprocess.run([sys.executable, "-c", "import tolve.wheel, tolve.executable\n" + code],
                          cwd=cwd, env=env, capture_output=True, text=True, errors="surrogateescape",
                          timeout=60)
    assert done.returncode == 0, done.stderr
    return done


def script_of(call):
    """The bytes of the script a container run was given."""
    assert call[:3] == ["docker", "run", "--rm"]
    return os.fsencode(call[-1])


@pytest.fixture(params=TEXTS,
                ids=[("" if type(t) is str else "Text-") + os.fsencode(t).hex() for t in TEXTS])
def text(request):
    assert os.fsdecode(os.fsencode(request.param)) == request.param
    return request.param


@pytest.mark.parametrize("module", [wheel, tolve.executable])
def test_target_mappings_take_any_text(module, text):
    assert module.get_platform(text) == "linux/" + text
    assert module.get_python_interpreter(text) == "cp{0}-cp{0}".format(text.replace(".", ""))
    assert module.get_python_image(text, text) == f"{wheel.BUILDER_IMAGE}:{text}-{text}"
    assert module.get_platform(os.fsencode(text)) == "linux/" + text


def test_manylinux_image_takes_any_text(text):
    assert wheel.get_manylinux_image(text, "musl") == "musllinux_1_2_" + text
    assert wheel.get_manylinux_image(text, text) == "manylinux_2_34_" + text


def test_find_wheel_with_names_that_are_not_utf8(tmp_path, monkeypatch, text):
    monkeypatch.chdir(tmp_path)
    directory = "d" + text
    os.makedirs(os.fsencode(directory))
    open(os.fsencode(f"{directory}/{text}-1-py3-none-any.whl"), "w").close()
    assert wheel.find_wheel(directory, "x86_64") == f"{directory}/{text}-1-py3-none-any.whl"
    open(os.fsencode(f"{directory}/w_{text}.whl"), "w").close()
    assert wheel.find_wheel(directory, text) == f"{directory}/w_{text}.whl"


def test_text_that_stands_for_no_bytes_is_refused():
    with pytest.raises(UnicodeEncodeError):
        wheel.get_platform("\ud800")
    with pytest.raises(TypeError):
        wheel.get_platform(1)


def test_container_runs_pass_texts_byte_for_byte(tmp_path, fake_docker, text):
    project = tmp_path / "project"
    os.makedirs(os.fsencode(f"{project}/dist"))
    open(os.fsencode(f"{project}/dist/{text}-1-py3-none-any.whl"), "w").close()
    setup, teardown, line = f"echo s{text}", f"echo t{text}", f"echo l{text}"
    call(f"tolve.wheel.build_manylinux_wheel(False, {HOST!r}, 'glibc', {text!r}, {setup!r}, "
         f"{teardown!r})\n"
         f"tolve.wheel.test_manylinux_wheel({text!r}, 'glibc', {text!r}, {setup!r}, {teardown!r}, "
         f"[{line!r}])\n"
         f"tolve.executable.build_executable({text!r}, {text!r}, 'musl', '3.11', {setup!r}, "
         f"{teardown!r}, False, False)\n", project)
    build, test, executable = [c for c in fake_docker.calls() if c[:3] == ["docker", "run", "--rm"]]
    for run in (build, test, executable):
        for piece in (setup, teardown):
            assert b"\n" + os.fsencode(piece) + b"\n" in script_of(run)
    interpreter = wheel.get_python_interpreter(text)
    assert os.fsencode(f'PATH="/opt/python/{interpreter}/bin:$PATH"\n') in script_of(build)
    assert os.fsencode(f'"dist/{text}-1-py3-none-any.whl"[test]') in script_of(test)
    assert b"\n" + os.fsencode(line) + b"\n" in script_of(test)
    assert test[4:6] == [f"--platform=linux/{text}", f"{wheel.BUILDER_IMAGE}:{text}-glibc"]
    assert os.fsencode(f"--include-package-data={text} {text}\n") in script_of(executable)


@pytest.fixture
def venv(tmp_path, capfdbinary, text):
    """A stand-in environment in a directory whose name is not UTF-8."""
    path = make_stand_in_env(tmp_path / os.fsdecode(b"venv\xff"))
    built = tolve.venv.VirtualEnvironment(str(path))
    capfdbinary.readouterr()
    assert built.path == str(path)
    assert built.python == str(path / "bin" / "python")
    return built


# Writes its argument and the variable X as hexadecimal bytes.
SHOW = "import os, sys; print(os.fsencode(sys.argv[1]).hex(), os.environb.get(b'X', b'').hex())"


def test_venv_runs_pass_arguments_and_environment_byte_for_byte(venv, text):
    expected = f"{os.fsencode(text).hex()} {os.fsencode(text).hex()}\n"
    done = venv.run("-c", SHOW, text, env={"X": text}, capture_output=True)
    assert done.args == [venv.python, "-c", SHOW, text]
    assert done.stdout == expected
    assert venv.run("-c", SHOW, text, env={"X": text}, chronic=True).stdout == expected
    quiet = venv._chronic(venv.python, "-c", SHOW, text, env={os.fsencode("X"): text})
    assert (quiet.args[-1], quiet.stdout) == (text, expected)


def test_captured_output_that_is_not_utf8_is_replaced(venv, text):
    done = venv.run("-c", "import os, sys; sys.stdout.buffer.write(os.fsencode(sys.argv[1]))",
                    text, capture_output=True)
    assert done.stdout == os.fsencode(text).decode("utf-8", "replace")


def test_venv_steps_pass_labels_and_extras_byte_for_byte(venv, capfdbinary, text):
    venv._spinner("label " + text, venv.python, "-c", "pass")
    assert capfdbinary.readouterr().out == os.fsencode(f"label {text}...\n")
    venv.install(text, "dev")
    venv.ensure_lint_tools([text])
    calls = (os.fsencode(venv.path) + b"/calls.log")
    with open(calls, "rb") as log:
        lines = log.read().splitlines()
    assert lines[-2] == os.fsencode(f"pip install --quiet --editable .[{text},dev]")
    assert lines[-1] == os.fsencode(f"pip install ruff vulture basedpyright dodgy pyroma -e .[{text}]")


def test_command_line_passes_arguments_byte_for_byte(tmp_path, fake_docker, text):
    project = tmp_path / os.fsdecode(b"project\xff")
    (project / "dist").mkdir(parents=True)
    (project / "pyproject.toml").write_text('[project]\nname = "demo"\n')
    (project / "dist" / "demo-1-py3-none-any.whl").write_text("")
    setup, teardown = b"echo \xff" + os.fsencode(text), b"echo \xfe"
    done = subprocess.run(
        [shutil.which("tolve"), "--directory", os.fsencode(str(project)), "test",
         "--wheel", "--setup", setup, "--teardown", teardown, "--python", os.fsencode(text),
         "--arch", os.fsencode(text)],
        capture_output=True, timeout=120)
    assert (done.returncode, done.stderr) == (0, b""), done.stderr.decode(errors="replace")
    [run] = [c for c in fake_docker.calls() if c[:3] == ["docker", "run", "--rm"]]
    assert b"\n" + setup + b"\n" in script_of(run)
    assert b"\n" + teardown + b"\n" in script_of(run)
    assert os.fsencode(run[3]) == b"--volume=" + os.fsencode(str(project)) + b":/src"
    assert run[4:6] == [f"--platform=linux/{text}", f"{wheel.BUILDER_IMAGE}:{text}-glibc"]


# Each hands "a\0b" on to a child: as an argument, as a variable's value, and
# within the script that a container run is given.
NUL_ROUTES = {
    "run": lambda venv: venv.run("-c", "pass", "a\0b"),
    "_chronic": lambda venv: venv._chronic(venv.python, "-c", "pass", "a\0b"),
    "_chronic env": lambda venv: venv._chronic(venv.python, "-c", "pass", env={"X": "a\0b"}),
    "--setup": lambda venv: tolve.cli.main(["test", "--wheel", "--setup", "echo a\0b"]),
}


@pytest.mark.parametrize("route", NUL_ROUTES.values(), ids=NUL_ROUTES.keys())
def test_a_nul_byte_bound_for_a_child_is_refused(tmp_path, monkeypatch, fake_docker, route):
    """A child's strings end at a NUL: the text would reach it cut short."""
    venv = tolve.venv.VirtualEnvironment(str(make_stand_in_env(tmp_path / "venv")))
    (tmp_path / "dist").mkdir()
    (tmp_path / "dist" / "demo-1-py3-none-any.whl").write_text("")
    (tmp_path / "pyproject.toml").write_text('[project]\nname = "demo"\n')
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError, match="^embedded null byte$"):
        route(venv)


def test_error_messages_carry_the_text(tmp_path, text):
    (tmp_path / "pyproject.toml").write_text('[project]\nname = "demo"\n')
    done = run_tolve("requirements", text, cwd=tmp_path)
    assert done.returncode == 1
    # Python writes the surrogates of an error report as backslash escapes.
    shown = text.encode("utf-8", "backslashreplace").decode()
    assert done.stderr.endswith(f"\nValueError: Unknown extra '{shown}'. Available: \n")
