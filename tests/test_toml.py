"""The project file reader against Python's own TOML reader, tomllib."""
import datetime
import io
import math
import tomllib

import pytest
from hypothesis import given, settings, strategies as st

from tolve.config import ProjectConfig


def ours(data: bytes):
    return ProjectConfig(io.BytesIO(data))._data


def same(a, b):
    """Equal values of the same types, keys in the same order, floats bit for bit."""
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))
    if isinstance(a, dict):
        return list(a) == list(b) and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, (datetime.datetime, datetime.time)):
        return a == b and a.tzinfo == b.tzinfo
    return a == b


def assert_agrees(data: bytes):
    try:
        expected = tomllib.loads(data.decode())
    except (tomllib.TOMLDecodeError, UnicodeDecodeError):
        with pytest.raises(tomllib.TOMLDecodeError):
            ours(data)
        return
    got = ours(data)
    assert same(got, expected), (got, expected)


VALID = [
    # keys
    'a = 1\nb.c = 2\n"d.e" = 3\n\'f\' = 4\n"" = 5\n1234 = 6\n3.14 = 7\na-b_C = 8',
    'a . b . c = 1\n"\\u0041" = 2\n"a\\nb" = 3',
    'fruit.apple.color = "red"\nfruit.apple.taste.sweet = true\nfruit.orange = 2',
    # tables and arrays of tables
    "[a.b.c]\nd = 1\n[a]\ne = 2",
    "[a]\nb.c = 1\nb.d = 2\n[a.x]",
    "[ a . b ]\nc = 1\n[ 'q' . \"r\" ]",
    "[[a.b]]\nx = 1\n[a]\ny = 2",
    "[[c.b.a]]\n[c]\n[a.b]",
    "[a.b.c]\nd = 1\n[a]\nb.e = 1",
    '[[fruit]]\nname = "apple"\n[fruit.physical]\ncolor = "red"\n[[fruit.variety]]\nname = "red"\n'
    '[[fruit.variety]]\nname = "granny"\n[[fruit]]\nname = "banana"\n[[fruit.variety]]\nname = "plantain"',
    "[[a]]\n[[a]]\nb = 1\n[[a.c]]\n[a.c.d]",
    "z = 1\n[b]\ny = 2\n[a]\nx = 3\n[b.c]\n",
    # inline tables and arrays
    "a = {b = 1, c.d = 2, c.e = [1, {f = 3}]}",
    "a = {}\nb = []\nc = [[], [[1]], {}]",
    "a = [1, 'x', 2.5, true, 1979-05-27, [1], {b = 1}]",
    "a = [\n  1, # one\n  2,\n\n  # two\n]",
    "a = [{b = 1}, {b = 2}]",
    # siblings, however many, are one level deep
    "a = [" + "[], " * 450 + "]",
    "a = [" + "{}, " * 450 + "]",
    "a = {" + ", ".join(f"k{i} = []" for i in range(450)) + "}",
    # strings
    's = "tab\\there \\" \\\\ \\b\\f\\n\\r \\u00e9 \\U0001F600"',
    "s = 'C:\\\\Users\\\\nodejs\\\\templates'",
    's = """\nRoses are red\nViolets are blue"""',
    's = """The quick brown \\\n\n\n  fox jumps \\\n   over"""',
    's = """a \\   \n  b"""',
    's = """Here are two quotation marks: "". Simple enough."""',
    's = """a""""\nt = """a"""""',
    "s = '''I [dw]on't need \\d{2} apples'''\nt = '''\nfirst\n  second'''",
    "s = '''a''''\nt = '''a'''''",
    's = "\\u0000 \\u007f \\ud7ff \\ue000 \\U0010FFFF"',
    's = "é ü 日本 😀"',
    "s = 'tab\there'\nt = \"tab\there\"",
    'a = """x\r\ny"""\r\nb = 1\r\n',
    # integers
    "a = +99\nb = 42\nc = 0\nd = -17\ne = 1_000\nf = 5_349_221\ng = 1_2_3_4_5\nh = -0\ni = +0",
    "a = 0xDEADBEEF\nb = 0xdeadbeef\nc = 0xdead_beef\nd = 0o01234567\ne = 0o755\nf = 0b11010110",
    "a = 9223372036854775807\nb = -9223372036854775808\nc = 0x7FFFFFFFFFFFFFFF",
    "a = 0b" + "0_" * 40 + "1\nb = 0o" + "0" * 40 + "7\nc = 0x" + "0" * 40 + "f\nd = 0b" + "0" * 100,
    # floats
    "a = +1.0\nb = 3.1415\nc = -0.01\nd = 5e+22\ne = 1e06\nf = -2E-2\ng = 6.626e-34\nh = 224_617.445_991_228",
    "a = inf\nb = +inf\nc = -inf\nd = nan\ne = +nan\nf = -nan\ng = -0.0\nh = +0.0",
    "a = 1e1000\nb = -1e1000\nc = 1e-400\nd = 4.9e-324\ne = 1.7976931348623157e308\nf = 0.1",
    # booleans, dates and times
    "a = true\nb = false",
    "a = 1979-05-27T07:32:00Z\nb = 1979-05-27T00:32:00-07:00\nc = 1979-05-27T00:32:00.999999-07:00",
    "a = 1979-05-27 07:32:00Z\nb = 1979-05-27t07:32:00z\nc = 1979-05-27T07:32:00+23:59",
    "a = 1979-05-27T07:32:00\nb = 1979-05-27T00:32:00.999999\nc = 1979-05-27T00:32:00.1234567",
    "a = 1979-05-27\nb = 2000-02-29\nc = 0001-01-01\nd = 9999-12-31",
    "a = 07:32:00\nb = 00:32:00.999999\nc = 23:59:59.5\nd = 00:00:00.123456789",
    # blank and comment lines
    "",
    "\n\n   \t\n",
    "# only a comment",
    "a = 1 # comment é\n# comment\t\n  [b]  # comment\n  c = 2",
]


