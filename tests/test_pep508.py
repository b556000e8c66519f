"""Requirements, markers and names of tolve.config against the packaging library.

Markers are evaluated against complete environments: packaging fills in the
variables of the running interpreter, tolve.config uses exactly what it is given.
"""

import ast
import os
import subprocess
import sys

import packaging.markers
import packaging.requirements
import packaging.utils
import pytest
from hypothesis import HealthCheck, example, given, settings
from hypothesis import strategies as st

from tolve import config

ENVIRONMENT = {
    "implementation_name": "cpython",
    "implementation_version": "3.11.7",
    "os_name": "posix",
    "platform_machine": "x86_64",
    "platform_release": "6.1.0",
    "platform_system": "Linux",
    "platform_version": "#1 SMP",
    "python_full_version": "3.11.7",
    "platform_python_implementation": "CPython",
    "python_version": "3.11",
    "sys_platform": "linux",
    "extra": "",
    "extras": "",
    "dependency_groups": "",
}


def environment(**values):
    return {**ENVIRONMENT, **values}


def outcome(parse, text):
    """The parsed object, or the error as ("invalid", message)."""
    try:
        return parse(text)
    except ValueError as e:
        return ("invalid", str(e))


def same_rejection(ours, theirs):
    """Both reject alike. Where the set rejects a clause, packaging's message
    does not show the text, ours does, after the same first line."""
    if not isinstance(ours, tuple):
        return False
    if theirs[1].startswith("Invalid specifier:"):
        return ours[1].split("\n")[0] == theirs[1]
    return ours == theirs


def requirement_parts(r):
    return (
        r.name,
        set(r.extras),
        str(r.specifier),
        r.url,
        None if r.marker is None else str(r.marker),
        str(r),
    )


def assert_requirement_like_packaging(text):
    ours = outcome(config.Requirement, text)
    theirs = outcome(packaging.requirements.Requirement, text)
    if isinstance(theirs, tuple):
        assert same_rejection(ours, theirs), (ours, theirs)
    else:
        assert not isinstance(ours, tuple), f"{text!r} rejected: {ours[1]}"
        parts = 6 if packaging_writes_it_soundly(text) else 3
        assert requirement_parts(ours)[:parts] == requirement_parts(theirs)[:parts]


def evaluation(marker, env):
    try:
        return marker.evaluate(env)
    except (config.UndefinedComparison, packaging.markers.UndefinedComparison):
        return "undefined comparison"
    except (config.UndefinedEnvironmentName, KeyError):
        return "undefined name"


# -- requirements ---------------------------------------------------------------------------------

VALID_REQUIREMENTS = [
    "requests",
    "  Foo_Bar.baz  ",
    "foo_",
    "foo[Bar, baz ]",
    "foo[]",
    "foo >= 1.0, <2",
    "foo (>=1.0 , <2)",
    "foo>=1,",
    "foo==1.0.*",
    "foo!=1.0+local.7",
    "foo~=1.4.5a4",
    "foo===weird",
    "foo===a, >=1",
    "foo===a,>= 1",
    "foo (===a, >=1)",
    "foo===a,,>=1",
    "foo>=1.0rc1.post2.dev3",
    "foo>= 1.0",
    "foo>=\u00a01.0",
    "foo>=V1.0",
    "foo>=1!2.0",
    "foo ; python_version >= '3.8'",
    "foo[a]>=1; os_name == 'nt' and extra == 'Test_X'",
    "foo @ https://example.com/a.whl",
    "foo @ file:///x ; sys_platform == 'linux'",
    "foo@git+https://g/x.git@v1",
    "foo @ u;x",
    "name[quux, strange];python_version<'2.7' and platform_version=='2'",
    "pip @ https://github.com/pypa/pip/archive/1.3.1.zip#sha1=da9234ee9982d4bbb3c72346a6de940a148ea686",
]

