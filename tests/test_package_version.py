"""tolve.__version__ against importlib.metadata.version("tolve") itself.

Each case lays out a module search path, then one child process imports
tolve, notes whether that loaded importlib.metadata (the package reads the
metadata itself unless only importlib can answer), and asks importlib for
the version; both answers must be the same, errors included.
"""

import os
import shutil
import subprocess
import sys
import zipfile

import pytest

PROBE = """
import sys
{before}
def answer(get):
    try:
        return get()
    except Exception as e:  # an error in the package's init comes as its cause
        return type(e.__cause__ or e).__name__
def ours():
    import tolve
    return tolve.__version__
def importlibs():
    import importlib.metadata as m
    try:
        return m.version("tolve")
    except m.PackageNotFoundError:
        return "dev"
version = answer(ours)
handed_over = "importlib.metadata" in sys.modules
print(repr((version, answer(importlibs), handed_over)))
"""


def installed_package():
    import tolve

    return os.path.dirname(tolve.__file__)


def copy_package(directory):
    """A build tree: the package's files with no metadata beside them."""
    shutil.copytree(installed_package(), directory / "tolve")
    return directory


def write(path, content):
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(content, str):
        content = content.encode()
    path.write_bytes(content)
    return path


def dist_info(directory, entry, metadata, file="METADATA"):
    write(directory / entry / file, metadata)
    return directory


def probe(path, *, site=False, before="", cwd=None):
    """Runs the probe with `path` in front of the module search path; without
    `site`, no site-packages (so no installed tolve) is on it."""
    command = [sys.executable, *([] if site else ["-S"]), "-c", PROBE.format(before=before)]
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(str(p) for p in path)}
    out = subprocess.run(command, capture_output=True, text=True, env=env, cwd=cwd)
    assert out.returncode == 0, out.stderr
    return eval(out.stdout)


def assert_same(result, handed_over=False):
    ours, importlibs, handed = result
    assert ours == importlibs
    assert handed == handed_over


def test_installed_distribution():
    result = probe([], site=True)
    assert_same(result)
    assert result[0] not in ("dev", None)


def test_build_tree_gives_dev(tmp_path):
    result = probe([copy_package(tmp_path)])
    assert_same(result)
    assert result[0] == "dev"


def test_a_copy_first_on_the_path_still_finds_the_installed_metadata(tmp_path):
    assert_same(probe([copy_package(tmp_path)], site=True))


def test_a_copy_with_its_own_metadata_first_on_the_path(tmp_path):
    dist_info(copy_package(tmp_path), "tolve-7.0.dist-info", "Name: tolve\nVersion: 7.0\n")
    result = probe([tmp_path], site=True)
    assert_same(result)
    assert result[0] == "7.0"


def test_an_editable_install_with_its_own_finder(tmp_path):
    """An editable install: the metadata in a site directory, the package found
    by a finder of the installer's on sys.meta_path."""
    tree = copy_package(tmp_path / "src")
    site = dist_info(tmp_path / "site", "tolve-0.9.dev1.dist-info", "Name: tolve\nVersion: 0.9.dev1\n")
    write(site / "_tolve_editable.py", f"""
import importlib.machinery, sys
class Finder:
    @classmethod
    def find_spec(cls, name, path=None, target=None):
        if name == "tolve":
            return importlib.machinery.PathFinder.find_spec(name, [{str(tree)!r}])
sys.meta_path.insert(0, Finder)
""")
    write(site / "_tolve_editable.pth", "import _tolve_editable\n")
    result = probe([], before=f"import site; site.addsitedir({str(site)!r})")
    assert_same(result)
    assert result[0] == "0.9.dev1"


@pytest.mark.parametrize(
    "entries",
    [
        ["tolve-1.0.dist-info", "tolve-2.0.dist-info"],
        ["Tolve-1.0.dist-info", "tolve.dist-info", "TOLVE-3.0.DIST-INFO"],
        ["tolve-1.0.egg-info", "tolve-2.0.dist-info"],
        ["tolve_-1.0.dist-info", "to_lve-2.0.dist-info", "tolve.x-3.0.dist-info"],
        ["tolve_-1.0.dist-info", "tolve-2.0.dist-info"],
        ["other-1.0.dist-info", "tolve-2.0.dist-info.old", "tolve-3.0"],
    ],
    ids=["two", "spellings", "egg-info and dist-info", "names that differ", "tolve_", "no match"],
)
def test_entries_in_one_directory(tmp_path, entries):
    for entry in entries:
        dist_info(tmp_path, entry, f"Version: {entry}\n")
    assert_same(probe([copy_package(tmp_path / "tree"), tmp_path]))


def test_the_first_directory_with_metadata_wins(tmp_path):
    first = dist_info(tmp_path / "a", "tolve-1.0.dist-info", "Version: 1.0\n")
    second = dist_info(tmp_path / "b", "tolve-2.0.dist-info", "Version: 2.0\n")
    result = probe([copy_package(tmp_path / "tree"), tmp_path / "missing", first, second])
    assert_same(result)
    assert result[0] == "1.0"


def test_the_working_directory_is_the_empty_entry(tmp_path):
    """`python -c` puts "" first on sys.path."""
    dist_info(tmp_path, "tolve-6.0.dist-info", "Version: 6.0\n")
    result = probe([copy_package(tmp_path / "tree")], cwd=tmp_path)
    assert_same(result)
    assert result[0] == "6.0"


