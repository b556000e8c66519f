"""Loaded with `-p sanitized_build` by test.sh's run of the binding's tests
under AddressSanitizer and UndefinedBehaviorSanitizer. That run is only worth
something if `import tolve` loads the extension built with the sanitizers: a
plain build found first on the path would pass every test and check nothing.
So the run stops before any test unless the loaded binary calls into both
sanitizers' runtimes."""
import mmap

import pytest
import tolve
from hypothesis import settings

# Names that only a binary compiled with each sanitizer imports. They sit in
# the dynamic string table near the start of the file, so the search is short.
SANITIZER_SYMBOLS = {"AddressSanitizer": b"__asan_init", "UndefinedBehaviorSanitizer": b"__ubsan_handle_"}


def missing_sanitizers(binary):
    with open(binary, "rb") as file, mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as image:
        return [name for name, symbol in SANITIZER_SYMBOLS.items() if image.find(symbol) < 0]


def pytest_configure(config):
    missing = missing_sanitizers(tolve.__file__)
    if missing:
        raise pytest.UsageError(f"{tolve.__file__} is not built with {' and '.join(missing)}")
    # The sanitizers make every call several times slower; an example's time
    # is not what this run checks.
    settings.register_profile("sanitized", deadline=None)
    settings.load_profile("sanitized")
