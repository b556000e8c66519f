"""`tolve lint` and tolve.lint: five steps at once, in the shared stand-in
environment, whose python runs stand-in linter modules from the project
directory, with a stand-in `tolve` command on the search path; then once with
the real linters."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import textwrap
import time

import pexpect
import pytest
import tolve
import tolve.config
import tolve.lint
import tolve.venv
from stand_in_env import make_stand_in_env, stand_in_calls, stand_in_pythonpaths
from venv_helpers import screen

FRAMES = "⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏"
STEPS = ["ruff", "basedpyright", "dodgy", "pyroma", "tolve"]
UP = "\x1b[2K\x1b[1A" * 5
PREPARATION = "Ensuring pip is installed...\nUpgrading pip...\n"
INSTALLS = "Installing lint tools...\nInstalling requirements...\n"
MODULE_PATH = os.path.dirname(os.path.dirname(tolve.__file__))
TOLVE = shutil.which("tolve")

# One program stands in for each linter (a module the environment's python
# runs from the project directory) and for the `tolve` command. It logs each
# call with its module path and behaves as `behaviour.json` says: exit code (a
# negative one is a signal), output, delay, whether to ignore SIGINT and
# SIGTERM, and whether to note its process id.
STAND_IN = textwrap.dedent(
    f"""\
    #!{sys.executable} -I
    import json, os, signal, sys, time
    state = os.environ["LINT_STATE"]
    step = os.path.basename(sys.argv[0]).removesuffix(".py")
    args = sys.argv[1:]
    with open(os.path.join(state, "calls"), "a") as log:
        log.write(json.dumps([step, args, os.environ.get("PYTHONPATH")]) + "\\n")
    with open(os.path.join(state, "behaviour.json")) as file:
        behaviour = json.load(file).get(step, {{}})
    if behaviour.get("deaf"):
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    if behaviour.get("note_pid"):
        with open(os.path.join(state, "pid-" + step), "w") as file:
            file.write(str(os.getpid()))
    time.sleep(behaviour.get("sleep", 0))
    if behaviour.get("meet"):  # wait until every step that meets has started
        open(os.path.join(state, "started-" + step), "w").close()
        deadline = time.monotonic() + 30
        while sum(name.startswith("started-") for name in os.listdir(state)) < behaviour["meet"]:
            if time.monotonic() > deadline:
                sys.exit(99)
            time.sleep(0.01)
    sys.stdout.write(behaviour.get("out", ""))
    sys.stderr.write(behaviour.get("err", ""))
    open(os.path.join(state, "finished-" + step), "w").close()
    code = behaviour.get("code", 0)
    if code < 0:
        sys.stdout.flush()
        sys.stderr.flush()
        os.kill(os.getpid(), -code)
    sys.exit(code)
    """
)

EXTRAS_TABLES = {
    "none": "",
    "lint docs test": "[project.optional-dependencies]\nlint = []\ndocs = []\ntest = []\n",
    "dev only": "[project.optional-dependencies]\ndocs = ['x']\ndev = ['y']\n",
    "empty": "[project.optional-dependencies]\n",
}


class Project:
    """A project directory with a stand-in `.venv` and stand-in linters, and a
    stand-in `tolve`."""

    def __init__(self, root, extras="none", project_table=True):
        self.root = root / "project"
        self.state = root / "state"
        self.bin = root / "bin"
        for directory in (self.root, self.state, self.bin):
            directory.mkdir(parents=True)
        self.venv = make_stand_in_env(self.root / ".venv")
        head = "[project]\nname = 'demo'\n" if project_table else "[tool.other]\n"
        (self.root / "pyproject.toml").write_text(head + EXTRAS_TABLES[extras])
        for step in STEPS[:4]:
            (self.root / f"{step}.py").write_text(STAND_IN)
        (self.bin / "tolve").write_text(STAND_IN)
        (self.bin / "tolve").chmod(0o755)
        self.behave({})

    def behave(self, behaviour):
        (self.state / "behaviour.json").write_text(json.dumps(behaviour))

    def env(self, tolve_on_path=True, pythonpath=None):
        env = dict(os.environ, LINT_STATE=str(self.state))
        env["PATH"] = (f"{self.bin}:" if tolve_on_path else "") + "/usr/bin:/bin"
        env.pop("PYTHONPATH", None)
        env.pop("PYTHONSAFEPATH", None)  # the linters are found in the working directory
        if pythonpath is not None:
            env["PYTHONPATH"] = pythonpath
        return env

    def lint(self, *args, **env_options):
        return subprocess.run([TOLVE, "lint", *args], cwd=self.root, env=self.env(**env_options),
                              capture_output=True, text=True, timeout=120)

    def calls(self, step):
        """The step's arguments and module path, for each of its runs."""
        log = self.state / "calls"
        lines = log.read_text().splitlines() if log.exists() else []
        return [(args, pythonpath) for name, args, pythonpath in map(json.loads, lines)
                if name == step]

    def venv_calls(self, program):
        """The environment's calls of "pip" or "python", as logged."""
        return [call for call in stand_in_calls(self.venv) if call.split()[0] == program]