INVALID_REQUIREMENTS = [
    "",
    "   ",
    "-foo",
    "foo-",
    "foo\u00e9",
    "foo[a b]",
    "foo[a,]",
    "foo[a",
    "foo>=1.0+abc",
    "foo>=1.0+ABC",
    "foo>=1.*",
    "foo (>=1",
    "foo >=1 <2",
    "foo ~= 1",
    "foo<0!",
    "foo==1 bar",
    "foo @",
    "foo @ u x",
    "foo;",
    "foo; os_name",
    "foo; os_name not 'a'",
    "foo; os_name notin 'a'",
    "foo; (os_name == 'a'",
    "foo\n",
    "foo>=1\n",
    "foo\n\n",
    "foo\r\n",
    "foo===",
    "foo==1.0a1.*",
    "foo<0!",
    "foo @ u\n",
    "foo @ u\r",
    "foo @ https://example.com/na\nme.whl",
    "foo @ https://example.com/na\rme.whl",
    "foo @ u\u00a0x",
    "foo===a, >=1 bar",
    "foo; " + "(" * 201 + "os_name == 'a'" + ")" * 201,
]


@pytest.mark.parametrize("text", VALID_REQUIREMENTS + INVALID_REQUIREMENTS)
def test_requirement_matches_packaging(text):
    assert_requirement_like_packaging(text)


@pytest.mark.parametrize("text", INVALID_REQUIREMENTS)
def test_invalid_requirement_raises_its_own_value_error(text):
    with pytest.raises(config.InvalidRequirement) as caught:
        config.Requirement(text)
    assert isinstance(caught.value, ValueError)
    assert text in str(caught.value)


@pytest.mark.parametrize("text", ["\udcff", "a b\udcff", "a[\udcff]", "a>=1,\ud800"])
def test_invalid_requirement_quotes_a_lone_surrogate_as_itself(text):
    with pytest.raises(config.InvalidRequirement) as ours:
        config.Requirement(text)
    with pytest.raises(packaging.requirements.InvalidRequirement) as theirs:
        packaging.requirements.Requirement(text)
    assert str(ours.value).split("\n")[:2] == str(theirs.value).split("\n")[:2]


def test_requirement_fields_have_python_types():
    r = config.Requirement("Foo[b,a]>=1 ; os_name == 'posix'")
    assert r.extras == {"a", "b"}
    assert isinstance(r.specifier, config.SpecifierSet)
    assert [(s.operator, s.version) for s in r.specifier] == [(">=", "1")]
    assert isinstance(r.marker, config.Marker)
    assert r.url is None
    assert config.Requirement("foo").marker is None
    assert repr(r) == "<Requirement('Foo[a,b]>=1; os_name == \"posix\"')>"


@pytest.mark.parametrize(
    ("a", "b", "equal"),
    [
        ("Foo_Bar>=1.0", "foo.bar>=1", True),
        ("foo>=1,<2", "foo<2,>=1", True),
        ("foo[a]", "foo", False),
        ("foo; os_name == 'a'", "foo;os_name=='a'", True),
        ("foo; os_name == 'a'", "foo", False),
        ("foo @ u", "foo @ v", False),
        ("urllib3[secure]", "urllib3[SECURE]", True),
        ("foo[A_b,c]>=1.0", "foo[c,a.b]>=1", True),
        ("foo[a]", "foo[b]", False),
    ],
)
def test_requirement_equality_matches_packaging(a, b, equal):
    ours_a, ours_b = config.Requirement(a), config.Requirement(b)
    assert (ours_a == ours_b) is equal
    assert (packaging.requirements.Requirement(a) == packaging.requirements.Requirement(b)) is equal
    if equal:
        assert hash(ours_a) == hash(ours_b)