INVALID = [
    # statements
    "a", "= 1", "a = ", "a = 1 b = 2", "[a]b = 1", "a = 1\na = 2", "[]", "[[]]", "[a", "[[a]", "[[a] ]",
    "[ [a] ]", "a.b = 1\na.b = 2", "a = 1\na.b = 2", "a\\b = 1", "a b = 1", "a = true false",
    # table redefinitions
    "[a]\n[a]", "[a]\nb = 1\n[a]\nc = 2", "[a.b]\n[a]\n[a.b]", "a.b = 1\n[a]", "a.b.c = 1\n[a.b]",
    "[a]\nb.c = 1\n[a.b]", "[x]\na.b.c = 1\n[x.a]", "[a.b]\n[a]\nb.c = 1", "[[a]]\nb.c = 1\n[a.b]",
    "a = 1\n[a]", "a = {}\n[a]", "a = {b = 1}\n[a.c]", "a = {b = 1}\na.c = 2", "[a]\nb = {}\n[a.b]",
    "[a]\nb = {c = {}}\n[a.b.c]", "[a.b]\nc = 1\n[a.b.c]",
    # arrays of tables
    "a = []\n[[a]]", "a = [1]\n[[a]]", "a = [{}]\n[[a]]", "[a]\n[[a]]", "[[a]]\n[a]", "[[a]]\n[[a.b]]\n[a.b]",
    "a = [{}]\nc.c = 7\n[[a.c]]", "a = [{a = 1}]\na.b.b = []", "a = [1]\n[a.b]",
    # inline tables
    "a = {b = 1, b = 2}", "a = {b = 1,}", "a = {b = 1,\nc = 2}", "a = {b = 1", "a = {b.c = 1, b = 2}",
    "a = {b = {c = 1}, b.d = 2}", "a = {b = [1], b.c = 2}", "a = {,}",
    # arrays
    "a = [1,,2]", "a = [,]", "a = [1 2]", "a = [1", "a = [1,\n",
    # strings
    's = "\\e"', 's = "\\x41"', 's = "\\uD800"', 's = "\\U00110000"', 's = "\\u00"', 's = "a\nb"', 's = "a',
    's = "nul\x00"', 's = "del\x7f"', 's = "bell\x07"', "s = 'a\x7f'", 's = """a\x01b"""', "s = '''a\x00b'''",
    's = """a""""""', "s = '''a''''''", 's = "a\rb"', 's = """a\rb"""', 's = """\\ x"""',
    # integers
    "a = 0123", "a = 0x", "a = 0b2", "a = 0o8", "a = 0x_1", "a = 0x1_", "a = 1__2", "a = _1", "a = 1_",
    "a = +0x1", "a = -0x1", "a = 0X1", "a = 1 2",
    # floats
    "a = 1.", "a = .5", "a = 1.e5", "a = 1e_5", "a = 1e", "a = 1.0e+", "a = 01.5", "a = 1.5_", "a = 1e5_",
    "a = Inf", "a = NaN", "a = 1_.0", "a = 00e0",
    # booleans, dates and times
    "a = True", "a = tru", "a = 2000-02-30", "a = 2001-02-29", "a = 2000-13-01", "a = 0000-01-01",
    "a = 1979-5-27", "a = 1979-05-27T", "a = 1979-05-27T07:32", "a = 07:32", "a = 24:00:00", "a = 23:60:00",
    "a = 23:59:60", "a = 1979-05-27T07:32:60Z", "a = 1979-05-27T07:32:00+7:00", "a = 1979-05-27T07:32:00+24:00",
    "a = 1987-07-05T17:45:00.Z", "a = 12:30:00.",
    # comments and line ends
    "# \x01", "# \x7f", "# \x00", "a = 1 # \x01", "a = 1\r", "a = 1\rb = 2", "# a\rb",
]


def short(text):
    """A test id that stays readable for the long documents of the tables."""
    return text if len(text) <= 60 else f"{text[:40]}...({len(text)} chars)"


@pytest.mark.parametrize("text", VALID, ids=short)
def test_valid_documents_read_as_tomllib_reads_them(text):
    data = text.encode()
    tomllib.loads(text)  # the table itself holds only valid documents
    assert same(ours(data), tomllib.loads(text))