@pytest.fixture
def project(tmp_path):
    return Project(tmp_path)


def report(codes=None, outputs=None):
    """The final report's standard output for the given return codes."""
    codes, outputs = codes or {}, outputs or {}
    text = ""
    for step in STEPS:
        code = codes.get(step, 0)
        text += f"{step}: PASS\n" if code == 0 else f"{step}: FAIL ({code})\n{outputs[step]}\n"
    failed = sum(1 for code in codes.values() if code)
    return text + (f"{failed} failed\n" if failed else "")


@pytest.mark.parametrize(
    "extras, project_table, lint_tools, install",
    [
        ("none", True, ["ruff", "vulture", "basedpyright", "dodgy", "pyroma"], ["."]),
        ("none", False, ["ruff", "vulture", "basedpyright", "dodgy", "pyroma"], ["."]),
        ("empty", True, ["ruff", "vulture", "basedpyright", "dodgy", "pyroma"], ["."]),
        ("lint docs test", True,
         ["ruff", "vulture", "basedpyright", "dodgy", "pyroma", "-e", ".[lint,docs,test]"],
         [".[lint,test]"]),
        ("dev only", True,
         ["ruff", "vulture", "basedpyright", "dodgy", "pyroma", "-e", ".[docs,dev]"], [".[dev]"]),
    ],
)
def test_installs_take_the_projects_extras_in_file_order(tmp_path, extras, project_table,
                                                         lint_tools, install):
    project = Project(tmp_path, extras, project_table)
    done = project.lint()
    assert done.returncode == 0, done.stderr
    assert project.venv_calls("pip") == [
        " ".join(["pip", "install", *lint_tools]),
        " ".join(["pip", "install", "--quiet", "--editable", *install]),
    ]


@pytest.mark.parametrize(
    "flags, ruff, config_check",
    [
        ([], ["check"], ["config-diff"]),
        (["--fix"], ["check", "--fix"], ["config-diff"]),
        (["--colour"], ["check"], ["config-diff", "--colour"]),
        (["--colour", "--workflow", "--fix"], ["check", "--fix"],
         ["config-diff", "--workflow", "--colour"]),
    ],
)
def test_step_arguments(project, flags, ruff, config_check):
    done = project.lint(*flags)
    assert done.returncode == 0, done.stderr
    # The steps run at once, so their order in the log is not fixed.
    assert sorted(project.venv_calls("python")[2:]) == [
        "python -um basedpyright --project=pyproject.toml",
        "python -um dodgy --zero-exit",
        "python -um pyroma .",
        " ".join(["python -um ruff", *ruff]),
    ]
    assert [args for args, _ in project.calls("ruff")] == [ruff]
    assert [args for args, _ in project.calls("tolve")] == [config_check]


