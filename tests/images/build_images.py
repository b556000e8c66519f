"""Builds the images of images.toml into the Docker engine that DOCKER_HOST
names (the client's default engine without it), pulling nothing:

    python3 tests/images/build_images.py [--cache DIR] [--arch ARCH] [IMAGE ...]

IMAGE is a key of images.toml's [images] (all of them when none is given);
ARCH is the architecture the images are made for, in uname's spelling (this
machine's by default). Each image is loaded under the name that tolve runs
it by for ARCH, labelled with the digest of its definition (the image's
table, its files, the base and this script); an image whose label matches
is left as it is. The builder's name holds no architecture, so its images
are kept as <builder name>-<ARCH>; the one of this machine's architecture
also gets the builder's own name, and another is tagged so before it runs.

The Debian base comes from debootstrap, which takes about a minute; with
--cache it is kept in DIR under its own digest and architecture, so a change
to one image rebuilds that image only. A foreign architecture's base and
images run their programs under an emulator, which must be registered with
binfmt_misc beforehand with the F flag (Debian's qemu-user-static has one).

Needs root (debootstrap, chroot), the debootstrap and docker programs, pip
for this interpreter, and Debian's mirror and PyPI from this machine. The
manylinux image is loaded under the PyPA image's name, so build it only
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
# Debian's names of the architectures, which are also Docker's.
DEBIAN_ARCH = {"x86_64": "amd64", "aarch64": "arm64"}


def digest(*parts):
    text = json.dumps(parts, sort_keys=True)
    return hashlib.sha256(text.encode()).hexdigest()[:16]


def image_name(kind, python, arch):
    """The name the image is kept by: the one tolve runs it by, but for the
    builder's, which names no architecture."""
    if kind == "builder":
        return f"{wheel.get_python_image(python, 'glibc')}-{arch}"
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


def base_root(base, key, cache, arch):
    """The Debian root file system of `arch`, made once per definition."""
    root = cache / f"base-{arch}-{key}"
    if root.is_dir():
        return root
    for old in cache.glob(f"base-{arch}-*"):
        shutil.rmtree(old)
    partial = cache / f"base-{arch}.partial"
    shutil.rmtree(partial, ignore_errors=True)
    run(["debootstrap", f"--arch={DEBIAN_ARCH[arch]}", "--variant=minbase",
         "--include=" + ",".join(base["packages"]), base["suite"], str(partial), base["mirror"]])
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


def write_json(path, value):
    path.write_text(json.dumps(value))
    return hashlib.sha256(path.read_bytes()).hexdigest()


def load_root(root, name, env, key, arch, work):
    """Loads the root file system as the image `name` of `arch`; the image
    that had the name before is removed.

    The image is given to `docker load` in the layout `docker save` writes:
    unlike `docker import`, that keeps the architecture its config names."""
    replaced = inspect(name, "{{.Id}}")
    layout = work / "layout"
    layout.mkdir()
    layer = layout / "layer.tar"
    run(["tar", "--numeric-owner", "-C", str(root), "-cf", str(layer), "."])
    layer_digest = hashlib.sha256()
    with layer.open("rb") as data:
        while chunk := data.read(1 << 20):
            layer_digest.update(chunk)
    config = {
        "architecture": DEBIAN_ARCH[arch],
        "os": "linux",
        "config": {"Env": [f"PATH={PATH}", *(f"{k}={v}" for k, v in env.items())],
                   "Labels": {LABEL: key}},
        "rootfs": {"type": "layers", "diff_ids": [f"sha256:{layer_digest.hexdigest()}"]},
    }
    config_digest = write_json(layout / "config.json", config)
    (layout / "config.json").rename(layout / f"{config_digest}.json")
    write_json(layout / "manifest.json", [
        {"Config": f"{config_digest}.json", "RepoTags": [name], "Layers": ["layer.tar"]}])
    try:
        tar = subprocess.Popen(["tar", "-C", str(layout), "-c", "."], stdout=subprocess.PIPE)
        run(["docker", "load"], stdin=tar.stdout)
        tar.stdout.close()
        if tar.wait() != 0:
            raise subprocess.CalledProcessError(tar.returncode, "tar")
    finally:
        shutil.rmtree(layout)
    if replaced and replaced != inspect(name, "{{.Id}}"):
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
        load_root(root, name, base["env"], key, arch, work)
    finally:
        shutil.rmtree(root)


def file_texts(image):
    return {source: (HERE / source).read_text() for source in image.get("files", {}).values()}


def definition(image, arch):
    """The image's table for `arch`: its [arch.<ARCH>] table replaces keys."""
    table = {key: value for key, value in image.items() if key != "arch"}
    return table | image.get("arch", {}).get(arch, {})


def tag_builder(python, arch):
    """Gives the builder of `arch` the name tolve runs it by."""
    run(["docker", "tag", image_name("builder", python, arch),
         wheel.get_python_image(python, "glibc")])


def main(argv=None):
    parser = argparse.ArgumentParser(description="Builds the images of images.toml.")
    parser.add_argument("--cache", type=Path,
                        help="directory that keeps the Debian base between runs")
    parser.add_argument("--arch", default=os.uname().machine, choices=sorted(DEBIAN_ARCH),
                        help="architecture of the images (default: this machine's)")
    parser.add_argument("images", nargs="*", help="keys of [images] (default: all)")
    args = parser.parse_args(argv)

    definitions = tomllib.loads(DEFINITIONS.read_text())
    base, images = definitions["base"], definitions["images"]
    unknown = [kind for kind in args.images if kind not in images]
    if unknown:
        parser.error(f"no such image in {DEFINITIONS.name}: {', '.join(unknown)}")
    arch = args.arch
    base_key = digest(base, arch, Path(__file__).read_text())
    kinds = args.images or list(images)
    wanted = []
    for kind in kinds:
        image = definition(images[kind], arch)
        name = image_name(kind, base["python"], arch)
        key = digest(base_key, image, file_texts(image))
        if inspect(name, f'{{{{ index .Config.Labels "{LABEL}" }}}}') == key:
            print(f"{name}: up to date", flush=True)
        else:
            wanted.append((image, name, key))
    if wanted:
        build(wanted, base, base_key, arch, args.cache)
    if "builder" in kinds and arch == os.uname().machine:
        tag_builder(base["python"], arch)


def build(wanted, base, base_key, arch, cache):
    if os.geteuid() != 0:
        sys.exit("build_images.py: building the images needs root (debootstrap, chroot)")

    with tempfile.TemporaryDirectory(dir="/var/tmp", prefix="tolve-images-") as scratch:
        cache = cache or Path(scratch)
        cache.mkdir(parents=True, exist_ok=True)
        started = time.monotonic()
        root = base_root(base, base_key, cache, arch)
        print(f"base: ready after {time.monotonic() - started:.0f} s", flush=True)
        for image, name, key in wanted:
            started = time.monotonic()
            build_image(image, base, root, arch, name, key, Path(scratch))
            print(f"{name}: built in {time.monotonic() - started:.0f} s", flush=True)


if __name__ == "__main__":
    main()
