"""PEP 440 versions and specifiers of tolve.config, checked against `packaging`.

`packaging` is the reference: tables pin the cases that matter, and generated
cases compare validity, normal forms, ordering, containment and text forms.
Where we differ from it on purpose, the difference has its own test.
"""

import packaging.specifiers as ref_specifiers
import packaging.version as ref_version
import pytest
from hypothesis import HealthCheck, assume, given, settings
from hypothesis import strategies as st

from tolve.config import (
    InvalidSpecifier,
    InvalidVersion,
    Specifier,
    SpecifierSet,
    Version,
)

GENERATED = settings(
    max_examples=400, deadline=None, database=None, suppress_health_check=list(HealthCheck)
)


def outcome(make, text):
    """The parsed object's text form, or the error's type name and message."""
    try:
        return ("ok", str(make(text)))
    except ValueError as error:
        return ("error", str(error))


# --- generated texts -------------------------------------------------------

SPACES = ["", "", "", " ", "\t", "\n ", "\xa0", "\u3000"]
SEPARATORS = ["", "", ".", "-", "_"]


def spelled(word):
    return st.sampled_from([word, word.upper(), word.capitalize()])


def numbers(small):
    if small:
        return st.sampled_from(["0", "1", "2", "00", "01"])
    return st.one_of(
        st.integers(0, 12).map(str),
        st.integers(0, 10**30).map(str),
        st.tuples(st.integers(1, 3), st.integers(0, 99)).map(lambda t: "0" * t[0] + str(t[1])),
    )


@st.composite
def version_texts(draw, small=False, local=True, spaces=True):
    number = numbers(small)
    sep = st.sampled_from(SEPARATORS)
    text = draw(st.sampled_from(SPACES)) if spaces else ""
    text += draw(st.sampled_from(["", "", "", "v", "V"]))
    if draw(st.integers(0, 5)) == 0:
        text += draw(number) + "!"
    text += ".".join(draw(st.lists(number, min_size=1, max_size=4)))
    if draw(st.booleans()):
        word = draw(st.sampled_from(["a", "b", "c", "rc", "alpha", "beta", "pre", "preview"]))
        text += draw(sep) + draw(spelled(word)) + draw(sep) + draw(st.one_of(st.just(""), number))
    if draw(st.integers(0, 2)) == 0:
        if draw(st.booleans()):
            text += "-" + draw(number)
        else:
            word = draw(spelled(draw(st.sampled_from(["post", "rev", "r"]))))
            text += draw(sep) + word + draw(sep) + draw(st.one_of(st.just(""), number))
    if draw(st.integers(0, 2)) == 0:
        text += draw(sep) + draw(spelled("dev")) + draw(sep) + draw(st.one_of(st.just(""), number))
    if local and draw(st.integers(0, 3)) == 0:
        label = st.one_of(number, st.sampled_from(["abc", "Ubuntu", "x1", "1x", "Z"]))
        parts = draw(st.lists(label, min_size=1, max_size=3))
        text += "+" + "".join(p + draw(st.sampled_from(".-_")) for p in parts[:-1]) + parts[-1]
    if spaces:
        text += draw(st.sampled_from(SPACES))
    return text


NOISE = "0123456789.!+-_*=~<>,;() vVaAbcdeEfpPorRstx\t\u2000\u200b\uff11é"


@st.composite
def mutated(draw, texts):
    """A text with one character inserted, removed or replaced."""
    text = draw(texts)
    at = draw(st.integers(0, len(text)))
    char = draw(st.sampled_from(NOISE))
    how = draw(st.sampled_from(["insert", "remove", "replace"]))
    if how == "insert":
        return text[:at] + char + text[at:]
    if how == "remove":
        return text[:at] + text[at + 1 :]
    return text[:at] + char + text[at + 1 :]


any_version_texts = st.one_of(
    version_texts(), mutated(version_texts()), st.text(alphabet=NOISE, max_size=12), st.text()
)

OPERATORS = ["~=", "==", "!=", "<=", ">=", "<", ">", "==="]


@st.composite
def clause_texts(draw, small=False):
    op = draw(st.sampled_from(OPERATORS))
    gap = draw(st.sampled_from(["", "", " ", "  "]))
    if op == "===":
        version = draw(st.one_of(version_texts(small, spaces=False), st.text("abcXYZ.1", max_size=5)))
    elif op in ("==", "!=") and draw(st.integers(0, 3)) == 0:
        release = ".".join(draw(st.lists(numbers(small), min_size=1, max_size=3)))
        version = draw(st.sampled_from(["", "v"])) + release + ".*"
    else:
        version = draw(version_texts(small, local=op in ("==", "!="), spaces=False))
    return draw(st.sampled_from(SPACES)) + op + gap + version + draw(st.sampled_from(SPACES))


