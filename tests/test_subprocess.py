"""The child-process runner, seen through the environment's run operations."""

import signal
import subprocess
import sys
import textwrap

import pytest
import tolve.venv
from stand_in_env import make_stand_in_env


@pytest.fixture
def venv(tmp_path, capfd):
    built = tolve.venv.VirtualEnvironment(make_stand_in_env(tmp_path / "venv"))
    capfd.readouterr()
    return built


# 200 MB to each stream, in turns, from a child of the runner; the parent
# reports what it received and its own peak memory.
LARGE_OUTPUT = textwrap.dedent(
    """\
    import resource, sys
    import tolve.venv

    venv = tolve.venv.VirtualEnvironment(sys.argv[1])
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    code = (
        "import os\\n"
        "chunk = b'a' * (1 << 20)\\n"
        "for _ in range(200):\\n"
        "    os.write(1, chunk)\\n"
        "    os.write(2, chunk)\\n"
    )
    done = venv.run("-c", code, capture_output=True)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(len(done.stdout), len(done.stderr), (peak - before) // 1024)
    """
)


def test_large_output_on_both_streams(tmp_path, python_env):
    venv_dir = make_stand_in_env(tmp_path / "venv")
    done = subprocess.run([sys.executable, "-c", LARGE_OUTPUT, str(venv_dir)],
                          capture_output=True, text=True, env=python_env, timeout=300)
    assert done.returncode == 0, done.stderr
    out, err, grown_mb = map(int, done.stdout.split()[-3:])
    assert out == err == 200 << 20
    # Both texts are held whole (400 MB); a runner that copied them needlessly
    # would need far more than twice that.
    assert grown_mb < 800


def test_invalid_utf8_is_replaced(venv):
    code = "import os; os.write(1, b'ok\\xff\\xe2\\x82'); os.write(2, b'\\xc3(')"
    done = venv.run("-c", code, capture_output=True)
    assert (done.stdout, done.stderr) == ("ok\ufffd\ufffd", "\ufffd(")


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGKILL])
def test_child_ended_by_a_signal(venv, sig):
    done = venv.run("-c", f"import os; os.kill(os.getpid(), {int(sig)})", capture_output=True)
    assert done.returncode == -sig


def test_signal_in_a_quiet_run_is_a_failure(venv):
    with pytest.raises(subprocess.CalledProcessError) as error:
        venv._chronic("sh", "-c", "kill -TERM $$")
    assert error.value.returncode == -signal.SIGTERM


def test_program_is_looked_up_on_the_search_path(venv, tmp_path, monkeypatch):
    tool = tmp_path / "bin" / "greet"
    tool.parent.mkdir()
    tool.write_text("#!/bin/sh\necho hello \"$@\"\n")
    tool.chmod(0o755)
    monkeypatch.setenv("PATH", f"{tool.parent}:/usr/bin:/bin")
    done = venv._chronic("greet", "you")
    assert (done.args, done.stdout) == (["greet", "you"], "hello you\n")


def test_program_that_cannot_run(venv, tmp_path):
    script = tmp_path / "not-executable"
    script.write_text("#!/bin/sh\n")
    with pytest.raises(PermissionError):
        venv._chronic(str(script))
    with pytest.raises(FileNotFoundError):
        venv._chronic(str(tmp_path / "missing"))


def test_standard_input_is_ours(tmp_path, python_env):
    venv_dir = make_stand_in_env(tmp_path / "venv")
    code = ("import sys, tolve.venv; v = tolve.venv.VirtualEnvironment(sys.argv[1]);"
            " print(v.run('-c', 'print(input())', capture_output=True).stdout, end='')")
    done = subprocess.run([sys.executable, "-c", code, str(venv_dir)], input="typed\n",
                          capture_output=True, text=True, env=python_env)
    assert done.stdout.endswith("typed\n")