@pytest.mark.parametrize(
    "layout, version",
    [("egg-info file", "3.1"), ("egg-info directory", "3.0"), ("egg directory", "4.0"),
     ("EGG-INFO outside an egg", "5.0")],
)
def test_egg_metadata(tmp_path, layout, version):
    entries = [tmp_path]
    if layout == "egg-info file":
        write(tmp_path / "tolve-3.1.egg-info", "Name: tolve\nVersion: 3.1\n")
    elif layout == "egg-info directory":
        dist_info(tmp_path, "tolve-3.0.egg-info", "Version: 3.0\n", file="PKG-INFO")
    else:
        # Only a directory named "*.egg" is an egg, and then before what follows it.
        egg = tmp_path / ("Tolve-4.0-py3.11" + (".egg" if layout == "egg directory" else ""))
        dist_info(egg, "EGG-INFO", "Version: 4.0\n", file="PKG-INFO")
        entries = [egg, dist_info(tmp_path / "site", "tolve-5.0.dist-info", "Version: 5.0\n")]
    result = probe([copy_package(tmp_path / "tree"), *entries])
    assert_same(result)
    assert result[0] == version


def test_a_zip_archive_on_the_path_is_left_to_importlib(tmp_path):
    archive = tmp_path / "site.zip"
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("tolve-8.0.dist-info/METADATA", "Version: 8.0\n")
    result = probe([copy_package(tmp_path / "tree"), archive])
    assert_same(result, handed_over=True)
    assert result[0] == "8.0"


def test_a_plain_file_on_the_path_is_left_to_importlib(tmp_path):
    plain = write(tmp_path / "notes.txt", "x")
    assert_same(probe([copy_package(tmp_path / "tree"), plain]), handed_over=True)


@pytest.mark.parametrize(
    "before, handed_over",
    [
        ("import os; sys.path.insert(0, os.fsencode(os.getcwd()))", True),
        (
            "class F:\n    find_spec = staticmethod(lambda *a: None)\n"
            "    find_distributions = staticmethod(lambda *a, **k: iter(()))\n"
            "sys.meta_path.insert(0, F)",
            True,
        ),
        ("sys.meta_path.insert(0, type('F', (), {'find_spec': lambda *a: None}))", False),
        (
            "class F:\n    find_spec = staticmethod(lambda *a: None)\n"
            "    find_distributions = None\n"
            "sys.meta_path.insert(0, F)",
            False,
        ),
    ],
    ids=["bytes path entry", "finder of distributions", "finder of modules only", "offer of None"],
)
def test_what_only_importlib_can_answer(tmp_path, before, handed_over):
    dist_info(tmp_path, "tolve-1.0.dist-info", "Version: 1.0\n")
    result = probe([copy_package(tmp_path / "tree")], before=before, cwd=tmp_path)
    assert_same(result, handed_over=handed_over)


INVALID_UTF8 = b"Version: 1.0\xff\n"


@pytest.mark.parametrize(
    "metadata",
    [
        "Metadata-Version: 2.1\nName: tolve\nVersion: 1.2.3\n",
        "version:  1.2 \t\n",
        "VERSION:1.2\n",
        "Version: 1\nVersion: 2\n",
        "Version: 1.0\r\nName: x\r\n",
        "Metadata-Version: 2.1\r\nName: tolve\r\nVersion: 3.0\r\n",
        "Version: 1.0\rName: x\r",
        "Version: 1.0",
        "Version: 1\n  .2\n\t.3\n",
        "Version:\n    3.0\n      x\n",
        "Version: 1\n   \n  x\n\n",
        "Name: tolve\n\nVersion: 1.0\n",
        "Version : 1.0\n",
        "Name tolve\nVersion: 1.0\n",
        "Some Field: x\nVersion: 1.0\n",
        "From someone\nVersion: 1.0\n",
        "Name: x\nFrom someone\nVersion: 2.0\n",
        "Name: x\nFrom someone",
        ":orphan\n continued\nVersion: 4\n",
        " leading\nVersion: 5\n",
        "\ufeffVersion: 6\n",
        "Name: tolve\n",
        "Version: 1.0\u00e9\x0c\x85\u2028x\n",
        "Version: 1.0\x00\n",
        INVALID_UTF8,
        "",
    ],
)
def test_the_version_header_as_the_email_parser_reads_it(tmp_path, metadata):
    dist_info(tmp_path, "tolve-0.dist-info", metadata)
    result = probe([copy_package(tmp_path / "tree"), tmp_path])
    # importlib raises its decoding error itself.
    assert_same(result, handed_over=metadata == INVALID_UTF8)


@pytest.mark.parametrize(
    "files",
    [
        {"METADATA": "", "PKG-INFO": "Version: 2.0\n"},
        {"METADATA/x": "", "PKG-INFO": "Version: 2.0\n"},
        {"PKG-INFO": "Version: 3.0\n"},
        {"PKG-INFO": ""},
        {},
    ],
    ids=["empty METADATA", "METADATA a directory", "PKG-INFO alone", "empty PKG-INFO", "none"],
)
def test_which_metadata_file_is_read(tmp_path, files):
    (tmp_path / "tolve-1.dist-info").mkdir()
    for name, text in files.items():
        write(tmp_path / "tolve-1.dist-info" / name, text)
    assert_same(probe([copy_package(tmp_path / "tree"), tmp_path]))