@pytest.mark.parametrize("pythonpath", [None, "", "/one:/two"])
def test_only_the_config_check_gets_the_package_on_its_module_path(project, pythonpath):
    done = project.lint(pythonpath=pythonpath)
    assert done.returncode == 0, done.stderr
    assert project.calls("tolve")[0][1] == MODULE_PATH + ":" + (pythonpath or "")
    for step in STEPS[:4]:
        assert project.calls(step)[0][1] == pythonpath
    # The installs before the steps inherit it unchanged too.
    assert stand_in_pythonpaths(project.venv, "pip") == [str(pythonpath)] * 2


@pytest.mark.parametrize(
    "behaviour, codes, outputs, errors",
    [
        ({}, {}, {}, ""),
        ({"dodgy": {"code": 2, "out": "dodgy says\n", "err": "dodgy warns"}},
         {"dodgy": 2}, {"dodgy": "dodgy says\n"}, "dodgy warns\n"),
        ({"ruff": {"code": 1}, "tolve": {"code": -9, "out": "partial", "err": "ERROR: x\n"}},
         {"ruff": 1, "tolve": -9}, {"ruff": "", "tolve": "partial"}, "\nERROR: x\n\n"),
    ],
)
def test_report_off_a_terminal(project, behaviour, codes, outputs, errors):
    project.behave(behaviour)
    done = project.lint()
    assert done.stdout == PREPARATION + INSTALLS + "Running linters...\n" + report(codes, outputs)
    assert done.stderr == errors
    assert done.returncode == sum(1 for code in codes.values() if code)


def test_steps_run_at_once(project):
    # Each step waits until all five have started: run one after the other,
    # the first would give up waiting and fail.
    project.behave({step: {"meet": 5} for step in STEPS})
    done = project.lint()
    assert done.returncode == 0, done.stdout + done.stderr


def test_missing_tolve_command_ends_the_run_with_its_error(project):
    project.behave({"dodgy": {"code": 2, "out": "kept back"}})
    done = project.lint(tolve_on_path=False)
    assert done.returncode == 1
    assert done.stdout == PREPARATION + INSTALLS + "Running linters...\n" + (
        "ruff: PASS\nbasedpyright: PASS\ndodgy: FAIL (2)\nkept back\npyroma: PASS\n")
    assert "FileNotFoundError" in done.stderr and "'tolve'" in done.stderr
    assert "failed" not in done.stdout


def test_environment_is_prepared_before_the_project_file_is_looked_for(project):
    (project.root / "pyproject.toml").unlink()
    done = project.lint()
    assert done.returncode == 1
    assert done.stdout == PREPARATION
    assert "FileNotFoundError" in done.stderr
    assert stand_in_calls(project.venv) == [
        "python -um ensurepip", "python -um pip install --upgrade pip"]


def test_failed_install_ends_the_run_before_any_step(project):
    (project.venv / "pip-status").write_text("1")
    done = project.lint()
    assert done.returncode == 1
    assert done.stdout == PREPARATION + "Installing lint tools...\n" + (
        "stand-in pip: install ruff vulture basedpyright dodgy pyroma\n\n")
    assert "CalledProcessError" in done.stderr
    assert all(project.calls(step) == [] for step in STEPS)


def on_terminal(project, **env_options):
    """Everything `tolve lint` writes on a terminal, and its exit status."""
    # Standard input is not the terminal, so the terminal closes when `tolve`
    # ends, not when the last of its children does.
    terminal = pexpect.spawn("/bin/sh", ["-c", f"exec {TOLVE} lint </dev/null"],
                             cwd=str(project.root), env=project.env(**env_options), echo=False,
                             timeout=120)
    output = terminal.read().decode()
    terminal.close()
    return output.replace("\r\n", "\n"), terminal.exitstatus


def live_cycles(output):
    """The live view's blocks, each a list of its five lines, and what follows them."""
    start = output.index("\rruff: ")
    *blocks, rest = output[start:].split(UP)
    cycles = []
    for block in blocks:
        lines = block.split("\n")
        assert lines[-1] == "" and all(line.startswith("\r") for line in lines[:-1]), block
        cycles.append([line[1:] for line in lines[:-1]])
    return cycles, rest


