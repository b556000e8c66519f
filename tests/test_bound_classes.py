"""Every bound class is built whole when it is made: object.__new__ paths
(cls.__new__, copy) never yield an object without its C++ value. The classes
of tolve.config take what packaging's take and subclass as Python classes do."""

import copy
import importlib
import io
import itertools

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


def test_marker_environment_takes_text_no_bytes_stand_for():
    for cls in (config.Marker, packaging.markers.Marker):
        assert cls('os_name == "a"').evaluate({"os_name": "\ud800", "\ud800": "a"}) is False, cls


def test_project_config_subclasses_take_any_arguments(tmp_path):
    (tmp_path / "pyproject.toml").write_bytes(PROJECT)

    class Named(config.ProjectConfig):
        def __init__(self, file, label):
            super().__init__(file)
            self.label = label

    named = Named(tmp_path / "pyproject.toml", "mine")
    assert (named.name, named.label, Named.__new__(Named, None, "x")._data) == ("x", "mine", {})


# -- what an object hands out, and what __init__ does to it ---------------------------------------


def requirement_subclass(base):
    class Sourced(base):
        def __init__(self, text):
            super().__init__(text)

    return Sourced


def parts(requirement):
    """Every object a requirement hands out, and the clauses of its set."""
    specifier = requirement.specifier
    return [requirement.marker, specifier, requirement.extras, *specifier]


def texts(objects):
    return [sorted(o) if isinstance(o, set) else str(o) for o in objects]


# The second text either replaces each part or drops it: a dropped marker's
# memory is freed outright, which the sanitized run sees read.
@pytest.mark.parametrize("second", ['b[y]>=3; os_name == "y"', "b"], ids=["replaced", "dropped"])
@pytest.mark.parametrize("subclass", [False, True], ids=["class", "subclass"])
def test_parts_keep_their_values_when_their_owner_is_initialised_again(subclass, second):
    first = 'a[x]>=1,<2; os_name == "x"'
    results = []
    for base in (config.Requirement, packaging.requirements.Requirement):
        cls = requirement_subclass(base) if subclass else base
        owner = cls(first)
        taken = parts(owner)
        owner.__init__(second)
        # Read after the values they came from were replaced (and, with
        # nothing sharing them, freed).
        results.append((texts(taken), texts(parts(owner))))
    assert results[0] == results[1]
    assert results[0][0] == ['os_name == "x"', "<2,>=1", ["x"], ">=1", "<2"]


def test_parts_outlive_their_owner():
    marker = config.Requirement('a; os_name == "x"').marker
    clause = next(iter(config.Requirement("a>=1").specifier))
    assert (str(marker), str(clause)) == ('os_name == "x"', ">=1")


def test_a_set_s_clauses_keep_their_values_when_it_is_initialised_again():
    for cls in (config.SpecifierSet, packaging.specifiers.SpecifierSet):
        specifiers = cls(">=1,<2")
        clauses = list(specifiers)
        specifiers.__init__(">=3")
        assert sorted(map(str, clauses)) == ["<2", ">=1"] and str(specifiers) == ">=3", cls


def test_parts_are_the_owner_s_own():
    for module in (config, packaging.specifiers):
        specifiers = module.SpecifierSet(">=1")
        clause = next(iter(specifiers))
        clause.prereleases = True
        assert next(iter(specifiers)) is clause and specifiers.prereleases is True, module
    for cls in (config.Requirement, packaging.requirements.Requirement):
        requirement = cls("a>=1; os_name == 'x'")
        requirement.specifier.prereleases = True
        assert requirement.specifier is requirement.specifier, cls
        assert requirement.specifier.prereleases is True, cls


# The second text of each class, which __init__ builds again from.
AGAIN = {"Version": "2.0", "Specifier": "<3", "SpecifierSet": ">=3", "Marker": 'os_name == "b"',
         "Requirement": "bar[b]<3; os_name == 'b'"}


@pytest.mark.parametrize("ours, theirs, text, name", STANDARDS, ids=STANDARD_IDS)
def test_init_builds_the_value_again(ours, theirs, text, name):
    values = []
    for cls in (ours, theirs):
        value = cls(text)
        str(value)  # packaging keeps the text it wrote, which __init__ discards
        value.__init__(AGAIN[ours.__name__])
        values.append(made(lambda: value))
    assert values[0] == values[1] == made(lambda: ours(AGAIN[ours.__name__]))


def test_project_config_init_reads_the_file_again():
    project = config.ProjectConfig(io.BytesIO(PROJECT))
    project.__init__(io.BytesIO(PROJECT.replace(b'"x"', b'"y"')))
    assert project.name == "y"


def new_only(base):
    class NewOnly(base):
        def __new__(cls, *args, **kwargs):
            return super().__new__(cls)

    return NewOnly


