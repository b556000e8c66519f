import io
import os
import tomllib

import pytest

from tolve.config import ProjectConfig


def config(text):
    return ProjectConfig(io.BytesIO(text.encode()))


PROPERTIES = [
    "name",
    "description",
    "license",
    "authors",
    "version",
    "tolve",
    "extras",
    "build_system_requires",
    "build_backend",
    "pyright_exclude",
    "ruff_exclude",
    "requires_python",
    "minimum_python_version",
]


def test_properties_are_declared_in_order_and_read_only():
    declared = [name for name in vars(ProjectConfig) if name in PROPERTIES]
    assert declared == PROPERTIES
    with pytest.raises(AttributeError):
        config("").name = "x"


FULL = """
[project]
name = "demo"
description = "A demo."
license = "MIT"
version = "1.2.3"
requires-python = ">=3.12"
authors = [{ name = "Ann", email = "ann@example.org" }]

[project.optional-dependencies]
test = ["pytest>=8"]
dev = ["ruff"]

[build-system]
requires = ["setuptools>=70", "wheel"]
build-backend = "setuptools.build_meta"

[tool.tolve]
test = ["pytest -q"]

[tool.pyright]
exclude = ["build"]

[tool.ruff]
exclude = ["dist", "build"]
"""


def test_full_document():
    c = config(FULL)
    assert c.name == "demo"
    assert c.description == "A demo."
    assert c.license == "MIT"
    assert c.version == "1.2.3"
    assert c.requires_python == ">=3.12"
    assert c.authors == [("Ann", "ann@example.org")]
    assert c.extras == {"test": ["pytest>=8"], "dev": ["ruff"]}
    assert list(c.extras) == ["test", "dev"]
    assert c.build_system_requires == ["setuptools>=70", "wheel"]
    assert c.build_backend == "setuptools.build_meta"
    assert c.tolve == {"test": ["pytest -q"]}
    assert c.pyright_exclude == ["build"]
    assert c.ruff_exclude == ["dist", "build"]


@pytest.mark.parametrize("text", ["", "[other]\nkey = 1\n"])
def test_document_without_the_tables(text):
    c = config(text)
    for name in ["name", "description", "license", "authors", "version", "extras",
                 "build_backend", "pyright_exclude", "ruff_exclude", "requires_python"]:
        assert getattr(c, name) is None, name
    assert c.build_system_requires == []
    assert c.tolve == {}


def test_fallbacks_are_fresh_values():
    c = config("")
    c.tolve["x"] = 1
    c.build_system_requires.append("x")
    assert c.tolve == {}
    assert c.build_system_requires == []


@pytest.mark.parametrize("dynamic", ["", 'dynamic = ["version"]\n'])
def test_project_without_version_fails_only_for_version(dynamic):
    c = config('[project]\nname = "x"\n' + dynamic)
    assert c.name == "x"
    with pytest.raises(KeyError, match="version"):
        c.version


@pytest.mark.parametrize(
    "toml, value",
    [("1", 1), ("1.5", 1.5), ("true", True), ('["1"]', ["1"]), ("{a = 'b'}", {"a": "b"})],
)
def test_version_that_is_not_text_is_an_assertion_error_carrying_it(toml, value):
    with pytest.raises(AssertionError) as error:
        config(f"[project]\nversion = {toml}\n").version
    assert error.value.args == (value,)
    assert str(error.value) == str(value)


def test_empty_version_text_is_returned():
    assert config('[project]\nversion = ""\n').version == ""


def test_authors():
    c = config('[project]\nauthors = [{name = "Ann"}, {email = "bob@example.org"}, {}]\n')
    assert c.authors == [("Ann", None), (None, "bob@example.org"), (None, None)]
    assert config("[project]\nauthors = []\n").authors == []
    assert config('[project]\nname = "x"\n').authors is None