def test_live_view_on_a_terminal(project):
    project.behave({
        "ruff": {"sleep": 0},
        "basedpyright": {"sleep": 0.8},
        "dodgy": {"sleep": 0.8, "code": 2, "out": "o", "err": "e"},
        "pyroma": {"sleep": 0.8},
        "tolve": {"sleep": 0.8},
    })
    output, status = on_terminal(project)
    assert status == 1, output
    assert "Running linters" not in output
    cycles, rest = live_cycles(output)
    assert len(cycles) >= 4
    for number, lines in enumerate(cycles, start=1):
        assert [line.split(": ")[0] for line in lines] == STEPS
        spinning = f"[{FRAMES[number % 10]}]"
        for step, line in zip(STEPS, lines):
            assert line in (f"{step}: {spinning}", f"{step}: PASS", f"{step}: FAIL (2)"), line
    assert cycles[0][1:] == [f"{step}: [⠙]" for step in STEPS[1:]]
    assert cycles[-1][0] == "ruff: PASS"
    # Once a step is shown finished, it stays so.
    finished = [[not line.endswith("]") for line in lines] for lines in cycles]
    for earlier, later in zip(finished, finished[1:]):
        assert all(b for a, b in zip(earlier, later) if a)
    assert rest == report({"dodgy": 2}, {"dodgy": "o"}).replace("(2)\no\n", "(2)\no\ne\n")


def test_missing_tolve_command_on_a_terminal(project):
    project.behave({step: {"sleep": 0.5} for step in STEPS[:4]})
    output, status = on_terminal(project, tolve_on_path=False)
    assert status == 1
    # The first block to find the step ended stops at its line, and the
    # error follows once the other steps have ended.
    cycles, rest = live_cycles(output)
    assert all(lines[4] == "tolve: [%s]" % FRAMES[n % 10] for n, lines in enumerate(cycles, 1))
    frame = FRAMES[(len(cycles) + 1) % 10]
    block = "".join(f"\r{step}: [{frame}]\n" for step in STEPS[:4]) + "\r"
    assert rest.startswith(block + "Traceback"), rest
    assert "FileNotFoundError" in rest and "failed" not in rest
    assert all((project.state / f"finished-{step}").exists() for step in STEPS[:4])


def long_steps(project, deaf=True):
    """Every step sleeps far longer than any test, ignoring SIGINT and SIGTERM when deaf."""
    project.behave({step: {"deaf": deaf, "note_pid": True, "sleep": 600} for step in STEPS})


def step_pids(project):
    """The process ids of the steps, once all five have started."""
    while True:
        files = [project.state / f"pid-{step}" for step in STEPS]
        if all(file.exists() and file.read_text() for file in files):
            return [int(file.read_text()) for file in files]
        time.sleep(0.01)


def assert_steps_were_stopped(project, pids):
    for pid in pids:
        with pytest.raises(ProcessLookupError):  # stopped and reaped
            os.kill(pid, 0)
    assert not any((project.state / f"finished-{step}").exists() for step in STEPS)


def ctrl_c_on_a_terminal(project, redirect="", echo=False):
    """Everything `tolve lint` writes on a terminal when Ctrl-C comes while
    its live view is up, its exit signal and the steps' process ids."""
    terminal = pexpect.spawn("/bin/sh", ["-c", f"exec {TOLVE} lint </dev/null{redirect}"],
                             cwd=str(project.root), env=project.env(), echo=echo, timeout=120)
    pids = step_pids(project)
    terminal.expect_exact(UP)  # the live view is up
    terminal.sendintr()
    output = terminal.before + terminal.after + terminal.read()
    terminal.close()
    return output.decode(), terminal.signalstatus, pids


@pytest.mark.parametrize("deaf", [True, False])
def test_ctrl_c_on_a_terminal_stops_the_steps_and_reports_nothing(project, deaf):
    # Ctrl-C reaches the steps too: deaf ones must be stopped, the others
    # end at once and must not be reported as failed.
    long_steps(project, deaf)
    output, signal_status, pids = ctrl_c_on_a_terminal(project)
    assert signal_status == signal.SIGINT, output
    assert output.rstrip().endswith("KeyboardInterrupt"), output
    assert not re.search(r"PASS|FAIL|failed", output), output
    assert_steps_were_stopped(project, pids)