@st.composite
def set_texts(draw, small=False):
    clauses = draw(st.lists(clause_texts(small), max_size=3))
    return ",".join(clauses)


# --- versions ----------------------------------------------------------------


@pytest.mark.parametrize(
    "text, normalised",
    [
        ("3.09", "3.9"),
        ("1.0RC1", "1.0rc1"),
        (" v1.0\n", "1.0"),
        ("\u3000 1.0 \x85", "1.0"),
        ("1.0-1", "1.0.post1"),
        ("1.0.post.", "1.0.post0"),
        ("1.0a-post", "1.0a0.post0"),
        ("1!2.0preview3_REV4-DEV5+Ubuntu-007", "1!2.0rc3.post4.dev5+ubuntu.7"),
        ("00!0.0", "0.0"),
    ],
)
def test_version_normal_form(text, normalised):
    assert str(Version(text)) == normalised == str(ref_version.Version(text))
    assert repr(Version(text)) == f"<Version('{normalised}')>"


@pytest.mark.parametrize(
    "text", ["", "1.", "1..0", "1.0foo", "1.0+", "1 .0", "1.0\u200b", "\uff11", "it's", "a\tb"]
)
def test_invalid_version_names_the_text(text):
    with pytest.raises(InvalidVersion) as error:
        Version(text)
    assert isinstance(error.value, ValueError)
    assert outcome(Version, text) == outcome(ref_version.Version, text)


def test_version_rejects_text_python_cannot_encode():
    with pytest.raises(InvalidVersion, match=r"\\ud800"):
        Version("1.0\ud800")


@pytest.mark.parametrize(
    "args, kwargs",
    [((), {}), (("1", "2"), {}), ((), {"text": "1"}), (("1",), {"version": "1"})],
)
def test_version_takes_one_argument(args, kwargs):
    with pytest.raises(TypeError):
        Version(*args, **kwargs)


def test_version_parts_match_packaging():
    text = "2!1.02.3rc4.post5.dev6+Ubuntu.01"
    ours, ref = Version(text), ref_version.Version(text)
    for name in ["epoch", "release", "pre", "post", "dev", "local", "public", "base_version",
                 "is_prerelease", "is_devrelease", "is_postrelease"]:
        assert getattr(ours, name) == getattr(ref, name), name


def test_version_compares_only_with_versions():
    assert Version("1.0") == Version("1")
    assert Version("1.0") != "1.0"
    assert hash(Version("1.0")) == hash(Version("1.0.0"))
    with pytest.raises(TypeError):
        Version("1.0") < "2.0"


def test_numbers_beyond_machine_integers():
    big = "123456789012345678901234567890"
    v = Version(f"{big}!1.{big}")
    assert v.epoch == int(big)
    assert v.release == (1, int(big))
    assert Version(f"1.{big}") < Version(f"1.{big}1")


@GENERATED
@given(any_version_texts)
def test_version_parses_like_packaging(text):
    assert outcome(Version, text) == outcome(ref_version.Version, text)


@GENERATED
@given(version_texts())
def test_version_parts_like_packaging(text):
    ours, ref = Version(text), ref_version.Version(text)
    assert (ours.epoch, ours.release, ours.pre, ours.post, ours.dev, ours.local) == (
        ref.epoch, ref.release, ref.pre, ref.post, ref.dev, ref.local)
    assert (ours.public, ours.base_version) == (ref.public, ref.base_version)
    assert (ours.is_prerelease, ours.is_devrelease, ours.is_postrelease) == (
        ref.is_prerelease, ref.is_devrelease, ref.is_postrelease)


@GENERATED
@given(version_texts(small=True), version_texts(small=True))
def test_version_order_like_packaging(a, b):
    ours = (Version(a), Version(b))
    ref = (ref_version.Version(a), ref_version.Version(b))
    assert (ours[0] < ours[1], ours[0] == ours[1], ours[0] > ours[1]) == (
        ref[0] < ref[1], ref[0] == ref[1], ref[0] > ref[1])
    assert (ours[0] <= ours[1], ours[0] >= ours[1], ours[0] != ours[1]) == (
        ref[0] <= ref[1], ref[0] >= ref[1], ref[0] != ref[1])
    if ours[0] == ours[1]:
        assert hash(ours[0]) == hash(ours[1])


# --- specifiers --------------------------------------------------------------