@pytest.mark.parametrize("text", INVALID, ids=short)
def test_invalid_documents_fail_as_with_tomllib(text):
    with pytest.raises(tomllib.TOMLDecodeError):
        tomllib.loads(text)
    with pytest.raises(tomllib.TOMLDecodeError):
        ours(text.encode())


@pytest.mark.parametrize(
    "data",
    [b"a = \"\xff\"", b"# \xc3", b"a = '\xed\xa0\x80'", b"a = '\xc0\x80'", b"a = '\xf4\x90\x80\x80'"],
)
def test_bytes_that_are_not_utf8_are_a_decode_error(data):
    with pytest.raises(tomllib.TOMLDecodeError):
        ours(data)


def test_byte_order_mark_is_rejected_as_by_tomllib():
    with pytest.raises(tomllib.TOMLDecodeError):
        ours(b"\xef\xbb\xbfa = 1")


@pytest.mark.parametrize(
    "text", ["a = 9223372036854775808", "a = -9223372036854775809", "a = 0x8000000000000000",
             "a = 0b" + "1" * 64, "a = 0o1777777777777777777777"]
)
def test_integers_beyond_64_bits_are_a_decode_error(text):
    # tomllib reads any size; TOML asks for an error where 64 bits cannot hold the value.
    with pytest.raises(tomllib.TOMLDecodeError):
        ours(text.encode())


def test_decode_error_names_the_line_and_column():
    with pytest.raises(tomllib.TOMLDecodeError, match=r"line 3, column 5"):
        ours(b"a = 1\n\nb = @\n")


def test_values_have_the_python_types():
    data = ours(b"t = 1979-05-27T07:32:00.5+01:30\nl = 1979-05-27T07:32:00\nd = 1979-05-27\nh = 07:32:01")
    offset = datetime.timezone(datetime.timedelta(hours=1, minutes=30))
    assert data == {
        "t": datetime.datetime(1979, 5, 27, 7, 32, 0, 500000, tzinfo=offset),
        "l": datetime.datetime(1979, 5, 27, 7, 32),
        "d": datetime.date(1979, 5, 27),
        "h": datetime.time(7, 32, 1),
    }
    assert data["l"].tzinfo is None
    assert ours(b"z = 1979-05-27T07:32:00Z")["z"].tzinfo is datetime.timezone.utc


# Documents made of a few statements over three key names, so that tables,
# dotted keys, inline tables and arrays of tables meet and collide often.
keys = st.lists(st.sampled_from(["a", "b", "c", '"b"', "'c'"]), min_size=1, max_size=3).map(".".join)
scalars = st.sampled_from(["1", '"s"', "1.5", "true", "1979-05-27", "07:32:00", "[]", "{}"])
values = st.recursive(
    scalars,
    lambda inner: st.one_of(
        st.lists(inner, max_size=3).map(lambda items: "[" + ", ".join(items) + "]"),
        st.lists(st.tuples(keys, inner), max_size=3).map(
            lambda pairs: "{" + ", ".join(f"{k} = {v}" for k, v in pairs) + "}"
        ),
    ),
    max_leaves=6,
)
statements = st.one_of(
    keys.map(lambda k: f"[{k}]"),
    keys.map(lambda k: f"[[{k}]]"),
    st.tuples(keys, values).map(lambda kv: f"{kv[0]} = {kv[1]}"),
)


@settings(max_examples=1500, deadline=None)
@given(st.lists(statements, min_size=1, max_size=7))
def test_generated_documents_agree_with_tomllib(lines):
    assert_agrees("\n".join(lines).encode())


SAMPLE = b"""# c
[project]
name = "x" # c
authors = [ { name = "A", email = "a@b" }, {name="\\u00e9"} ]
deps = [
  "a>=1", # c
  'b',
]
t = 1979-05-27T07:32:00.5+01:30
f = [1.5e3, -0.0, inf, 1_0.0_1, 0x1F, 0o7, 0b1]
s = \"\"\"
multi \\
  line\"\"\"
l = '''lit
eral'''
[[x.y]]
z = {a.b = 1, c = [1, {d = 2}]}
"""
NOISE = list(b" \t\n\r\"'[]{}=.,#\\_-+:019abefinxotuzTZE") + [0x00, 0x01, 0x7F, 0xC3, 0xA9, 0xFF]


@settings(max_examples=1500, deadline=None)
@given(
    st.lists(
        st.tuples(st.integers(0, len(SAMPLE)), st.sampled_from(["insert", "delete", "replace"]),
                  st.sampled_from(NOISE)),
        min_size=1, max_size=3,
    )
)
def test_damaged_documents_agree_with_tomllib(edits):
    data = bytearray(SAMPLE)
    for at, kind, byte in edits:
        at = min(at, len(data) - 1)
        if kind == "insert":
            data[at:at] = bytes([byte])
        elif kind == "delete":
            del data[at]
        else:
            data[at] = byte
    assert_agrees(bytes(data))
