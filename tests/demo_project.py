"""A new project made by `tolve init`, as a user would start one."""

from conftest import run_tolve


def make_demo_project(root):
    """Scaffolds the project "demo" (version 0.1.0, Python >=3.11) in `root`."""
    root.mkdir(parents=True, exist_ok=True)
    init = run_tolve("init", "--name", "demo", "--description", "d", "--author-name", "a",
                     "--author-email", "a@b.c", "--license", "MIT", cwd=root)
    assert init.returncode == 0, init.stderr
    return root
