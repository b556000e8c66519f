"""A project equal to tolve's template, for the benchmarks that time
`tolve config-diff --workflow` on workflow files of their own making."""

import pathlib
import subprocess
import sys
import time

from harness import tolve_script

import tolve

PACKAGE_DIR = pathlib.Path(tolve.__file__).parent
WORKFLOW = ".github/workflows/build.yml"
VALUES = dict(name="demo", description="d", author_name="a", author_email="e",
              license_spdx="MIT", python_version=">=3.11")


def command_seconds(rounds, command, cwd):
    """The best time of `rounds` runs of `command`, and the last run."""
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        result = subprocess.run(command, cwd=cwd, capture_output=True)
        best = min(best, time.perf_counter() - start)
    return best, result


class TemplateProject:
    """The project in `directory`: its pyproject.toml and, in `rendered`, the
    workflow, both as the templates give them."""

    def __init__(self, directory):
        self.directory = pathlib.Path(directory)
        (self.directory / "pyproject.toml").write_text(
            (PACKAGE_DIR / "pyproject.toml.tpl").read_text().format(**VALUES))
        self.rendered = (PACKAGE_DIR / "build.yml.tpl").read_text().format(project_name="demo")
        self.workflow = self.directory / WORKFLOW
        self.workflow.parent.mkdir(parents=True)
        self.command = [tolve_script(), "config-diff", "--workflow"]

    def start_up_seconds(self, rounds):
        """The check of a workflow equal to the template: start-up and the
        pyproject.toml check alone."""
        self.workflow.write_text(self.rendered)
        seconds, result = command_seconds(rounds, self.command, self.directory)
        if result.returncode != 0:
            sys.exit(f"the template's own workflow differs: status {result.returncode}")
        return seconds

    def diff_seconds(self, rounds, text):
        """The check of the workflow `text`, and the diff it wrote, which must
        be its one finding."""
        self.workflow.write_text(text)
        seconds, result = command_seconds(rounds, self.command, self.directory)
        diff = result.stderr.decode()
        if result.returncode != 1 or not diff.startswith(f"--- {WORKFLOW}\n"):
            sys.exit(f"expected the workflow diff alone, got status {result.returncode}:\n"
                     f"{diff[:1000]}")
        return seconds, diff
