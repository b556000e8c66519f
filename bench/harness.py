"""What the benchmarks beside this file share: building and running a C++
engine benchmark (bench/<name>_bench.cpp, built with -DTOLVE_BENCH=ON), finding
the installed `tolve` script, and printing throughputs against the reference."""

import os
import subprocess
import sys
import sysconfig
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_engine(target):
    """Builds bench/<target> in Release and returns the path of the program."""
    build = os.path.join(ROOT, "build", "bench")
    configure = ["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                 "-DTOLVE_BENCH=ON"]
    subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", target], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "bench", target)


def run_engine(target, lines, *args):
    """Runs the C++ engine on a file of `lines` and returns the words it printed."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.writelines(line + "\n" for line in lines)
    try:
        return subprocess.run([build_engine(target), f.name, *args], check=True,
                              capture_output=True, text=True).stdout.split()
    finally:
        os.unlink(f.name)


def tolve_script():
    """The `tolve` script installed beside this interpreter: one found on PATH
    (a shim such as pyenv's) may run another installation."""
    script = os.path.join(sysconfig.get_path("scripts"), "tolve")
    if not os.path.exists(script):
        sys.exit(f"no tolve script at {script}: install tolve into this interpreter")
    return script


def print_rate(label, count, seconds, unit):
    print(f"{label:<14}{count / seconds:12,.0f} {unit}/s")


def print_ratio(ref_seconds, seconds, goal=None):
    """The reference's time over ours; with a goal, the least ratio asked for."""
    wanted = f"   (goal >= {goal}x)" if goal else ""
    print(f"ratio         {ref_seconds / seconds:12.1f}x{wanted}")
