"""Every bound class is built whole when it is made: object.__new__ paths
(cls.__new__, copy) never yield an object without its C++ value."""

import copy
import io

import pytest

import tolve
import tolve.config as config
import tolve.venv as venv

PROJECT = b'[project]\nname = "x"\nversion = "1"\n'

# Each class with the arguments of a valid construction (made afresh per
# call), or None for a class Python code cannot construct.
CLASSES = [
    (config.Version, lambda: ("1.0rc1",)),
    (config.Specifier, lambda: (">=1",)),
    (config.SpecifierSet, lambda: (">=1,<2",)),
    (config.Marker, lambda: ('os_name == "a"',)),
    (config.Requirement, lambda: ("foo[a]>=1; os_name == 'a'",)),
    (config.ProjectConfig, lambda: (io.BytesIO(PROJECT),)),
    (venv.VirtualEnvironment, lambda: (".venv",)),
    (tolve._ModuleFinder, None),
]


@pytest.fixture(autouse=True)
def scratch(tmp_path, monkeypatch):
    """No pyproject.toml to be found; a stand-in .venv whose programs do nothing."""
    monkeypatch.chdir(tmp_path)
    (tmp_path / ".venv" / "bin").mkdir(parents=True)
    for name in ("activate", "python", "pip"):
        program = tmp_path / ".venv" / "bin" / name
        program.write_text("#!/bin/sh\n")
        program.chmod(0o755)


def outcome(make):
    try:
        made = make()
    except Exception as e:
        return type(e)
    return type(made), repr(made) if type(made).__repr__ is not object.__repr__ else None


@pytest.mark.parametrize("cls, args", CLASSES, ids=[c.__name__ for c, _ in CLASSES])
def test_new_builds_what_the_class_call_builds(cls, args):
    assert outcome(lambda: cls.__new__(cls)) == outcome(lambda: cls())
    if args is None:
        assert outcome(lambda: cls.__new__(cls)) is TypeError
        return
    made = cls.__new__(cls, *args())
    assert outcome(lambda: made) == outcome(lambda: cls(*args()))
    assert str(made)


@pytest.mark.parametrize("cls, args", CLASSES[:-1], ids=[c.__name__ for c, _ in CLASSES[:-1]])
def test_copies_are_refused_not_left_empty(cls, args):
    with pytest.raises(TypeError):
        copy.copy(cls(*args()))


class Text(str):
    """A str of its own class."""


@pytest.mark.parametrize("cls, args", CLASSES[:-1], ids=[c.__name__ for c, _ in CLASSES[:-1]])
def test_a_str_subclass_is_taken_as_the_str_it_is(cls, args):
    texts = [Text(a) if isinstance(a, str) else a for a in args()]
    assert outcome(lambda: cls(*texts)) == outcome(lambda: cls(*args()))


def test_subclasses_are_built_by_their_base():
    class Pinned(config.Requirement):
        def __init__(self, text):
            super().__init__(text)
            self.pinned = "==" in text

    class Release(config.Version):
        pass

    pinned = Pinned("foo==1")
    assert (str(pinned), pinned.pinned, pinned == config.Requirement("foo==1")) == ("foo==1", True, True)
    assert Release("1.0") == config.Version("1") and repr(Release("1.0")) == "<Version('1.0')>"