@pytest.mark.parametrize("authors", ['["Ann"]', "[1]", '"Ann"', "{ name = 'Ann' }"])
def test_authors_that_are_not_tables(authors):
    with pytest.raises(TypeError):
        config(f"[project]\nauthors = {authors}\n").authors


def test_values_of_other_types_pass_through():
    c = config("[project]\nname = 1\nlicense = { text = 'MIT' }\nextras = 3\n"
               "optional-dependencies = []\n[build-system]\nrequires = 'x'\nbuild-backend = 2\n")
    assert c.name == 1
    assert c.license == {"text": "MIT"}
    assert c.extras == []
    assert c.build_system_requires == "x"
    assert c.build_backend == 2


@pytest.mark.parametrize("requires", ["[]", "''", "false", "0", "{}"])
def test_empty_or_false_build_requires_gives_an_empty_list(requires):
    assert config(f"[build-system]\nrequires = {requires}\n").build_system_requires == []


def test_empty_values_are_returned_unchanged():
    c = config('[project]\nname = ""\noptional-dependencies = {}\nauthors = []\n'
               '[tool.tolve]\n[tool.ruff]\nexclude = []\n[tool.pyright]\n')
    assert c.name == ""
    assert c.extras == {}
    assert c.tolve == {}
    assert c.ruff_exclude == []
    assert c.pyright_exclude is None


@pytest.mark.parametrize("prop", ["name", "description", "license", "authors", "version", "extras"])
def test_project_that_is_not_a_table(prop):
    with pytest.raises(TypeError):
        getattr(config('project = "abc"\n'), prop)


def test_requires_python_of_a_project_that_is_not_a_table():
    with pytest.raises(AssertionError) as error:
        config('project = "abc"\n').requires_python
    assert (error.value.args, str(error.value)) == (("abc",), "abc")


@pytest.mark.parametrize("prop", ["build_system_requires", "build_backend"])
def test_build_system_that_is_not_a_table(prop):
    with pytest.raises(TypeError):
        getattr(config("build-system = [1]\n"), prop)


@pytest.mark.parametrize("prop", ["tolve", "pyright_exclude", "ruff_exclude"])
def test_tool_that_is_not_a_table(prop):
    with pytest.raises(TypeError):
        getattr(config("tool = 1\n"), prop)


@pytest.mark.parametrize(
    "prop, key", [("tolve", "tolve"), ("pyright_exclude", "pyright"), ("ruff_exclude", "ruff")]
)
def test_tool_entry_that_is_not_a_table(prop, key):
    with pytest.raises(AssertionError) as error:
        getattr(config(f'[tool]\n{key} = "text"\n'), prop)
    assert (error.value.args, str(error.value)) == (("text",), "text")


def test_tool_without_the_entries():
    c = config("[tool.other]\nx = 1\n")
    assert c.tolve == {}
    assert c.pyright_exclude is None
    assert c.ruff_exclude is None


def test_tables_keep_file_order():
    c = config("[tool.tolve]\nz = ['1']\na = ['2']\nm = ['3']\n")
    assert list(c.tolve) == ["z", "a", "m"]


def test_invalid_toml_fails_with_the_decode_error():
    with pytest.raises(tomllib.TOMLDecodeError):
        config("[project\n")


def test_byte_stream_is_read_from_its_position_and_left_open():
    stream = io.BytesIO(b'junk = = =\n[project]\nname = "x"\n')
    stream.seek(11)
    c = ProjectConfig(stream)
    assert c.name == "x"
    assert not stream.closed


@pytest.fixture
def tree(tmp_path, monkeypatch):
    """A directory tree whose innermost directory is the working directory."""
    inner = tmp_path / "outer" / "inner"
    inner.mkdir(parents=True)
    monkeypatch.chdir(inner)
    return tmp_path


