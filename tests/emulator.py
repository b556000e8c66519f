"""aarch64 containers on this machine, for the real-engine tests.

The session fixture `aarch64_emulation` registers Debian's user-mode
emulator for aarch64 (qemu-user-static) with the kernel's binfmt_misc,
mounting binfmt_misc first when it is not mounted. The entry is the one of
the package's binfmt.d file and carries the F flag: the kernel opens the
emulator when it is registered, so aarch64 programs run in any container
although none holds an emulator. The fixture then builds the aarch64 images
of images/images.toml into the private engine, and gives that engine.

An identical entry that was there before is used and left alone. At the
end the fixture removes the entry it added and unmounts binfmt_misc if it
mounted it; what it did is noted in the engine's cache first, so a run that
was killed is cleaned up after by the next one. Where the emulator is
missing or binfmt_misc cannot be used, the tests are skipped with the reason.
"""

import json
import subprocess
from pathlib import Path

import pytest
from docker_engine import CACHE

BINFMT = Path("/proc/sys/fs/binfmt_misc")
CONFIG = Path("/usr/lib/binfmt.d/qemu-aarch64.conf")
# What this fixture has changed on the machine and must undo.
CHANGES = CACHE / "binfmt-changes.json"


def registration():
    """The entry of the package's binfmt.d file, fields split at ":"."""
    lines = [line for line in CONFIG.read_text().splitlines() if line and line[0] not in "#;"]
    return lines[0].split(":")


def usable_registration():
    """The package's entry and None, or None and why it cannot serve."""
    if not CONFIG.exists():
        return None, f"no {CONFIG} (Debian's qemu-user-static is not installed)"
    fields = registration()
    interpreter, flags = fields[6], fields[7]
    if not Path(interpreter).exists():
        return None, f"the emulator {interpreter} named in {CONFIG} is missing"
    if "F" not in flags:
        return None, f"the entry in {CONFIG} lacks the F flag, which containers need"
    return fields, None


def status(name):
    """The kernel's lines on the entry `name`, or None when there is none."""
    try:
        return (BINFMT / name).read_text().splitlines()
    except FileNotFoundError:
        return None


class Emulator:
    def __init__(self):
        # A killed run's changes are this run's to undo.
        self.changes = json.loads(CHANGES.read_text()) if CHANGES.exists() else {}

    def note(self, change):
        self.changes[change] = True
        CHANGES.write_text(json.dumps(self.changes))

    def set_up(self):
        """Registers the emulator; returns why it could not, or None."""
        fields, reason = usable_registration()
        return reason or self.mount() or self.register(fields)

    def mount(self):
        if (BINFMT / "register").exists():
            return None
        self.note("mounted")
        mounted = subprocess.run(["mount", "-t", "binfmt_misc", "binfmt_misc", str(BINFMT)],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            return f"binfmt_misc cannot be mounted: {mounted.stderr.strip()}"
        return None

    def register(self, fields):
        name, interpreter = fields[1], fields[6]
        found = status(name)
        if found is None:
            self.note("registered")
            try:
                (BINFMT / "register").write_text(":".join(fields))
            except OSError as error:
                return f"binfmt_misc refused the entry of {CONFIG}: {error}"
            found = status(name)
        if found[0] != "enabled" or f"interpreter {interpreter}" not in found or not any(
                line.startswith("flags:") and "F" in line for line in found):
            lines = "; ".join(found)
            return f"binfmt_misc holds another {name} entry, which is left alone: {lines}"
        return None

    def restore(self):
        name = registration()[1] if CONFIG.exists() else None
        if self.changes.get("registered") and name and status(name) is not None:
            (BINFMT / name).write_text("-1")
        if self.changes.get("mounted") and (BINFMT / "register").exists():
            subprocess.run(["umount", str(BINFMT)], check=True)
        CHANGES.unlink(missing_ok=True)


@pytest.fixture(scope="session")
def aarch64_emulation(docker_engine):
    emulator = Emulator()
    try:
        reason = emulator.set_up()
        if reason:
            pytest.skip(reason)
        docker_engine.build_images("aarch64")
        yield docker_engine
    finally:
        emulator.restore()
