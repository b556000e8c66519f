"""How long `tolve config-diff --workflow` takes on a 10,000-line workflow file with
scattered changes, against the same check of a workflow equal to the template (which
is start-up and the pyproject.toml check alone).

Run with the installed package: python bench/workflow_diff.py
"""

import tempfile

from template_project import TemplateProject, command_seconds

LINES = 10_000
ROUNDS = 10


def workflow_text(template_lines):
    lines = []
    while len(lines) < LINES:
        lines.extend(f"{line}  # copy {len(lines)}" if i % 97 == 0 else line
                     for i, line in enumerate(template_lines or ["x"]))
    return "\n".join(lines[:LINES]) + "\n"


def main():
    with tempfile.TemporaryDirectory() as directory:
        project = TemplateProject(directory)
        same = project.start_up_seconds(ROUNDS)
        changed, _ = project.diff_seconds(ROUNDS, workflow_text(project.rendered.splitlines()))
        (project.directory / "rendered.yml").write_text(project.rendered)
        gnu_diff = ["diff", "-u", str(project.workflow), "rendered.yml"]
        reference, _ = command_seconds(ROUNDS, gnu_diff, project.directory)
    print(f"tolve config-diff --workflow, workflow equal to the template: {same * 1000:.1f} ms")
    print(f"the same with a {LINES}-line workflow with scattered changes: {changed * 1000:.1f} ms")
    print(f"GNU diff -u on those two files alone: {reference * 1000:.1f} ms")
    print(f"ratio, {LINES}-line workflow / equal workflow: {changed / same:.2f}")


if __name__ == "__main__":
    main()