def test_clause_that_only_the_set_rejects_names_the_requirement():
    # "===" takes the comma into its version and the set then rejects "2";
    # packaging's message stops at the clause, ours goes on to show the text.
    with pytest.raises(packaging.requirements.InvalidRequirement) as theirs:
        packaging.requirements.Requirement("foo===1,2")
    with pytest.raises(config.InvalidRequirement) as ours:
        config.Requirement("foo===1,2")
    assert str(ours.value).split("\n")[0] == str(theirs.value) == "Invalid specifier: '2'"
    assert "foo===1,2" in str(ours.value)


# -- names ----------------------------------------------------------------------------------------


class Name(str):
    """A str of its own class; the canonical form is a plain str all the same."""


@pytest.mark.parametrize(
    "name",
    ["Django", "oslo.concurrency", "Foo__Bar", "a-_.b", "-A-", "", "\u0130x", "\u03a3A\u03a3",
     "foo--bar", "a---b-", Name("Foo"), Name("foo"), Name("F\u00f6\u00f6"),
     # A lone surrogate has no case, and is no cased letter before a final sigma.
     "\udc80", "A\udc80_B\u00c9", "A\u03a3\udc80", "\udc80\u03a3"],
)
def test_canonicalize_name_matches_packaging(name):
    ours = config.canonicalize_name(name)
    assert ours == packaging.utils.canonicalize_name(name)
    assert type(ours) is str


@given(st.text(alphabet=st.sampled_from("aZ09-_.. \u00c9\u00df\u0130\u03a3\u0391\u0416")))
def test_canonicalize_name_matches_packaging_on_generated_names(name):
    assert config.canonicalize_name(name) == packaging.utils.canonicalize_name(name)


# -- markers --------------------------------------------------------------------------------------

MARKERS = [
    "python_version>='3.8'",
    "os.name=='nt'",
    "python_implementation == 'CPython'",
    "platform.python_implementation=='CPython'",
    "'3.8' < python_version",
    "os_name=='posix'and sys_platform=='linux'",
    "(os_name == 'a' or os_name == 'posix') and sys_platform != 'c'",
    "((os_name == 'posix'))",
    "os_name == 'a' and (sys_platform == 'linux' and platform_system == 'Linux')",
    "os_name == 'a' or sys_platform == 'linux' and python_version < '3'",
    "extra == 'Foo.Bar'",
    "'Foo.Bar' == extra",
    "os_name not  in 'posix nt'",
    "'linu' in sys_platform",
    "os_name in \"a'b\"",
    "extras == 'x'",
    "'a' in dependency_groups",
    "os_name=='\\x41\\t'",
    "  os_name == 'a'  ",
    "implementation_name === 'cpython'",
    "python_version ~= '3.8'",
    "python_version ~= '3'",
    "python_version == '3.*'",
    "python_version === '3.11'",
    "python_full_version < '3.11.8' and python_full_version >= '3.11.0rc1'",
    "platform_release >= '6'",
    "implementation_version > '3.11.7'",
    "sys_platform ~= 'linux'",
    "sys_platform === 'linux'",
    "platform_machine < 'z'",
    "platform_machine <= 'x86_64'",
    "os_name == sys_platform",
    "extra == os_name",
    "python_version == extra",
    "'X_y' in extras",
    "'A.b' not in dependency_groups",
    "((os_name == 'a' or os_name == 'b')) and os_name == 'c'",
    "(extra == 'Foo.Bar')",
    "os_name == 'x' or (extra == 'Foo.Bar')",
    "os_name == '\"'",
]

ENVIRONMENTS = [
    ENVIRONMENT,
    environment(python_version="3.8", python_full_version="3.8.0", sys_platform="win32"),
    environment(python_full_version="3.11.0+", os_name="nt"),
    environment(extra="foo_bar", extras="X,Foo-Bar", dependency_groups="A_b"),
    environment(platform_release="6.1.0-13", implementation_version="3.12.0b1"),
    environment(extra="os_name"),
]


