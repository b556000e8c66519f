// The package's modules, each filled in by its own binding file.
#pragma once

#include <pybind11/pybind11.h>

#include "project/package.h"

namespace tolve::binding {

namespace py = pybind11;

// Each fills a fresh module object with the definitions of one module.
void populate_build(py::module_& m);
void populate_cli(py::module_& m);
void populate_config(py::module_& m);
void populate_executable(py::module_& m);
void populate_lint(py::module_& m);
void populate_main(py::module_& m);
void populate_venv(py::module_& m);
void populate_wheel(py::module_& m);

// The packaging-standard types, which live in tolve.config.
void bind_pep440(py::module_& m);
void bind_pep508(py::module_& m);

// canonicalize_name, in tolve.config.
void add_canonicalize_name(py::module_& m);

// diff, the check of a project against the template, in tolve.config.
void bind_config_check(py::module_& m);

// The version of the installed distribution `tolve`, "dev" when there is
// none: what importlib.metadata.version("tolve") gives.
py::object package_version();

// Installs the translator from core errors to Python exceptions.
void register_error_translators();

// Makes the exception types of the packaging standards, which live in
// tolve.config (InvalidVersion, InvalidMarker...).
void add_pep_exception_types(py::module_& m);

// tolve.config.InvalidVersion, once tolve.config is filled in.
py::handle invalid_version_type();

// Lets a signal that Python has flagged (Ctrl-C) end a wait for a child.
void install_interrupt_check();

// The directory and version of the loaded package, read from `tolve` itself.
Package current_package();

// Flushes the C and Python standard streams, so output from both sides keeps
// the order in which it was written.
void flush_standard_streams();

}  // namespace tolve::binding