def test_search_finds_the_parents_file(tree):
    (tree / "outer" / "pyproject.toml").write_text('[project]\nname = "outer"\n')
    assert ProjectConfig().name == "outer"
    assert ProjectConfig._find_pyproject() == tree / "outer" / "pyproject.toml"


def test_search_prefers_the_working_directory(tree):
    (tree / "outer" / "pyproject.toml").write_text('[project]\nname = "outer"\n')
    (tree / "outer" / "inner" / "pyproject.toml").write_text('[project]\nname = "inner"\n')
    assert ProjectConfig().name == "inner"


def test_search_stops_at_a_directory_of_that_name(tree):
    (tree / "outer" / "pyproject.toml").write_text('[project]\nname = "outer"\n')
    (tree / "outer" / "inner" / "pyproject.toml").mkdir()
    with pytest.raises(IsADirectoryError):
        ProjectConfig()


def test_search_follows_links_and_skips_dangling_ones(tree):
    (tree / "real.toml").write_text('[project]\nname = "linked"\n')
    (tree / "outer" / "pyproject.toml").symlink_to(tree / "real.toml")
    (tree / "outer" / "inner" / "pyproject.toml").symlink_to(tree / "missing.toml")
    assert ProjectConfig().name == "linked"


def test_search_without_a_file_up_to_the_root(tree):
    # The temporary directory's ancestors hold no pyproject.toml on a test machine.
    if any((p / "pyproject.toml").exists() for p in tree.parents):
        pytest.skip("an ancestor of the temporary directory has a pyproject.toml")
    with pytest.raises(FileNotFoundError, match="^pyproject.toml not found$"):
        ProjectConfig()


def test_found_file_with_invalid_toml(tree):
    (tree / "outer" / "pyproject.toml").write_text("name = \n")
    with pytest.raises(tomllib.TOMLDecodeError):
        ProjectConfig()


@pytest.mark.parametrize("as_path", [str, os.fsencode, lambda p: p])
def test_given_path(tmp_path, as_path):
    path = tmp_path / "project.toml"
    path.write_text('[project]\nname = "given"\n')
    assert ProjectConfig(as_path(path)).name == "given"


def test_given_path_that_does_not_exist(tmp_path):
    with pytest.raises(FileNotFoundError) as error:
        ProjectConfig(tmp_path / "missing.toml")
    assert error.value.filename == str(tmp_path / "missing.toml")


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every file")
def test_given_path_without_permission(tmp_path):
    path = tmp_path / "pyproject.toml"
    path.write_text("")
    path.chmod(0)
    with pytest.raises(PermissionError):
        ProjectConfig(path)


def test_object_keeps_the_document_it_read(tmp_path):
    path = tmp_path / "pyproject.toml"
    path.write_text('[project]\nname = "before"\n')
    c = ProjectConfig(path)
    path.write_text('[project]\nname = "after"\n')
    assert c.name == "before"
    assert ProjectConfig(path).name == "after"


@pytest.mark.parametrize(
    "requires, minimum",
    [(">=3.9", "3.9"), (">=3.10,<4", "3.10"), ("<4", "3.11"), ("", "3.11"), ("==3.12.1", "3.12.1"),
     (">=3.09", "3.9")],
)
def test_minimum_python_version(requires, minimum):
    assert config(f'[project]\nrequires-python = "{requires}"\n').minimum_python_version == minimum


def test_minimum_python_version_without_requires_python():
    assert config('[project]\nname = "x"\n').minimum_python_version == "3.11"


@pytest.mark.parametrize("requires", ["3.11", ">=3.11,!=3.12.*"])
def test_minimum_python_version_of_an_invalid_specifier(requires):
    with pytest.raises(ValueError):
        config(f'[project]\nrequires-python = "{requires}"\n').minimum_python_version


def test_minimum_python_version_of_a_value_that_is_not_text():
    with pytest.raises(AssertionError) as error:
        config("[project]\nrequires-python = 3.11\n").minimum_python_version
    assert error.value.args == (3.11,)
