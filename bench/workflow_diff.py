"""How long `tolve config-diff --workflow` takes on a 10,000-line workflow file with
scattered changes, against the same check of a workflow equal to the template (which
is start-up and the pyproject.toml check alone).

Run with the installed package: python bench/workflow_diff.py
"""

import pathlib
import subprocess
import sys
import tempfile
import time

from harness import tolve_script

import tolve

PACKAGE_DIR = pathlib.Path(tolve.__file__).parent
LINES = 10_000
WORKFLOW = ".github/workflows/build.yml"
VALUES = dict(name="demo", description="d", author_name="a", author_email="e",
              license_spdx="MIT", python_version=">=3.11")


def best_of(runs, command, cwd):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, cwd=cwd, capture_output=True)
        times.append(time.perf_counter() - start)
    return min(times)


def workflow_text(template_lines):
    lines = []
    while len(lines) < LINES:
        lines.extend(f"{line}  # copy {len(lines)}" if i % 97 == 0 else line
                     for i, line in enumerate(template_lines or ["x"]))
    return "\n".join(lines[:LINES]) + "\n"


def main():
    template = (PACKAGE_DIR / "pyproject.toml.tpl").read_text().format(**VALUES)
    rendered = (PACKAGE_DIR / "build.yml.tpl").read_text().format(project_name="demo")
    tolve_command = [tolve_script(), "config-diff", "--workflow"]
    with tempfile.TemporaryDirectory() as directory:
        project = pathlib.Path(directory)
        (project / "pyproject.toml").write_text(template)
        workflow = project / WORKFLOW
        workflow.parent.mkdir(parents=True)
        workflow.write_text(rendered)
        same = best_of(10, tolve_command, project)
        workflow.write_text(workflow_text(rendered.splitlines()))
        (project / "rendered.yml").write_text(rendered)
        check = subprocess.run(tolve_command, cwd=project, capture_output=True, text=True)
        if check.returncode != 1 or not check.stderr.startswith(f"--- {WORKFLOW}\n"):
            sys.exit(f"expected the workflow diff alone, got status {check.returncode}:\n"
                     f"{check.stderr[:1000]}")
        changed = best_of(10, tolve_command, project)
        reference = best_of(10, ["diff", "-u", str(workflow), "rendered.yml"], project)
    print(f"tolve config-diff --workflow, workflow equal to the template: {same * 1000:.1f} ms")
    print(f"the same with a {LINES}-line workflow with scattered changes: {changed * 1000:.1f} ms")
    print(f"GNU diff -u on those two files alone: {reference * 1000:.1f} ms")
    print(f"ratio, {LINES}-line workflow / equal workflow: {changed / same:.2f}")


if __name__ == "__main__":
    main()
