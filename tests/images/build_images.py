"""Builds the images of images.toml into the Docker engine that DOCKER_HOST
names (the client's default engine without it), pulling nothing:

    python3 tests/images/build_images.py [--cache DIR] [IMAGE ...]

IMAGE is a key of images.toml's [images] (all of them when none is given).
Each is imported under the name that tolve runs it by on this machine's
architecture, labelled with the digest of its definition (the image's
table, its files, the base and this script); an image whose label matches
is left as it is. The Debian base comes from debootstrap, which takes about
a minute; with --cache it is kept in DIR under its own digest, so a change
to one image rebuilds that image only.

Needs root (debootstrap, chroot), the debootstrap and docker programs, pip
for this interpreter, and Debian's mirror and PyPI from this machine. The
manylinux image is imported under the PyPA image's name, so build it only
into an engine kept for tests, where it stands in for the real one.
"""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import tomllib
from pathlib import Path

import tolve.wheel as wheel

HERE = Path(__file__).resolve().parent
DEFINITIONS = HERE / "images.toml"
LABEL = "org.tolve.image-definition"
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def digest(*parts):
    text = json.dumps(parts, sort_keys=True)
    return hashlib.sha256(text.encode()).hexdigest()[:16]


def image_name(kind, python, arch):
    """The name tolve runs the image by."""
    if kind == "builder":
        return wheel.get_python_image(python, "glibc")
    if kind == "manylinux":
        return f"{wheel.PYPA_IMAGE_PREFIX}{wheel.get_manylinux_image(arch, 'glibc')}:latest"
    raise SystemExit(f"build_images.py: no name is known for the image {kind!r}")


def inspect(name, template):
    """A field of the image `name`, or None when the engine has no such image."""
    done = subprocess.run(["docker", "image", "inspect", "--format", template, name],
                          capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None


def run(args, **options):
    print("+", " ".join(args), flush=True)
    subprocess.run(args, check=True, **options)


def run_in_root(root, script, env):
    """Runs `script` in the root file system `root`, with the image's environment."""
    variables = [f"PATH={PATH}", "HOME=/root", "LC_ALL=C.UTF-8",
                 *(f"{key}={value}" for key, value in env.items())]
    run(["chroot", str(root), "/usr/bin/env", "-i", *variables, "/bin/sh", "-ec", script])


def base_root(base, key, cache):
    """The Debian root file system, made once per definition."""
    root = cache / f"base-{key}"
    if root.is_dir():
        return root
    for old in cache.glob("base-*"):
        shutil.rmtree(old)
    partial = cache / "base.partial"
    shutil.rmtree(partial, ignore_errors=True)
    run(["debootstrap", "--variant=minbase", "--include=" + ",".join(base["packages"]),
         base["suite"], str(partial), base["mirror"]])
    run_in_root(partial, base["setup"], base["env"])
    partial.rename(root)
    return root


def download_wheels(requirements, destination, base, arch):
    """Downloads the pinned packages for the image's interpreter and C library,
    not this machine's."""
    python = base["python"]
    glibc_minor = int(base["glibc"].split(".")[1])
    platforms = [f"--platform=manylinux_2_{minor}_{arch}" for minor in range(glibc_minor, 4, -1)]
    run([sys.executable, "-m", "pip", "download", "--quiet", "--no-deps", "--dest",
         str(destination), f"--python-version={python}", "--implementation=cp",
         f"--abi=cp{python.replace('.', '')}", *platforms, *requirements])


def import_root(root, name, env, key):
    """Imports the root file system as the image `name`; the image that had
    the name before is removed."""
    replaced = inspect(name, "{{.Id}}")
    changes = [f"--change=ENV {variable}={value}" for variable, value in env.items()]
    changes.append(f"--change=LABEL {LABEL}={key}")
    tar = subprocess.Popen(["tar", "--numeric-owner", "-C", str(root), "-c", "."],
                           stdout=subprocess.PIPE)
    run(["docker", "import", *changes, "-", name], stdin=tar.stdout)
    tar.stdout.close()
    if tar.wait() != 0:
        raise subprocess.CalledProcessError(tar.returncode, "tar")
    if replaced:
        subprocess.run(["docker", "image", "rm", replaced], capture_output=True)


def build_image(image, base, base_root_path, arch, name, key, work):
    root = work / "rootfs"
    shutil.rmtree(root, ignore_errors=True)
    run(["cp", "-a", str(base_root_path), str(root)])
    try:
        download_wheels(image["wheels"], root / "wheels", base, arch)
        for target, source in image.get("files", {}).items():
            (root / target).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(HERE / source, root / target)
        run_in_root(root, image["setup"], base["env"])
        import_root(root, name, base["env"], key)
    finally:
        shutil.rmtree(root)


def file_texts(image):
    return {source: (HERE / source).read_text() for source in image.get("files", {}).values()}


def main(argv=None):
    parser = argparse.ArgumentParser(description="Builds the images of images.toml.")
    parser.add_argument("--cache", type=Path,
                        help="directory that keeps the Debian base between runs")
    parser.add_argument("images", nargs="*", help="keys of [images] (default: all)")
    args = parser.parse_args(argv)

    definitions = tomllib.loads(DEFINITIONS.read_text())
    base, images = definitions["base"], definitions["images"]
    unknown = [kind for kind in args.images if kind not in images]
    if unknown:
        parser.error(f"no such image in {DEFINITIONS.name}: {', '.join(unknown)}")
    arch = os.uname().machine
    base_key = digest(base, Path(__file__).read_text())
    wanted = []
    for kind in args.images or list(images):
        name = image_name(kind, base["python"], arch)
        key = digest(base_key, images[kind], file_texts(images[kind]))
        if inspect(name, f'{{{{ index .Config.Labels "{LABEL}" }}}}') == key:
            print(f"{name}: up to date", flush=True)
        else:
            wanted.append((images[kind], name, key))
    if not wanted:
        return
    if os.geteuid() != 0:
        sys.exit("build_images.py: building the images needs root (debootstrap, chroot)")

    with tempfile.TemporaryDirectory(dir="/var/tmp", prefix="tolve-images-") as scratch:
        cache = args.cache or Path(scratch)
        cache.mkdir(parents=True, exist_ok=True)
        started = time.monotonic()
        root = base_root(base, base_key, cache)
        print(f"base: ready after {time.monotonic() - started:.0f} s", flush=True)
        for image, name, key in wanted:
            started = time.monotonic()
            build_image(image, base, root, arch, name, key, Path(scratch))
            print(f"{name}: built in {time.monotonic() - started:.0f} s", flush=True)


if __name__ == "__main__":
    main()
