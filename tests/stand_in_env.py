"""A complete stand-in for a project's `.venv`, so that commands which need an
environment run in a moment: its `python` and `pip` log every call to
`calls.log` beside `bin/`, and the PYTHONPATH it saw to `pythonpath.log`; `python -um ensurepip` and `python -um pip` succeed
at once; `pip` exits with the status in `pip-status` (0 when absent), printing
one line when it fails; `python -um build` prints one line and exits with the
status in `build-status` (0 when absent); every other call runs the test
runner's own interpreter. Its `activate` sets VIRTUAL_ENV and puts `bin/` first
on PATH, as a real one does.
"""

import shlex
import sys

PROGRAM = """\
#!/bin/sh
here=$(dirname "$0")
echo "$(basename "$0") $*" >> "$here/../calls.log"
echo "$(basename "$0") ${{PYTHONPATH-None}}" >> "$here/../pythonpath.log"
case "$(basename "$0") $1 $2" in
  "python -um ensurepip"|"python -um pip") exit 0;;
  pip\\ *)
    status=$(cat "$here/../pip-status" 2>/dev/null || echo 0)
    [ "$status" = 0 ] || echo "stand-in pip: $*"
    exit "$status";;
  "python -um build")
    echo "stand-in build: $*"
    exit "$(cat "$here/../build-status" 2>/dev/null || echo 0)";;
esac
exec {python} "$@"
"""

ACTIVATE = """\
VIRTUAL_ENV={path}
export VIRTUAL_ENV
PATH="$VIRTUAL_ENV/bin:$PATH"
export PATH
"""


def make_stand_in_env(path):
    """Creates the stand-in at `path` (normally a project's `.venv`)."""
    bin_dir = path / "bin"
    bin_dir.mkdir(parents=True)
    for name in ("python", "pip"):
        (bin_dir / name).write_text(PROGRAM.format(python=shlex.quote(sys.executable)))
        (bin_dir / name).chmod(0o755)
    # The path may hold bytes that are not UTF-8: they are written as they are.
    (bin_dir / "activate").write_text(ACTIVATE.format(path=shlex.quote(str(path.resolve()))),
                                      errors="surrogateescape")
    return path


def stand_in_pythonpaths(path, program):
    """The PYTHONPATH each call of `program` saw so far ("None" when unset)."""
    lines = _logged(path / "pythonpath.log")
    return [line.partition(" ")[2] for line in lines if line.partition(" ")[0] == program]


def stand_in_calls(path):
    """The calls logged so far, each as "python args..." or "pip args..."."""
    return _logged(path / "calls.log")


def _logged(log):
    return log.read_text().splitlines() if log.exists() else []