@pytest.mark.parametrize("text", MARKERS)
def test_marker_text_form_and_results_match_packaging(text):
    ours, theirs = config.Marker(text), packaging.markers.Marker(text)
    assert str(ours) == str(theirs)
    assert repr(ours) == repr(theirs)
    assert [evaluation(ours, env) for env in ENVIRONMENTS] == [
        evaluation(theirs, env) for env in ENVIRONMENTS
    ]


INVALID_MARKERS = [
    "",
    "os_name",
    "os_name ==",
    "os_name == 'a' or",
    "os_name == 'a' os_name",
    "(os_name == 'a'",
    "os_name == 'a')",
    "os_namex == 'a'",
    "os_name == 'a",
    "os_name = 'a'",
    "os_name not 'a'",
    "os_name==os_namex",
    "python_version ~ '3'",
    "os_name == 'a' andos_name == 'b'",
    "os_name == 'a'\n",
    "os_name == 'a'\n\n",
    "os_name == 'a\\'",
    "os_name == 'a\nb'",
    "os_name == '\\xZZ'",
    "(" * 201 + "os_name == 'a'" + ")" * 201,
]


@pytest.mark.parametrize("text", INVALID_MARKERS)
def test_invalid_marker_matches_packaging(text):
    with pytest.raises(packaging.markers.InvalidMarker) as theirs:
        packaging.markers.Marker(text)
    with pytest.raises(config.InvalidMarker) as ours:
        config.Marker(text)
    assert isinstance(ours.value, ValueError)
    assert str(ours.value) == str(theirs.value)


def nested(depth):
    return "(" * depth + "os_name == 'a'" + ")" * depth


def test_deep_nesting_is_an_invalid_marker_not_a_crash():
    assert str(config.Marker(nested(200))) == 'os_name == "a"'
    assert config.Requirement("foo; " + nested(200)).marker.evaluate({"os_name": "a"}) is True
    limit = "Marker expression is nested more than 200 levels deep"
    with pytest.raises(config.InvalidMarker, match=limit):
        config.Marker(nested(12000))
    with pytest.raises(config.InvalidRequirement, match=limit):
        config.Requirement("foo; " + nested(12000))


@pytest.mark.parametrize("text", ["os_name == '\\N{DIGIT ONE}'", "os_name == '\\ud800'"])
def test_string_literals_without_a_utf8_value_are_invalid_markers(text):
    # packaging accepts a named escape (we carry no table of names) and a lone
    # surrogate (which no UTF-8 text holds).
    packaging.markers.Marker(text)
    with pytest.raises(config.InvalidMarker, match="Invalid quoted string"):
        config.Marker(text)


@pytest.mark.filterwarnings("ignore:invalid escape sequence")
@pytest.mark.parametrize(
    "literal", ["'\\\\'", "'\\x41\\101\\u00e9\\U0001F600'", "'\\q\\8'", "'a\\\nb'", '"\\x22\\x27"', "'\\x00'"]
)
def test_string_literals_read_as_python_reads_them(literal):
    expected = ast.literal_eval(literal)
    marker = config.Marker(f"os_name == {literal}")
    assert marker.evaluate(environment(os_name=expected)) is True
    assert config.Marker(str(marker)) == marker


def test_markers_compare_and_hash_by_text_form():
    a, b = config.Marker("os_name=='a'"), config.Marker('os_name == "a"')
    assert a == b and hash(a) == hash(b)
    assert a != config.Marker("'a' == os_name")
    assert a != "os_name == \"a\""
    assert len({a, b}) == 1


def test_evaluation_uses_exactly_the_given_variables():
    marker = config.Marker("sys_platform == 'linux' and extra == ''")
    assert marker.evaluate({"sys_platform": "linux"}) is True
    with pytest.raises(config.UndefinedEnvironmentName) as missing:
        config.Marker("os_name == 'posix'").evaluate({"sys_platform": "linux"})
    assert missing.value.args == ("os_name",)
    assert config.Marker("extra == ''").evaluate({"extra": None}) is True
    with pytest.raises(TypeError, match="python_version"):
        marker.evaluate({"python_version": 3.11})
    assert issubclass(config.UndefinedEnvironmentName, KeyError)
    assert issubclass(config.UndefinedComparison, ValueError)