@pytest.mark.parametrize(
    "text, operator, version",
    [
        (">=3.11", ">=", "3.11"),
        ("  ==  3.12.*  ", "==", "3.12.*"),
        ("~=V1.4.5", "~=", "V1.4.5"),
        ("!=1.0+Local", "!=", "1.0+Local"),
        ("=== =1", "===", "=1"),
    ],
)
def test_specifier_keeps_operator_and_version_as_written(text, operator, version):
    spec = Specifier(text)
    assert (spec.operator, spec.version, str(spec)) == (operator, version, operator + version)
    assert repr(spec) == repr(ref_specifiers.Specifier(text))


@pytest.mark.parametrize(
    "text", ["3.11", "=>3.11", "~=3", "~=1.0+abc", ">=1.0+abc", "<1.*", "==1.0a1.*", "===a b",
             "===a;", "===", ">= 1 .0", "~=1.0.po\u017ft1"]
)
def test_invalid_specifier_names_the_clause(text):
    with pytest.raises(InvalidSpecifier) as error:
        SpecifierSet(f">=1, {text} ,<9")
    assert isinstance(error.value, ValueError)
    assert str(error.value) == f"Invalid specifier: {text.strip()!r}"
    assert outcome(SpecifierSet, f">=1,{text}") == outcome(ref_specifiers.SpecifierSet, f">=1,{text}")


@pytest.mark.parametrize(
    "spec, item, prereleases, contained",
    [
        ("==1.0", "1.0+local", None, True),
        ("==1.0+local", "1.0", None, False),
        ("==1.0.*", "1.0a1", None, True),
        ("!=1.0.*", "1.0.post1", None, False),
        ("~=2.2", "2.5", None, True),
        ("~=2.2.0", "2.3", None, False),
        ("<1.0", "1.0rc1", None, False),
        ("<1.0rc1", "1.0a1", None, True),
        (">1.0", "1.0.post1", None, False),
        (">1.0", "1.0+local", None, False),
        (">1.0.post1", "1.0.post2", None, True),
        (">=1.0", "2.0a1", None, True),
        (">=1.0", "2.0a1", False, False),
        (">=3.9,<4,!=3.10.*", "3.10.4", None, False),
        (">=3.9,<4,!=3.10.*", "3.11", None, True),
        ("===FooBar", "foobar", None, True),
        ("===1.0,>=0.5", "1.0.0", None, False),
        ("", "anything", None, True),
        ("", "1.0a1", False, False),
        (">=1.0", "not a version", None, False),
    ],
)
def test_containment(spec, item, prereleases, contained):
    assert SpecifierSet(spec).contains(item, prereleases=prereleases) is contained
    assert ref_specifiers.SpecifierSet(spec).contains(item, prereleases=prereleases) is contained
    if "," not in spec and spec:
        assert Specifier(spec).contains(item, prereleases=prereleases) is contained


def test_set_yields_clauses_in_written_order():
    spec = SpecifierSet(" >=3.9 ,, <4 , !=3.10.* ,")
    assert [str(s) for s in spec] == [">=3.9", "<4", "!=3.10.*"]
    assert all(isinstance(s, Specifier) for s in spec)
    assert len(spec) == 3
    assert str(spec) == "!=3.10.*,<4,>=3.9"
    assert repr(spec) == "<SpecifierSet('!=3.10.*,<4,>=3.9')>"
    assert len(SpecifierSet()) == 0 and str(SpecifierSet(" , ")) == ""


@pytest.mark.parametrize(
    "a, b",
    [(">=1", ">=1.0"), ("==1.0", "==1.0.0"), ("~=1.0", "~=1.0.0"), ("==1.*", "==1.0.*"),
     ("===a", "===A"), (">=1,<2", "<2.0, >=1,>=1.0"), ("", " , "), (">=1", ">1")],
)
def test_equality_like_packaging(a, b):
    equal = ref_specifiers.SpecifierSet(a) == ref_specifiers.SpecifierSet(b)
    assert (SpecifierSet(a) == SpecifierSet(b)) is equal
    assert (SpecifierSet(a) == b) is equal
    if equal:
        assert hash(SpecifierSet(a)) == hash(SpecifierSet(b))
    if "," not in a + b and a.strip() and b.strip():
        equal = ref_specifiers.Specifier(a) == ref_specifiers.Specifier(b)
        assert (Specifier(a) == Specifier(b)) is (Specifier(a) == b) is equal
        assert (SpecifierSet(a) == Specifier(b)) is equal
        if equal:
            assert hash(Specifier(a)) == hash(Specifier(b))


