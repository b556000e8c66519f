"""A terminal to watch the spinner on."""

import os
import sys
import textwrap
import time

import pexpect

# Builds the environment, then runs one spinner step between two markers, so
# that the step's bytes can be told from the preparation's.
SPINNER_PROGRAM = textwrap.dedent(
    """\
    import sys
    import tolve.venv

    venv = tolve.venv.VirtualEnvironment(sys.argv[1])
    sys.stdout.write("<<")
    sys.stdout.flush()
    try:
        venv._spinner(sys.argv[2], *sys.argv[4:], chronic=sys.argv[3] == "chronic")
    finally:
        sys.stdout.write(">>")
        sys.stdout.flush()
    """
)


def spawn_on_terminal(args, cwd=None, shell_suffix=""):
    """Runs a command on a new pseudo-terminal."""
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    command = " ".join(_quote(a) for a in args) + shell_suffix
    return pexpect.spawn("/bin/sh", ["-c", "exec " + command], cwd=cwd, env=env, echo=False,
                         timeout=120)


def spinner_on_terminal(venv_dir, label, *args, chronic=True, shell_suffix=""):
    """The bytes one spinner step wrote to the terminal, and the exit status."""
    mode = "chronic" if chronic else "plain"
    terminal = spawn_on_terminal(
        [sys.executable, "-c", SPINNER_PROGRAM, str(venv_dir), label, mode, *args],
        shell_suffix=shell_suffix,
    )
    output = terminal.read()
    terminal.close()
    step = output.split(b"<<", 1)[1].rsplit(b">>", 1)[0]
    return step.decode(), terminal.exitstatus


def screen_line(text):
    """What a terminal line shows after `text`: carriage returns go back to
    its start, and later characters overwrite earlier ones."""
    line, column = [], 0
    for char in text:
        if char == "\r":
            column = 0
            continue
        if column < len(line):
            line[column] = char
        else:
            line.append(char)
        column += 1
    return "".join(line)


def wait_for_pid(pid_file, timeout=30):
    """The process id that a child writes to `pid_file` once it runs."""
    deadline = time.monotonic() + timeout
    while not (pid_file.exists() and pid_file.read_text().strip()):
        assert time.monotonic() < deadline, "the child never started"
        time.sleep(0.05)
    return int(pid_file.read_text())


def _quote(arg):
    return "'" + str(arg).replace("'", "'\\''") + "'"