@pytest.mark.parametrize(
    ("text", "env", "result"),
    [
        # The environments the configuration check builds, "==3.11" included.
        ("python_version >= '3.12'", {"python_version": "3.11"}, False),
        ("python_version >= '3.12'", {"python_version": "==3.11"}, False),
        ("python_version == '==3.11'", {"python_version": "==3.11"}, False),
        ("python_version === '==3.11'", {"python_version": "==3.11"}, True),
        ("python_full_version >= '3.11'", {"python_full_version": "3.11.0"}, True),
        ("platform_system == 'Win32'", {"platform_system": "Win32"}, True),
    ],
)
def test_evaluation_in_sparse_environments(text, env, result):
    assert config.Marker(text).evaluate(env) is result
    assert packaging.markers.Marker(text).evaluate(environment(**env)) is result


# -- where packaging is wrong ---------------------------------------------------------------------


def test_text_form_of_a_backslash_reads_back():
    text = "os_name == '\\\\'"
    assert str(packaging.markers.Marker(text)) == 'os_name == "\\"'
    marker = config.Marker(text)
    assert str(marker) == 'os_name == "\\\\"'
    assert config.Marker(str(marker)) == marker


def test_text_form_of_a_value_holding_both_quotes():
    # packaging cannot write this value at all.
    text = "os_name == '\\x27\"'"
    with pytest.raises(ValueError):
        str(packaging.markers.Marker(text))
    marker = config.Marker(text)
    assert config.Marker(str(marker)) == marker
    assert marker.evaluate(environment(os_name="'\"")) is True


@pytest.mark.parametrize(
    ("text", "env", "result"),
    [
        # The configuration check's environments hold e.g. "==3.11".
        ("python_version != '3.12'", {"python_version": "==3.11"}, True),
        ("python_version == '3.11'", {"python_version": "==3.11"}, False),
        ("python_version ~= '3.11'", {"python_version": "==3.11"}, "undefined comparison"),
        # A Debian kernel's release.
        ("platform_release != '6.1'", {"platform_release": "6.1.0-13-amd64"}, True),
        ("platform_release >= '6.1'", {"platform_release": "6.1.0-13-amd64"}, False),
    ],
)
def test_version_variable_holding_no_version_compares_as_text(text, env, result):
    # packaging takes every version clause to miss such a value, so "!=" is false.
    assert evaluation(config.Marker(text), env) == result
    assert packaging.markers.Marker(text).evaluate(environment(**env)) is False


# -- generated cases ------------------------------------------------------------------------------

blanks = st.sampled_from(["", "", " ", "  ", "\t"])
names = st.from_regex(r"[A-Za-z0-9]([A-Za-z0-9._-]{0,6}[A-Za-z0-9])?", fullmatch=True)
canonical_names = st.from_regex(r"[a-z0-9]{1,4}(-[a-z0-9]{1,3}){0,2}", fullmatch=True)
versions = st.from_regex(
    r"v?([0-9]!)?[0-9]{1,2}(\.[0-9]{1,2}){0,3}((a|b|rc|alpha|c)[0-9]?)?(\.post[0-9])?(\.dev[0-9]?)?",
    fullmatch=True,
)
clauses = st.one_of(
    st.tuples(st.sampled_from(["<", "<=", ">", ">=", "==", "!="]), blanks, versions).map("".join),
    st.from_regex(r"~=[0-9]{1,2}(\.[0-9]{1,2}){1,3}(rc1)?", fullmatch=True),
    st.from_regex(r"===[a-z0-9.]{0,5}", fullmatch=True),
    st.from_regex(r"(==|!=)[0-9](\.[0-9]){0,2}(\.\*|\+[a-z0-9]{1,3}(\.[a-z0-9]{1,3})?)", fullmatch=True),
)