def test_equality_with_other_things():
    assert SpecifierSet(">=1") != "not a specifier"
    assert Specifier(">=1") != 1
    assert SpecifierSet(">=1") != Version("1")


def test_contains_takes_versions_and_texts():
    spec = SpecifierSet(">=1.0")
    assert Version("1.5") in spec and "1.5" in spec and "0.5" not in spec
    assert Version("1.5") in Specifier(">=1.0")
    with pytest.raises(TypeError):
        spec.contains(1.5)


@pytest.mark.parametrize("text", ["~=v2.2", "~=2.2.A1", "~=2.2.pre1"])
def test_compatible_release_reads_its_prefix_from_the_parsed_version(text):
    # A "v", capitals or separators before a suffix do not change the prefix.
    assert Specifier(text).contains("2.5") is ref_specifiers.Specifier(text).contains("2.5") is True


# Deliberate differences from packaging 26.4.


def test_sets_are_equal_whatever_the_spelling_of_their_clauses():
    # packaging compares the clauses sorted by their spelling, so a spelling
    # that sorts elsewhere ("01.0a1" before "1.0") pairs unequal clauses.
    a, b = "==1.0,==1.0a1", "==1.0,==01.0a1"
    assert SpecifierSet(a) == SpecifierSet(b)
    assert ref_specifiers.SpecifierSet(a) != ref_specifiers.SpecifierSet(b)


def test_set_keeps_its_order_after_being_written():
    # packaging sorts and deduplicates its clauses in place once written out.
    spec = SpecifierSet(">=1,==1.0,==1.0.0")
    assert str(spec) == str(ref_specifiers.SpecifierSet(">=1,==1.0,==1.0.0")) == "==1.0,>=1"
    assert [str(s) for s in spec] == [">=1", "==1.0", "==1.0.0"] and len(spec) == 3


def test_numbers_of_any_length():
    # packaging stops at Python's limit on the digits of an int (4300).
    digits = "9" * 5000
    assert str(Version(f"1.{digits}")) == f"1.{digits}"
    assert SpecifierSet(f"<1.{digits}1,>=1.{digits}").contains(f"1.{digits}")
    with pytest.raises(ValueError):
        ref_version.Version(f"1.{digits}")


def test_arbitrary_equality_ignores_case_of_ascii_letters_only():
    # packaging lowers both texts with Python's Unicode rules.
    assert Specifier("===FOO").contains("foo")
    assert not Specifier("===\u00c9").contains("\u00e9")
    assert ref_specifiers.Specifier("===\u00c9").contains("\u00e9")


@GENERATED
@given(st.one_of(set_texts(), mutated(set_texts()), st.text(max_size=12)))
def test_set_parses_like_packaging(text):
    ours, ref = outcome(SpecifierSet, text), outcome(ref_specifiers.SpecifierSet, text)
    assert ours == ref
    if ours[0] == "ok":
        assert [(s.operator, s.version, str(s)) for s in SpecifierSet(text)] == [
            (s.operator, s.version, str(s)) for s in ref_specifiers.SpecifierSet(text)]
        assert repr(SpecifierSet(text)) == repr(ref_specifiers.SpecifierSet(text))


ITEMS = st.one_of(
    version_texts(small=True), mutated(version_texts(small=True)), st.text("abcXYZ.1", max_size=5)
)


POLICIES = st.sampled_from([None, True, False])


@GENERATED
@given(set_texts(small=True), ITEMS, POLICIES, POLICIES)
def test_containment_like_packaging(spec, item, prereleases, configured):
    """With the pre-release policy given to the call, and the one given to
    the set or clause when it was made."""
    assume(outcome(ref_specifiers.SpecifierSet, spec)[0] == "ok")
    ours = SpecifierSet(spec, prereleases=configured)
    ref = ref_specifiers.SpecifierSet(spec, prereleases=configured)
    assert (ours.prereleases, repr(ours)) == (ref.prereleases, repr(ref))
    expected = ref.contains(item, prereleases=prereleases)
    assert ours.contains(item, prereleases=prereleases) is expected
    if outcome(ref_version.Version, item)[0] == "ok":
        expected = ref.contains(ref_version.Version(item), prereleases=prereleases)
        assert ours.contains(Version(item), prereleases=prereleases) is expected
    for clause in ours:
        clause.prereleases = configured
        ref_clause = ref_specifiers.Specifier(str(clause), prereleases=configured)
        assert (clause.prereleases, repr(clause)) == (ref_clause.prereleases, repr(ref_clause))
        expected = ref_clause.contains(item, prereleases=prereleases)
        assert clause.contains(item, prereleases=prereleases) is expected
        assert (item in clause) is (item in ref_clause)
