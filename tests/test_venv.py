import os
import signal
import subprocess
import sys

import pytest
import tolve.venv
from stand_in_env import make_stand_in_env, stand_in_calls
from venv_helpers import (
    screen,
    screen_line,
    spawn_on_terminal,
    spinner_on_terminal,
    wait_for_pid,
)

FRAMES = ["\u280b", "\u2819", "\u2839", "\u2838", "\u283c",
          "\u2834", "\u2826", "\u2827", "\u2807", "\u280f"]


@pytest.fixture
def venv_dir(tmp_path):
    return make_stand_in_env(tmp_path / "venv")


@pytest.fixture
def venv(venv_dir, capfd):
    built = tolve.venv.VirtualEnvironment(venv_dir)
    capfd.readouterr()
    return built


def test_construction_makes_sure_of_pip_in_order(venv_dir, capfd):
    venv = tolve.venv.VirtualEnvironment(str(venv_dir))
    assert capfd.readouterr().out == "Ensuring pip is installed...\nUpgrading pip...\n"
    assert stand_in_calls(venv_dir) == ["python -um ensurepip", "python -um pip install --upgrade pip"]
    assert venv.path == str(venv_dir)
    assert venv.activate == str(venv_dir / "bin" / "activate")
    assert venv.python == str(venv_dir / "bin" / "python")
    assert venv.pip == str(venv_dir / "bin" / "pip")
    assert venv.exists is True
    (venv_dir / "bin" / "pip").unlink()
    assert venv.exists is False


def test_get_venv_is_dot_venv_of_the_working_directory(tmp_path, monkeypatch, capfd):
    make_stand_in_env(tmp_path / ".venv")
    monkeypatch.chdir(tmp_path)
    first, second = tolve.venv.get_venv(), tolve.venv.get_venv()
    assert first.path == second.path == str(tmp_path / ".venv")
    assert first is not second


# A `python` that makes a stand-in environment where `-m venv` is asked to.
MAKER = """\
#!{python}
import pathlib, sys
sys.path.insert(0, {tests!r})
from stand_in_env import make_stand_in_env
assert sys.argv[1:4] == ["-m", "venv", "--system-site-packages"], sys.argv
make_stand_in_env(pathlib.Path(sys.argv[4]))
"""


def test_a_link_to_a_directory_not_yet_made_is_created_at_its_target(tmp_path, monkeypatch,
                                                                      capfd):
    tools = tmp_path / "tools"
    tools.mkdir()
    (tools / "python").write_text(MAKER.format(python=sys.executable,
                                               tests=os.path.dirname(__file__)))
    (tools / "python").chmod(0o755)
    monkeypatch.setenv("PATH", f"{tools}:{os.environ['PATH']}")
    project = tmp_path / "project"
    project.mkdir()
    (project / ".venv").symlink_to("../envs/demo/../target")
    (tmp_path / "envs").symlink_to("elsewhere")  # not there either
    monkeypatch.chdir(project)
    expected = str(tmp_path / "elsewhere" / "target")
    assert os.path.realpath(".venv") == expected
    venv = tolve.venv.get_venv()
    assert venv.path == expected
    assert venv.pip == str(tmp_path / "elsewhere" / "target" / "bin" / "pip")
    assert venv.exists
    assert capfd.readouterr().out == "Creating virtual environment...\n" + (
        "Ensuring pip is installed...\nUpgrading pip...\n")


def test_a_chain_of_links_is_followed_to_its_end(tmp_path, capfd):
    """Ten links, each in a directory of its own and naming the next from there."""
    made = make_stand_in_env(tmp_path / "env")
    for i in range(10):
        (tmp_path / f"d{i}").mkdir()
        (tmp_path / f"d{i}" / "link").symlink_to(f"../d{i + 1}/link" if i < 9 else "../env")
    path = str(tmp_path / "d0" / "link")
    assert tolve.venv.VirtualEnvironment(path).path == os.path.realpath(path) == str(made)


def test_records_are_completed_processes(venv):
    done = venv.run("-c", "import sys; print('out'); print('err', file=sys.stderr); sys.exit(3)",
                    capture_output=True)
    assert isinstance(done, subprocess.CompletedProcess)
    assert done.args == [venv.python, "-c", done.args[2]]
    assert (done.returncode, done.stdout, done.stderr) == (3, "out\n", "err\n")


def test_run_without_capture_writes_to_our_streams(venv, capfd):
    print("before", flush=True)
    done = venv.run("-c", "print('child')")
    print("after")
    assert capfd.readouterr().out == "before\nchild\nafter\n"
    assert (done.returncode, done.stdout, done.stderr) == (0, None, None)


@pytest.mark.parametrize("mode", [{"capture_output": True}, {"chronic": True}])
def test_run_env_is_added_to_the_process_environment(venv, monkeypatch, mode):
    monkeypatch.setenv("KEPT_VARIABLE", "kept")
    monkeypatch.setenv("PYTHONPATH", "old")
    code = "import os; print(os.environ['KEPT_VARIABLE'], os.environ['PYTHONPATH'])"
    done = venv.run("-c", code, env={"PYTHONPATH": "new"}, **mode)
    assert done.stdout == "kept new\n"


def test_quiet_run_with_capture_still_raises(venv, capfd):
    with pytest.raises(subprocess.CalledProcessError) as error:
        venv.run("-c", "print('out'); raise SystemExit(2)", chronic=True, capture_output=True)
    assert (error.value.returncode, error.value.output, error.value.stderr) == (2, "out\n", "")
    assert capfd.readouterr().out == "out\n\n"


