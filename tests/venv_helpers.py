"""A terminal to watch the spinner on."""

import os
import re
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


def spawn_on_terminal(args, cwd=None, shell_suffix="", echo=False):
    """Runs a command on a new pseudo-terminal; with `echo`, the terminal
    echoes what is typed, "^C" for Ctrl-C, as a person's does."""
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    command = " ".join(_quote(a) for a in args) + shell_suffix
    return pexpect.spawn("/bin/sh", ["-c", "exec " + command], cwd=cwd, env=env, echo=echo,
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


def screen(text):
    """The lines a terminal shows after `text`, without trailing blanks: a
    carriage return goes back to the line's start, a line feed down a line,
    "\x1b[2K" clears the line and "\x1b[1A" goes up one; later characters
    overwrite earlier ones, and other codes (colours) draw nothing."""
    lines, row, column = [[]], 0, 0
    for token in re.findall(r"\x1b\[[0-9;]*[A-Za-z]|.", text, re.DOTALL):
        if token == "\r":
            column = 0
        elif token == "\n":
            row += 1
            lines += [[] for _ in range(row + 1 - len(lines))]
        elif token == "\x1b[2K":
            lines[row] = []
        elif token == "\x1b[1A":
            row = max(row - 1, 0)
        elif not token.startswith("\x1b"):
            line = lines[row]
            line += [" "] * (column + 1 - len(line))
            line[column] = token
            column += 1
    return ["".join(line).rstrip() for line in lines]


def screen_line(text):
    """What the terminal line shows after `text`, which holds no line end."""
    [line] = screen(text)
    return line


def wait_for_pid(pid_file, timeout=30):
    """The process id that a child writes to `pid_file` once it runs."""
    deadline = time.monotonic() + timeout
    while not (pid_file.exists() and pid_file.read_text().strip()):
        assert time.monotonic() < deadline, "the child never started"
        time.sleep(0.05)
    return int(pid_file.read_text())


def _quote(arg):
    return "'" + str(arg).replace("'", "'\\''") + "'"
