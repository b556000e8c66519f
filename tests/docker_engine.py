"""A private Docker engine for the tests that run real containers.

The session fixture `docker_engine` starts Debian's dockerd on a socket and
data root of its own under /var/cache/tolve-tests, outside any clone, so the
images built there last from one run to the next; builds the images of
images/images.toml for this machine's architecture into it when their
definitions have changed (emulator.py adds aarch64's); and stops
the engine by its process id at the end. Containers get no network (there
is no bridge), and the engine's registry traffic goes to a proxy that is not
there, so an image is never pulled. `docker_engine.env()` is the environment
for `tolve` children: DOCKER_HOST names the engine.

Where the engine cannot start (not root, no dockerd, ...) every test that
uses the fixture is skipped with the reason. Such tests carry the mark
`real_engine` and one xdist group, so one worker runs them all; the summary
at the end of the run lists them with their outcome and durations.
"""

import fcntl
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

import pytest

CACHE = Path("/var/cache/tolve-tests")
IMAGES = Path(__file__).parent / "images"
START_TIMEOUT = 60
# Where the engine would reach a registry: a port nothing listens on.
NO_REGISTRY = "http://127.0.0.1:9"


def tail(path, size=3000):
    text = path.read_text(errors="replace") if path.exists() else ""
    return text[-size:]


class Engine:
    def __init__(self, home):
        self.home = home
        self.socket = home / "docker.sock"
        self.pidfile = home / "docker.pid"
        self.log = home / "dockerd.log"
        self.process = None

    def env(self):
        return dict(os.environ, DOCKER_HOST=f"unix://{self.socket}")

    def docker(self, *args):
        return subprocess.run(["docker", *args], env=self.env(), capture_output=True, text=True,
                              timeout=120)

    def start(self):
        """Starts dockerd and waits for it to answer; returns why it did not, or None."""
        self.home.mkdir(parents=True, exist_ok=True)
        self.remove_stale_pidfile()
        env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        env.update(HTTP_PROXY=NO_REGISTRY, HTTPS_PROXY=NO_REGISTRY)
        with self.log.open("w") as log:
            self.process = subprocess.Popen(
                ["dockerd", "--storage-driver=vfs", "--iptables=false", "--ip6tables=false",
                 "--bridge=none", f"--data-root={self.home}/root", f"--exec-root={self.home}/exec",
                 f"--pidfile={self.pidfile}", "-H", f"unix://{self.socket}"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, env=env,
                start_new_session=True)
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return f"dockerd ended with status {self.process.returncode}:\n{tail(self.log)}"
            if self.answers():
                return None
            time.sleep(0.2)
        self.stop()
        return f"dockerd did not answer within {START_TIMEOUT} s:\n{tail(self.log)}"

    def remove_stale_pidfile(self):
        """An engine killed outright leaves its pid file, and dockerd refuses to
        start while the process it names exists, even as an unreaped zombie."""
        try:
            pid = int(self.pidfile.read_text())
        except (OSError, ValueError):
            return
        try:
            stat = Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            stat = ""
        if not stat or stat.rpartition(")")[2].split()[0] == "Z":
            self.pidfile.unlink(missing_ok=True)

    def answers(self):
        """Our dockerd, not some other one left on the socket, answers."""
        try:
            ours = int(self.pidfile.read_text()) == self.process.pid
        except (OSError, ValueError):
            return False
        return ours and self.docker("version").returncode == 0

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def build_images(self, arch=None):
        """Builds the images of `arch` (this machine's when None) whose
        definitions changed; fails with the builder's log."""
        log = CACHE / (f"images-{arch}.log" if arch else "images.log")
        choice = ["--arch", arch] if arch else []
        with log.open("w") as out:
            done = subprocess.run(
                [sys.executable, str(IMAGES / "build_images.py"), "--cache", str(CACHE / "images"),
                 *choice],
                env=self.env(), stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            raise RuntimeError(f"building the test images failed ({log}):\n{tail(log)}")


def why_no_engine():
    if os.geteuid() != 0:
        return "the private Docker engine needs root"
    for program in ("dockerd", "docker"):
        if shutil.which(program) is None:
            return f"no {program} program on PATH"
    return None


@pytest.fixture(scope="session")
def docker_engine():
    reason = why_no_engine()
    if reason:
        pytest.skip(reason)
    CACHE.mkdir(parents=True, exist_ok=True)
    with (CACHE / "lock").open("w") as lock:
        # One test run at a time owns the engine's data root.
        fcntl.flock(lock, fcntl.LOCK_EX)
        engine = Engine(CACHE / "engine")
        reason = engine.start()
        if reason:
            pytest.skip(f"the Docker engine did not start: {reason}")
        try:
            # Containers of an earlier run that was killed.
            engine.docker("container", "prune", "--force")
            engine.build_images()
            yield engine
        finally:
            engine.stop()


# --- the summary of the real-engine tests ---------------------------------

_phases = {}


def pytest_configure(config):
    config.addinivalue_line("markers", "real_engine: runs containers on the private Docker engine")


def pytest_runtest_logreport(report):
    if "real_engine" in report.keywords:
        _phases.setdefault(report.nodeid, []).append(report)


def pytest_terminal_summary(terminalreporter):
    if not _phases:
        return
    terminalreporter.section("containers on a real Docker engine")
    for nodeid, reports in _phases.items():
        failed = [r for r in reports if r.outcome != "passed"]
        outcome = failed[0].outcome if failed else "passed"
        times = ", ".join(f"{r.when} {r.duration:.1f} s" for r in reports)
        line = f"{outcome.upper()} {nodeid} ({times})"
        if failed and failed[0].skipped and isinstance(failed[0].longrepr, tuple):
            line += ": " + failed[0].longrepr[2]
        terminalreporter.write_line(line)
