[build-system]
requires = ["setuptools>=77"]
build-backend = "setuptools.build_meta"

[project]
name = "{name}"
version = "0.1.0"
description = "{description}"
license = "{license_spdx}"
authors = [{{ name = "{author_name}", email = "{author_email}" }}]
requires-python = "{python_version}"
dependencies = []
keywords = ["{name}"]
classifiers = [
    "Development Status :: 3 - Alpha",
    "Programming Language :: Python :: 3",
    "Programming Language :: Python :: 3 :: Only",
    "Programming Language :: Python :: 3.11",
    "Programming Language :: Python :: 3.12",
    "Programming Language :: Python :: 3.13",
]

[project.optional-dependencies]
test = ["pytest"]

[tool.setuptools.packages.find]
include = ["{name}", "{name}.*"]

[tool.pytest.ini_options]
testpaths = ["tests"]

[tool.pyright]
exclude = [".venv", "build", "dist"]

[tool.ruff]
exclude = [".venv", "build", "dist"]
