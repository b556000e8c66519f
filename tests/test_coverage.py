import importlib.util
import pathlib

import pytest
from hypothesis import given, settings, strategies as st
from packaging.requirements import Requirement as PackagingRequirement

from tolve.config import (
    InvalidRequirement,
    InvalidSpecifier,
    Marker,
    SpecifierSet,
    _generate_marker_environments,
    _get_min_version,
    _marker_covers,
    _specifier_covers,
    requirements_not_satisfied_by,
)


def reference():
    """The packaging-based version of the same algorithm, from the benchmark."""
    path = pathlib.Path(__file__).resolve().parents[1] / "bench" / "coverage.py"
    spec = importlib.util.spec_from_file_location("coverage_reference", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def normal(texts):
    """Text forms compared as packaging writes them."""
    return [str(PackagingRequirement(text)) for text in texts]


def uncovered(expected, actual, requires_python=">=3.11"):
    return normal(requirements_not_satisfied_by(expected, actual, requires_python))


@pytest.mark.parametrize(
    "expected, actual, result",
    [
        ([], ["pytest"], []),
        (["b>=2", "a", "b>=3"], [], ["b>=2", "b>=3", "a"]),
        (["pytest"], ["pytest>=7"], []),
        (["pytest>=7"], ["pytest"], ["pytest>=7"]),
        (["pytest>=7"], ["pytest>=8"], []),
        (["pytest>=8"], ["pytest>=7.4"], ["pytest>=8"]),
        (["foo>=2"], ["foo>=1,>=3"], ["foo>=2"]),
        (["setuptools==69.0"], ["setuptools>=70"], []),
        (["setuptools==69.0"], ["setuptools==69.0"], []),
        (["setuptools==69.0"], ["setuptools>=68"], ["setuptools==69.0"]),
        (["setuptools==69.0"], ["setuptools==69.0.0"], ["setuptools==69.0"]),
        (["setuptools==69.0"], ["setuptools"], ["setuptools==69.0"]),
        (["foo>=1"], ["foo==1.5"], []),
        (["foo<2"], ["foo>=5"], []),
        (["Foo_Bar>=1"], ["foo.bar>=1"], []),
        (["foo[a,b]"], ["foo[a]"], ["foo[a,b]"]),
        (["foo[a]"], ["foo[a,b]"], []),
        (["foo"], ["foo[a]"], []),
        (["foo[a]>=2"], ["foo>=3", "foo[a]>=2"], []),
        (["foo; sys_platform == 'linux'"], ["foo"], []),
        (["foo"], ["foo; sys_platform == 'linux'"], ["foo"]),
        (["foo", "bar>=1", "foo>=2"], ["bar"], ["foo", "foo>=2", "bar>=1"]),
        (["foo", "foo"], ["bar"], ["foo", "foo"]),
    ],
)
def test_coverage_cases(expected, actual, result):
    assert uncovered(expected, actual) == normal(result)


def test_text_form_keeps_the_name_as_written():
    assert requirements_not_satisfied_by(["Foo_Bar>=2"], ["foo-bar>=1"], ">=3.11") == ["Foo_Bar>=2"]


@pytest.mark.parametrize("requires_python, covered", [(">=3.11", True), (">=3.12", False)])
def test_markers_are_tested_at_the_lowest_python(requires_python, covered):
    result = uncovered(
        ["foo; python_version >= '3.12'"], ["foo; python_version >= '3.13'"], requires_python
    )
    assert (result == []) is covered


def test_environments():
    assert _generate_marker_environments(">=3.11.4,<4") == [
        {"python_version": "3.11.4", "python_full_version": "3.11.4.0", "sys_platform": "linux",
         "platform_system": "Linux"},
        {"python_version": "3.11.4", "python_full_version": "3.11.4.0", "sys_platform": "darwin",
         "platform_system": "Darwin"},
        {"python_version": "3.11.4", "python_full_version": "3.11.4.0", "sys_platform": "win32",
         "platform_system": "Win32"},
    ]
    assert [list(env) for env in _generate_marker_environments("")] == [
        ["python_version", "python_full_version", "sys_platform", "platform_system"]
    ] * 3


@pytest.mark.parametrize(
    "requires_python, version", [("==3.11", "==3.11"), ("", ""), ("<4,>=3.9,>=3.10", "3.9")]
)
def test_environment_version_without_or_with_several_lower_bounds(requires_python, version):
    environment = _generate_marker_environments(requires_python)[0]
    assert environment["python_version"] == version
    assert environment["python_full_version"] == version + ".0"


def test_invalid_requires_python_fails_only_where_environments_are_needed():
    linux = Marker("sys_platform == 'linux'")
    assert _marker_covers(linux, linux, "not a specifier")
    assert _marker_covers(linux, None, "not a specifier")
    assert _marker_covers(None, None, "not a specifier")
    assert uncovered(["foo; sys_platform == 'linux'"], ["foo"], "not a specifier") == []
    with pytest.raises(ValueError):
        _marker_covers(None, linux, "not a specifier")
    with pytest.raises(ValueError):
        _generate_marker_environments("3.11")


@pytest.mark.parametrize(
    "exp, act, covers",
    [
        (None, "sys_platform == 'linux'", False),
        ("sys_platform == 'linux'", "sys_platform == 'linux' or sys_platform == 'darwin'", True),
        ("sys_platform == 'win32'", "platform_system == 'Win32'", True),
        ("platform_system == 'Windows'", "sys_platform == 'linux'", True),
        # A marker that names a variable the environments leave unset cannot
        # be evaluated, and decides nothing.
        (None, "implementation_name == 'nothing'", True),
    ],
)
def test_marker_covers(exp, act, covers):
    exp = None if exp is None else Marker(exp)
    assert _marker_covers(exp, Marker(act), ">=3.11") is covers


def test_markers_under_a_requires_python_without_lower_bound():
    # The environments then hold "==3.11", which is no version: compared as a text.
    assert _marker_covers(None, Marker("python_version != '3.13'"), "==3.11") is True
    assert _marker_covers(None, Marker("python_version == '3.11'"), "==3.11") is False


@pytest.mark.parametrize(
    "spec, minimum",
    [(">=3.9,<4", "3.9"), (">=3.10,==3.9", "3.9"), ("<4", None), ("~=3.10", None), (">3.9", None),
     (">=3.09", "3.9"), ("", None), (">=3.8,>=3.8.0", "3.8"), (">=3.8.0,>=3.8", "3.8.0")],
)
def test_get_min_version(spec, minimum):
    assert _get_min_version(SpecifierSet(spec)) == minimum


@pytest.mark.parametrize("spec", [">=3.11,!=3.12.*", "==3.12.*", "===foo"])
def test_get_min_version_parses_every_clause(spec):
    with pytest.raises(ValueError):
        _get_min_version(SpecifierSet(spec))


@pytest.mark.parametrize(
    "exp, act, covers",
    [
        ("", "", True),
        ("", "<1", True),
        (">=1", "", False),
        ("==1.0", "==1.0.0", False),
        ("==1.0,==2.0", ">=1.5,==1.0", True),
        ("==1.0", ">=1.0.0", True),
        (">=2,<3", ">=2.0,<2.1", True),
        ("!=1,>1", ">=0", True),
        ("==1.*", "==1.*", True),
    ],
)
def test_specifier_covers(exp, act, covers):
    assert _specifier_covers(SpecifierSet(exp), SpecifierSet(act)) is covers


@pytest.mark.parametrize(
    "exp, act", [("==1.*", ">=1"), ("<2", ">=1,!=1.5.*"), (">=1", ">=2,==1.*")]
)
def test_specifier_covers_fails_on_wildcards_it_parses(exp, act):
    with pytest.raises(ValueError):
        _specifier_covers(SpecifierSet(exp), SpecifierSet(act))


@pytest.mark.parametrize("expected, actual", [(["foo>="], ["foo"]), (["foo"], ["bar", "!!"])])
def test_invalid_requirement_fails_before_any_comparison(expected, actual):
    with pytest.raises(ValueError):
        requirements_not_satisfied_by(expected, actual, ">=3.11")


# Generated lists compared with the packaging-based version of the algorithm.
# Sets hold at most one "==" clause, and requires-python one ">=" clause, as
# packaging's specifier sets go through their clauses in no fixed order.
names = st.sampled_from(["foo", "Foo_Bar", "foo-bar", "foo.bar", "bar", "baz"])
extras = st.sampled_from(["", "[a]", "[b]", "[a,b]"])
clause = st.tuples(
    st.sampled_from([">=", "<", "!=", "~=", ">", "<="]),
    st.sampled_from(["1", "1.0", "1.0.0", "2", "2.5", "3.1"]),
).map("".join)
specifiers = st.tuples(
    st.lists(clause, max_size=2), st.sampled_from(["", "==1.0", "==2", "==2.5.0"])
).map(lambda parts: ",".join([*parts[0], parts[1]] if parts[1] else parts[0]))
markers = st.sampled_from(
    ["", "", "sys_platform == 'linux'", "sys_platform != 'win32'", "python_version >= '3.12'",
     "python_version < '3.13' and platform_system == 'Darwin'", "python_full_version >= '3.11.0'",
     "extra == 'test'"]
)
requirements = st.tuples(names, extras, specifiers, markers).map(
    lambda p: f"{p[0]}{p[1]}{p[2]}" + (f"; {p[3]}" if p[3] else "")
)


@settings(max_examples=400, deadline=None)
@given(
    st.lists(requirements, max_size=6),
    st.lists(requirements, max_size=6),
    st.sampled_from([">=3.11", ">=3.12", ">=3.9,<4", ">=3.13.1"]),
)
def test_agrees_with_the_packaging_version(expected, actual, requires_python):
    try:
        ref = REFERENCE.requirements_not_satisfied_by(expected, actual, requires_python)
    except ValueError:  # such as "~=" with a one-part version
        with pytest.raises(ValueError):
            requirements_not_satisfied_by(expected, actual, requires_python)
        return
    assert uncovered(expected, actual, requires_python) == normal(ref)


REFERENCE = reference()


# Texts holding a lone surrogate are read as the classes read them: given back
# where valid, rejected as the standard's own error where not.
@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: requirements_not_satisfied_by(["a @ http://h/\udcff"], [], ""),
         ["a @ http://h/\udcff"]),
        (lambda: requirements_not_satisfied_by(["\udc80"], [], ""), InvalidRequirement),
        (lambda: requirements_not_satisfied_by(["a"], ["\udc80"], ""), InvalidRequirement),
        (lambda: requirements_not_satisfied_by(["a"], ["a; os_name == 'x'"], "\udc80"),
         InvalidSpecifier),
        (lambda: _marker_covers(None, Marker("os_name == 'x'"), ">=\udc80"), InvalidSpecifier),
        (lambda: _generate_marker_environments("\udc80"), InvalidSpecifier),
    ],
    ids=["valid requirement", "expected", "actual", "requires-python", "marker covers",
         "environments"],
)
def test_texts_holding_a_lone_surrogate(call, expected):
    if isinstance(expected, type):
        with pytest.raises(expected):
            call()
    else:
        assert call() == expected