@pytest.mark.parametrize("ours, theirs, text, name", STANDARDS, ids=STANDARD_IDS)
def test_a_subclass_with_only_a_new_of_its_own_is_built_by_init(ours, theirs, text, name):
    assert made(lambda: new_only(ours)(text)) == made(lambda: new_only(theirs)(text))
    assert made(lambda: new_only(ours)(**{name: text})) == made(lambda: new_only(theirs)(**{name: text}))


@pytest.mark.parametrize("subclass", [lambda cls: type("Plain", (cls,), {}), new_only, lambda cls: cls])
def test_a_project_stream_is_read_once(subclass):
    assert subclass(config.ProjectConfig)(io.BytesIO(PROJECT)).name == "x"


@pytest.mark.parametrize(
    "ours, blank",
    [(config.Version, "0"), (config.Specifier, ""), (config.SpecifierSet, ""), (config.Marker, ""),
     (config.Requirement, "")],
)
def test_a_subclass_object_shows_its_blank_value_until_its_init_builds_one(ours, blank):
    class Lazy(ours):
        def __init__(self, text, source):
            self.source = source

    assert repr(Lazy("1", "file")) == f"<Lazy({blank!r})>"


def test_a_class_not_made_for_free_subclassing_takes_its_own_arguments_only():
    class Labelled(venv.VirtualEnvironment):
        def __init__(self, path, label):
            super().__init__(path)
            self.label = label

    with pytest.raises(TypeError):
        Labelled(".venv", 1)


# -- layouts: no object moves between bound classes, no class derives from two ---------------------

MODULES = ["tolve", "tolve.build", "tolve.cli", "tolve.config", "tolve.executable", "tolve.lint",
           "tolve.venv", "tolve.wheel"]


def bound_classes():
    found = set()
    for name in MODULES:
        for value in vars(importlib.import_module(name)).values():
            if isinstance(value, type) and value.__module__.startswith("tolve"):
                if not issubclass(value, BaseException):
                    found.add(value)
    return sorted(found, key=lambda cls: cls.__qualname__)


# An object of each bound class; the one import finder is left where it is.
MAKERS = {cls: (lambda cls=cls, args=args: cls(*args())) for cls, args in CLASSES if args}


def test_every_bound_class_is_covered():
    assert set(bound_classes()) == set(MAKERS) | {tolve._ModuleFinder}


def plain_subclass(cls):
    return type("Sub" + cls.__name__, (cls,), {})


@pytest.mark.parametrize(
    "source, target",
    [(source, target) for source, target in itertools.permutations(bound_classes(), 2) if source in MAKERS],
    ids=lambda cls: cls.__name__,
)
def test_no_object_moves_to_another_bound_class(source, target):
    objects = [MAKERS[source](), plain_subclass(source)(*dict(CLASSES)[source]())]
    for obj, cls in itertools.product(objects, [target, plain_subclass(target)]):
        before = type(obj)
        with pytest.raises(TypeError, match="__class__ assignment"):
            obj.__class__ = cls
        assert type(obj) is before


def value_of(obj):
    """What an object of a bound class holds, to compare two of them."""
    for cls, read in [(config.ProjectConfig, lambda o: o._data), (venv.VirtualEnvironment, lambda o: o.path)]:
        if isinstance(obj, cls):
            return read(obj)
    return str(obj)


@pytest.mark.parametrize("cls", list(MAKERS), ids=lambda cls: cls.__name__)
def test_objects_move_between_subclasses_of_one_class_as_python_allows(cls):
    for first, second in [(plain_subclass(cls), plain_subclass(cls)),
                          (type("Slotted", (cls,), {"__slots__": ()}), type("Slotted", (cls,), {"__slots__": ()}))]:
        obj = first(*dict(CLASSES)[cls]())
        obj.__class__ = second
        assert type(obj) is second and value_of(obj) == value_of(MAKERS[cls]())


@pytest.mark.parametrize("first, second", itertools.permutations(bound_classes(), 2),
                         ids=lambda cls: cls.__name__)
def test_no_class_derives_from_two_bound_classes(first, second):
    for bases in [(first, second), (plain_subclass(first), second), (first, plain_subclass(second))]:
        with pytest.raises(TypeError, match="multiple bases have instance lay-out conflict"):
            type("Both", bases, {})


class Mixin:
    def label(self):
        return "mixed"


class SlotMixin:
    __slots__ = ()


@pytest.mark.parametrize("cls", list(MAKERS), ids=lambda cls: cls.__name__)
def test_a_mixin_without_a_layout_stays_allowed(cls):
    for bases in [(Mixin, cls), (cls, Mixin), (SlotMixin, cls)]:
        mixed = type("Mixed", bases, {})(*dict(CLASSES)[cls]())
        assert value_of(mixed) == value_of(MAKERS[cls]())
