name: {project_name}

on:
  push:
    branches: [main]
    tags: ["v*"]
  pull_request:
  workflow_dispatch:

jobs:
  lint:
    runs-on: ubuntu-latest
    steps:
      - uses: actions/checkout@v4
      - uses: actions/setup-python@v5
        with:
          python-version: "3.11"
      - name: Install tolve
        run: python -m pip install tolve
      - name: Lint
        run: tolve lint --workflow

  test:
    runs-on: ubuntu-latest
    strategy:
      fail-fast: false
      matrix:
        python-version: ["3.11", "3.12", "3.13"]
    steps:
      - uses: actions/checkout@v4
      - uses: actions/setup-python@v5
        with:
          python-version: ${{{{ matrix.python-version }}}}
      - name: Install tolve
        run: python -m pip install tolve
      - name: Install requirements
        run: tolve requirements test
      - name: Test
        run: tolve test

  build:
    needs: [lint, test]
    runs-on: ubuntu-latest
    steps:
      - uses: actions/checkout@v4
      - uses: actions/setup-python@v5
        with:
          python-version: "3.11"
      - name: Install tolve
        run: python -m pip install tolve
      - name: Build
        run: tolve build --sdist --wheel
      - uses: actions/upload-artifact@v4
        with:
          name: {project_name}-dist
          path: dist/
