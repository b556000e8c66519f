"""Every bound class is built whole when it is made: object.__new__ paths
(cls.__new__, copy) never yield an object without its C++ value. The classes
of tolve.config take what packaging's take and subclass as Python classes do."""

import copy
import io

import packaging.markers
import packaging.requirements
import packaging.specifiers
import packaging.version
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


# The classes of the packaging standards beside packaging's own, each with a
# valid text and the name of its text parameter.
STANDARDS = [
    (config.Version, packaging.version.Version, "1.0rc1", "version"),
    (config.Specifier, packaging.specifiers.Specifier, ">=1.0", "spec"),
    (config.SpecifierSet, packaging.specifiers.SpecifierSet, ">=1,<2", "specifiers"),
    (config.Marker, packaging.markers.Marker, 'os_name == "a"', "marker"),
    (config.Requirement, packaging.requirements.Requirement, "foo[a]>=1; os_name == 'a'",
     "requirement_string"),
]
STANDARD_IDS = [ours.__name__ for ours, *_ in STANDARDS]


def made(make):
    """What a construction gives, to compare with packaging's: the object's
    text and the text of its parts, or the error's type name (messages
    differ where the value is of the wrong type)."""
    try:
        value = make()
    except Exception as e:
        return type(e).__name__
    parts = [getattr(value, name, None) for name in ("version", "url", "marker", "specifier")]
    return str(value), repr(value), hash(value) == hash(value), [str(p) for p in parts]


@pytest.mark.parametrize(
    "argument",
    # Text that no bytes stand for, texts that only surrogate escapes stand
    # for, and values of the wrong type.
    ["\udc80", "\ud800", "a\udcff", "===a\udcff", ">=1,===\udcff,<2", 'os_name == "\udcff"',
     "a ; os_name == '\udc80'", "a @ http://h/\udcff", None, 1, b"1.0"],
)
@pytest.mark.parametrize("ours, theirs, text, name", STANDARDS, ids=STANDARD_IDS)
def test_any_argument_is_rejected_or_given_back_as_packaging_does(ours, theirs, text, name, argument):
    assert made(lambda: ours(argument)) == made(lambda: theirs(argument))


@pytest.mark.parametrize("ours, theirs, text, name", STANDARDS, ids=STANDARD_IDS)
def test_arguments_by_name_as_packaging_names_them(ours, theirs, text, name):
    assert made(lambda: ours(**{name: text})) == made(lambda: theirs(**{name: text}))
    assert made(lambda: ours()) == made(lambda: theirs())
    policy = {name: text, "prereleases": False}
    assert made(lambda: ours(**policy)) == made(lambda: theirs(**policy))


def test_version_of_any_other_type_is_an_invalid_version():
    with pytest.raises(config.InvalidVersion, match=r"^Invalid version: b'1\.0'$"):
        config.Version(b"1.0")


def subclasses(base):
    """Subclasses as Python code writes them: none, an __init__ with an extra
    argument, a __new__ and an __init__ with one more below it, and a third
    level that only passes its arguments on."""

    class Plain(base):
        pass

    class Sourced(base):
        def __init__(self, text, source):
            super().__init__(text)
            self.source = source

    class Extra(Sourced):
        def __new__(cls, text, source, extra):
            return super().__new__(cls, text, source)

        def __init__(self, text, source, extra):
            super().__init__(text, source)
            self.extra = extra

    class Third(Extra):
        def __init__(self, *args):
            super().__init__(*args)

    return [(Plain, ()), (Sourced, ("file",)), (Extra, ("file", "x")), (Third, ("file", "x"))]


@pytest.mark.parametrize("ours, theirs, text, name", STANDARDS, ids=STANDARD_IDS)
def test_subclasses_take_any_arguments_at_any_depth(ours, theirs, text, name):
    for sub, extra in subclasses(ours):
        value = sub(text, *extra)
        assert (type(value), value, str(value)) == (sub, ours(text), str(ours(text)))
        assert repr(value) == repr(ours(text)).replace(ours.__name__, sub.__name__, 1)
        assert value.__dict__ == dict(zip(["source", "extra"], extra))
        with pytest.raises(TypeError):
            copy.copy(value)


@pytest.mark.parametrize("ours, theirs, text, name", STANDARDS, ids=STANDARD_IDS)
def test_subclass_objects_are_whole_before_their_init(ours, theirs, text, name):
    class Lazy(ours):
        def __init__(self, text, source):
            self.source = source

    for value in (Lazy(text, "file"), Lazy.__new__(Lazy, text, "file")):
        assert str(value) == str(value) and hash(value) == hash(value) and value != ours(text)
        ours.__init__(value, text)
        assert value == ours(text)
        with pytest.raises(ValueError):
            ours.__init__(value, "\ud800 ,;")
        assert value == ours(text)


@pytest.mark.parametrize(
    "equal, other",
    [("p>=1,<2", "p<2,>=1"), ("p>=1.0", "p>=1"), ("P_q>=1", "p-q>=1"), ("p[A]", "p[a]"),
     ("p; os_name=='a'", 'p;os_name=="a"'), ("p @ http://h/p", "p@ http://h/p")],
)
def test_equal_requirements_hash_alike(equal, other):
    pair = config.Requirement(equal), config.Requirement(other)
    assert pair[0] == pair[1] and hash(pair[0]) == hash(pair[1])


def test_requirements_hash_their_specifiers():
    texts = ["p", "p>20.1", "p>=20.1", "p<20.1", "p==20.1", "p>=20.1,<21", "p @ http://h/p"]
    assert len({hash(config.Requirement(text)) for text in texts}) == len(texts)


@pytest.mark.parametrize(
    "marker, environment, expected",
    [('os_name == "a"', {"os_name": "\udcff"}, False),
     ('os_name == "a"', {"os_name": "a", "\udcff": "a"}, True),
     ('os_name == "a"', {"os_name": "a", "\udcff": "\udcff"}, True),
     ('os_name ~= "1.0"', {"os_name": "\udcff"}, "UndefinedComparison"),
     ('"a" in extras', {"extras": "\udcff"}, "UndefinedComparison")],
)
def test_marker_environment_takes_os_texts(marker, environment, expected):
    for cls in (config.Marker, packaging.markers.Marker):
        try:
            result = cls(marker).evaluate(environment)
        except Exception as e:
            result = type(e).__name__
        assert result == expected, cls


def test_marker_environment_refuses_text_no_bytes_stand_for():
    with pytest.raises(UnicodeEncodeError):
        config.Marker('os_name == "a"').evaluate({"os_name": "\ud800"})


def test_project_config_subclasses_take_any_arguments(tmp_path):
    (tmp_path / "pyproject.toml").write_bytes(PROJECT)

    class Named(config.ProjectConfig):
        def __init__(self, file, label):
            super().__init__(file)
            self.label = label

    named = Named(tmp_path / "pyproject.toml", "mine")
    assert (named.name, named.label, Named.__new__(Named, None, "x")._data) == ("x", "mine", {})