VARIABLES = [
    "python_version",
    "python_full_version",
    "os_name",
    "os.name",
    "sys_platform",
    "sys.platform",
    "platform_release",
    "platform_system",
    "platform_version",
    "platform.version",
    "platform_machine",
    "platform.machine",
    "platform_python_implementation",
    "platform.python_implementation",
    "python_implementation",
    "implementation_name",
    "implementation_version",
    "extras",
    "dependency_groups",
]
OPERATORS = ["<", "<=", "==", "!=", ">=", ">", "~=", "===", "in", "not in"]
VALUES = ["3.11", "3.8", "3", "3.11.7", "3.11.0+local", "==3.11", "linux", "win32", "Linux",
          "posix", "x86_64", "cpython", "CPython", "3.*", "6.1", "1.0a1", "", "lin", "a b", "X_y"]


@st.composite
def comparisons(draw, operators=OPERATORS):
    if draw(st.integers(0, 5)) == 0:
        variable, value = "extra", draw(canonical_names)
    else:
        variable, value = draw(st.sampled_from(VARIABLES)), draw(st.sampled_from(VALUES))
    quote = draw(st.sampled_from(["'", '"']))
    literal = quote + value + quote
    op = draw(st.sampled_from(operators))
    if op[0].isalpha():
        op = " " + op + " "
    sides = [variable, literal] if draw(st.booleans()) else [literal, variable]
    return draw(blanks) + sides[0] + draw(blanks) + op + draw(blanks) + sides[1] + draw(blanks)


def marker_expressions(depth=2):
    atom = comparisons()
    if depth > 0:
        group = marker_expressions(depth - 1).filter(lambda e: not e.strip().startswith("(("))
        atom = st.one_of(atom, atom, group.map(lambda e: "(" + e + ")"))
    joined = st.lists(st.tuples(atom, st.sampled_from([" and ", " or ", "  and\t", "\tor "])), min_size=1, max_size=3)
    return joined.map(lambda parts: "".join(a + j for a, j in parts[:-1]) + parts[-1][0])


def packaging_writes_it_soundly(text):
    """Whether none of the cases where packaging's text form goes wrong can arise."""
    return "\\" not in text and not ("'" in text and '"' in text)


markers = marker_expressions().filter(packaging_writes_it_soundly)


@st.composite
def chains(draw):
    """Three to six comparisons that every environment can evaluate, each joined
    to the next by "and" or "or": how the terms combine decides the result."""
    terms = draw(st.lists(comparisons([op for op in OPERATORS if op not in ("~=", "===")]),
                          min_size=3, max_size=6))
    text = terms[0]
    for term in terms[1:]:
        text += draw(st.sampled_from([" and ", " or "])) + term
    return text


@st.composite
def requirements(draw):
    text = draw(blanks) + draw(names) + draw(blanks)
    if draw(st.booleans()):
        extras = draw(st.lists(names, max_size=3))
        text += "[" + draw(blanks) + ("," + draw(blanks)).join(extras) + draw(blanks) + "]" + draw(blanks)
    if draw(st.integers(0, 4)) == 0:
        text += "@" + draw(blanks) + draw(st.sampled_from(["https://x/y.whl", "file:///a", "git+https://g@v1"]))
        if draw(st.booleans()):
            text += " " + draw(blanks) + ";" + draw(markers)
        return text
    specs = draw(st.lists(clauses, max_size=3))
    spec = ("," + draw(blanks)).join(specs)
    if specs and draw(st.booleans()):
        spec = "(" + draw(blanks) + spec + draw(blanks) + ")"
    text += spec + draw(blanks)
    if draw(st.booleans()):
        text += ";" + draw(markers)
    return text + draw(blanks)


@settings(max_examples=400, suppress_health_check=[HealthCheck.too_slow, HealthCheck.filter_too_much])
@given(requirements())
@example("foo[a]>=1; extra == 'x' or (os_name == 'posix')")
def test_generated_requirements_match_packaging(text):
    assert_requirement_like_packaging(text)