def test_ctrl_c_on_a_terminal_clears_the_live_view(project, tmp_path):
    # The report goes elsewhere, so the terminal shows what the view left.
    long_steps(project)
    report = tmp_path / "report"
    output, signal_status, pids = ctrl_c_on_a_terminal(project, f" 2>{report}", echo=True)
    assert signal_status == signal.SIGINT, output
    assert report.read_text().endswith("\nKeyboardInterrupt\n")
    assert set(screen(output)) == {""}, repr(output)
    assert_steps_were_stopped(project, pids)


def test_sigint_to_tolve_alone_stops_the_steps_and_reports_nothing(project):
    long_steps(project)
    lint = subprocess.Popen([TOLVE, "lint"], cwd=project.root, env=project.env(),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    pids = step_pids(project)
    lint.send_signal(signal.SIGINT)
    out, err = lint.communicate(timeout=120)
    assert lint.returncode == -signal.SIGINT, err
    assert out == PREPARATION + INSTALLS + "Running linters...\n"
    assert err.endswith("\nKeyboardInterrupt\n"), err
    assert_steps_were_stopped(project, pids)


def test_module_interface(project, monkeypatch, capfd):
    monkeypatch.chdir(project.root)
    for name, value in project.env().items():
        monkeypatch.setenv(name, value)
    monkeypatch.delenv("PYTHONPATH", raising=False)
    venv = tolve.venv.get_venv()
    config = tolve.config.ProjectConfig()
    assert tolve.lint.MODULE_PATH == MODULE_PATH
    assert tolve.lint.VirtualEnvironment is tolve.venv.VirtualEnvironment
    assert tolve.lint.ProjectConfig is tolve.config.ProjectConfig
    assert tolve.lint.SPINNER_FRAMES == list(FRAMES)

    project.behave({"pyroma": {"code": 3, "out": "out", "err": "err"}})
    assert tolve.lint.run_lint_async(venv, "pyroma", "a", "b") == (3, "out", "err")
    assert tolve.lint.run_lint_async(venv, "tolve", "config-diff") == (0, "", "")
    assert project.calls("pyroma")[-1][0] == ["a", "b"]
    assert project.venv_calls("python")[-1] == "python -um pyroma a b"
    assert project.calls("tolve")[-1] == (["config-diff"], MODULE_PATH + ":")

    with pytest.raises(TypeError):
        tolve.lint.run_lint(venv, config, False, False)
    capfd.readouterr()
    assert tolve.lint.run_lint(venv, config, False, True, False) == 1
    assert capfd.readouterr() == (INSTALLS + "Running linters...\n" + report({"pyroma": 3},
                                                                              {"pyroma": "out"}),
                                  "err\n")


def test_real_linters_on_a_new_project(tmp_path, tolve, python_env):
    init = tolve("init", "--name", "demo", "--description", "d", "--author-name", "a",
                 "--author-email", "a@b.c", "--license", "MIT", cwd=tmp_path)
    assert init.returncode == 0, init.stderr
    # The `tolve` under test comes first, for the config check step.
    python_env["PATH"] = os.path.dirname(TOLVE) + ":" + python_env["PATH"]
    done = subprocess.run([TOLVE, "lint"], cwd=tmp_path, env=python_env, capture_output=True,
                          text=True, timeout=3000)
    statuses = re.findall(r"^(\w+): (PASS|FAIL \(-?\d+\))$", done.stdout, re.MULTILINE)
    assert [step for step, _ in statuses] == STEPS, done.stdout + done.stderr
    failed = sum(1 for _, status in statuses if status != "PASS")
    assert done.returncode == failed
    assert done.stdout.endswith(f"\n{failed} failed\n" if failed else "\ntolve: PASS\n")
    assert ("tolve", "PASS") in statuses, done.stdout + done.stderr
    installed = subprocess.run(
        [tmp_path / ".venv" / "bin" / "python", "-c",
         "import ruff, vulture, basedpyright, dodgy, pyroma, demo"],
        capture_output=True, text=True)
    assert installed.returncode == 0, installed.stderr