@pytest.mark.parametrize(
    "code, out, err",
    [
        ("print('x')", "x\n\n", ""),
        ("import sys; sys.stderr.write('e')", "", "e\n"),
        ("pass", "", ""),
    ],
)
def test_chronic_failure_shows_each_stream_and_raises(venv, capfd, code, out, err):
    args = (venv.python, "-c", code + "; raise SystemExit(1)")
    with pytest.raises(subprocess.CalledProcessError) as error:
        venv._chronic(*args)
    assert error.value.cmd == list(args)
    assert capfd.readouterr() == (out, err)


def test_chronic_without_check_returns_after_showing(venv, capfd):
    done = venv._chronic("sh", "-c", "echo x; exit 4", check=False)
    assert done.returncode == 4
    assert capfd.readouterr().out == "x\n\n"


def test_chronic_env_is_the_whole_environment(venv):
    assert venv._chronic("/usr/bin/env", env={"ONLY": "this"}).stdout == "ONLY=this\n"


def test_spinner_off_a_terminal(venv, capfd):
    done = venv._spinner("Working", "sh", "-c", "echo out; exit 3")
    assert (done.returncode, done.stdout) == (3, "out\n")
    assert capfd.readouterr() == ("Working...\n", "")
    with pytest.raises(subprocess.CalledProcessError):
        venv._spinner("Working", "sh", "-c", "echo out; exit 3", chronic=True)
    assert capfd.readouterr() == ("Working...\nout\n\n", "")


def test_missing_program_is_file_not_found(venv, capfd):
    with pytest.raises(FileNotFoundError) as error:
        venv._chronic("no-such-program-here")
    assert error.value.filename == "no-such-program-here"
    with pytest.raises(FileNotFoundError):
        venv._spinner("Step", "no-such-program-here", chronic=True)


def spinner_bytes(label, redraws):
    """Frame 0, one redraw for each expired wait, then the erase."""
    text = f"{label}: [{FRAMES[0]}]"
    for index in range(1, redraws + 1):
        text += f"\r{label}: [{FRAMES[index % 10]}]"
    return text + "\r" + " " * (len(label) + 5) + "\r"


@pytest.mark.parametrize("label", ["Installing requirements", "", "Ünïcode"])
def test_quick_step_on_a_terminal_shows_frame_zero_then_nothing(venv_dir, label):
    step, status = spinner_on_terminal(venv_dir, label, "true")
    assert status == 0
    assert step == spinner_bytes(label, 0)
    assert screen_line(step).strip() == ""


def test_spinner_turns_one_frame_per_tenth_of_a_second_and_wraps(venv_dir):
    step, status = spinner_on_terminal(venv_dir, "Waiting", "sleep", "1.25")
    assert status == 0
    redraws = step.count("\r") - 2
    assert 10 <= redraws <= 20
    assert step == spinner_bytes("Waiting", redraws)
    assert f"\rWaiting: [{FRAMES[0]}]" in step  # the eleventh frame is the first again


def test_spinner_failure_shows_output_after_the_erase(venv_dir):
    script = "echo out; echo err >&2; exit 1"
    step, status = spinner_on_terminal(venv_dir, "Step", "sh", "-c", script)
    assert status == 1
    erased = spinner_bytes("Step", 0)
    assert step.startswith(erased)
    # the terminal turns each line end into "\r\n"
    assert step[len(erased):] == "out\r\n\r\nerr\r\n\r\n"


def test_spinner_without_chronic_shows_nothing_of_a_failure(venv_dir):
    step, status = spinner_on_terminal(venv_dir, "Step", "sh", "-c", "echo out; exit 1",
                                       chronic=False)
    assert status == 0
    assert step == spinner_bytes("Step", 0)


def test_only_standard_output_is_asked_for_a_terminal(venv_dir, tmp_path):
    errors = tmp_path / "errors"
    script = "echo out; echo err >&2; exit 1"
    step, status = spinner_on_terminal(venv_dir, "Step", "sh", "-c", script,
                                       shell_suffix=f" 2>{errors}")
    assert status == 1
    assert step == spinner_bytes("Step", 0) + "out\r\n\r\n"
    assert errors.read_text().startswith("err\n\nTraceback")


# Longer than the first line of the report, so that whatever of the spinner
# line stayed would show after it.
LONG_LABEL = "Installing requirements of a project with a long name"


@pytest.mark.parametrize("ctrl_c", [True, False], ids=["ctrl-c", "sigint-to-python-alone"])
def test_interrupt_during_a_step_clears_its_line_and_leaves_no_child_behind(venv_dir, tmp_path,
                                                                           ctrl_c):
    pid_file = tmp_path / "pid"
    # The child ignores SIGINT, as a Ctrl-C reaches it too: it is stopped.
    terminal = spawn_on_terminal(
        [sys.executable, "-c", "import sys, tolve.venv; v = tolve.venv.VirtualEnvironment(sys.argv[1]);"
         " v._spinner(sys.argv[3], 'sh', '-c', 'echo $$ > ' + sys.argv[2] + '; trap \"\" INT;"
         " exec sleep 60')",
         venv_dir, pid_file, LONG_LABEL], echo=True)
    child = wait_for_pid(pid_file)
    if ctrl_c:
        terminal.sendintr()  # the terminal echoes "^C" after the spinner
    else:
        os.kill(terminal.pid, signal.SIGINT)
    output = terminal.read().decode()
    terminal.close()
    assert terminal.signalstatus == signal.SIGINT, output
    shown = screen(output)
    # The report starts where the spinner's line was, which it cleared.
    assert shown[0] == "Traceback (most recent call last):", shown
    assert shown[-2:] == ["KeyboardInterrupt", ""], shown
    with pytest.raises(ProcessLookupError):
        os.kill(child, 0)


def test_spinner_frames():
    assert tolve.venv.SPINNER_FRAMES == FRAMES