@settings(max_examples=400, suppress_health_check=[HealthCheck.too_slow, HealthCheck.filter_too_much])
@given(markers, st.sampled_from(ENVIRONMENTS))
def test_generated_markers_match_packaging(text, env):
    ours, theirs = config.Marker(text), packaging.markers.Marker(text)
    assert str(ours) == str(theirs)
    assert evaluation(ours, env) == evaluation(theirs, env)


@settings(max_examples=400, suppress_health_check=[HealthCheck.too_slow])
@given(chains())
def test_generated_chains_evaluate_as_packaging_does(text):
    ours, theirs = config.Marker(text), packaging.markers.Marker(text)
    assert [evaluation(ours, env) for env in ENVIRONMENTS] == [
        evaluation(theirs, env) for env in ENVIRONMENTS
    ]


MARKER_TOKENS = ["(", ")", " ", "\t", "os_name", "python_version", "extra", "'3.8'", '"x"', "'",
                 "and", "or", "not", "in", ">=", "<", "==", "!=", "~=", "===", "\n", "\u00e9"]
TOKENS = MARKER_TOKENS + ["foo", "Foo_Bar", "a", "[", "]", ",", "1.0", "1", ".*", "+loc", "+L",
                          "rc1", ".post1", ";", "@", "http://x", "-", ".", "v"]


@settings(max_examples=1500, suppress_health_check=[HealthCheck.too_slow])
@given(st.lists(st.sampled_from(TOKENS), max_size=14).map("".join))
def test_token_soup_requirements_match_packaging(text):
    assert_requirement_like_packaging(text)


@settings(max_examples=1000, suppress_health_check=[HealthCheck.too_slow])
@given(st.lists(st.sampled_from(MARKER_TOKENS), max_size=12).map("".join))
def test_token_soup_markers_match_packaging(text):
    ours = outcome(config.Marker, text)
    theirs = outcome(packaging.markers.Marker, text)
    if isinstance(theirs, tuple):
        assert same_rejection(ours, theirs), (ours, theirs)
    else:
        assert not isinstance(ours, tuple), ours
        if packaging_writes_it_soundly(text):
            assert str(ours) == str(theirs)


# Evaluated where the file system's encoding is ASCII: the environment's texts
# cross as the marker's own do, whatever the locale.
LOCALE_SCRIPT = """
import packaging.markers
from tolve import config

CASES = [('os_name == "\\u00e9"', {"os_name": "\\u00e9"}),
         ('os_name == "a"', {"os_name": "\\ud800\\u00e9", "\\udcff": "a"}),
         ('os_name ~= "1"', {"os_name": "\\udcff\\u00e9"}),
         ('os_name == "a"', {"\\u00e9": "a"})]


def evaluate(cls, marker, environment):
    try:
        return cls(marker).evaluate(environment)
    except Exception as e:
        return type(e).__name__, str(e)


for marker, environment in CASES:
    print(ascii([evaluate(config.Marker, marker, environment),
                 evaluate(packaging.markers.Marker, marker, {"os_name": "x", **environment})]))
"""


def test_marker_environment_is_read_alike_in_any_locale():
    locale = {"LC_ALL": "C", "PYTHONUTF8": "0", "PYTHONCOERCECLOCALE": "0"}
    run = subprocess.run([sys.executable, "-c", LOCALE_SCRIPT], capture_output=True, text=True,
                         env={**os.environ, **locale}, check=True)
    results = [ast.literal_eval(line) for line in run.stdout.splitlines()]
    assert [ours for ours, _ in results[:2]] == [theirs for _, theirs in results[:2]] == [True, False]
    comparison, missing = results[2][0], results[3][0]
    assert comparison[0] == "UndefinedComparison" and "'\\udcff\\xe9'" in ascii(comparison[1])
    assert missing == ("UndefinedEnvironmentName", "'os_name'")
