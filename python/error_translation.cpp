// Maps the core's errors to the Python exceptions a Python user expects.
#include <pybind11/gil_safe_call_once.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstdio>

#include "modules.h"
#include "os_text.h"
#include "pep/errors.h"
#include "project/project_config.h"
#include "system/errors.h"
#include "text/utf8.h"
#include "toml_to_python.h"
#include "utf8_text.h"

namespace tolve::binding {
namespace {

using StoredType = py::gil_safe_call_once_and_store<py::object>;

// The exception types of tolve.config, made once when it is filled in.
PYBIND11_CONSTINIT StoredType invalid_version;
PYBIND11_CONSTINIT StoredType invalid_specifier;
PYBIND11_CONSTINIT StoredType invalid_marker;
PYBIND11_CONSTINIT StoredType invalid_requirement;
PYBIND11_CONSTINIT StoredType undefined_environment_name;
PYBIND11_CONSTINIT StoredType undefined_comparison;

template <typename Error>
void add_type(StoredType& stored, py::module_& m, const char* name, py::handle base) {
  stored.call_once_and_store_result([&] { return py::exception<Error>(m, name, base); });
}

// A type of tolve.config; an error of the packaging standards met before
// anything imported that module (the command line parses requirements too)
// is raised as the same type.
py::handle config_type(StoredType& stored) {
  py::module_::import("tolve.config");
  return stored.get_stored();
}

void set_os_error(int code, const std::string& path) {
  errno = code;
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, os_str(path).ptr());
}

py::object optional_text(const std::optional<std::string>& text) {
  return text ? py::object(py::str(*text)) : py::object(py::none());
}

void set_called_process_error(const CalledProcessError& e) {
  auto cmd = std::vector<OsText>(e.cmd.begin(), e.cmd.end());
  auto error = py::module_::import("subprocess")
                   .attr("CalledProcessError")(e.returncode, cmd, optional_text(e.output),
                                               optional_text(e.stderr_text));
  PyErr_SetObject(py::type::handle_of(error).ptr(), error.ptr());
}

// Messages may name paths and arguments, so they cross as any other text of
// the operating system.
void set_error(PyObject* type, const char* message) {
  PyErr_SetObject(type, os_str(message).ptr());
}

// Python's own encoder error, made of its parts, so that start, end and
// object are there for a handler as they are on one Python raised.
void set_unicode_encode_error(const UnicodeEncodeError& e) {
  auto error = py::handle(PyExc_UnicodeEncodeError)("utf-8", os_str(e.text), e.start, e.end,
                                                    Utf8EncodeError::kReason);
  PyErr_SetObject(PyExc_UnicodeEncodeError, error.ptr());
}

// An assertion error carries the offending value itself, or nothing.
void set_assertion_error(const AssertionFailed& e) {
  if (const auto* wrong = dynamic_cast<const WrongValueType*>(&e)) {
    PyErr_SetObject(PyExc_AssertionError, to_python(*wrong->value).ptr());
  } else if (*e.what() == '\0') {
    PyErr_SetNone(PyExc_AssertionError);
  } else {
    set_error(PyExc_AssertionError, e.what());
  }
}

// The message Python users know: the rejected text in Python's own quoting.
void set_invalid_text(py::handle type, const char* label, const std::exception& e,
                      const std::optional<std::string>& text) {
  if (!text) {
    py::set_error(type, e.what());
    return;
  }
  py::set_error(type, py::str("{}{!r}").format(label, from_utf8(*text)));
}

// The message quotes a text: a standard's text from Python (a marker, a
// requirement, a marker environment's value), UTF-8 with lone surrogates
// passed through, or one of the operating system's (a requirement on the
// command line, the machine's own marker values).
void set_quoting_error(StoredType& type, const std::exception& e) {
  std::string_view message = e.what();
  auto text = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
      message.data(), static_cast<Py_ssize_t>(message.size()), "surrogatepass"));
  if (!text) {
    PyErr_Clear();
    text = os_str(message);
  }
  py::set_error(config_type(type), text);
}

// Each error of the core and what it becomes in Python, a derived error
// before its base: the first that matches wins.
void translate(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pep::InvalidVersion& e) {
    set_invalid_text(config_type(invalid_version), "Invalid version: ", e, e.text);
  } catch (const pep::InvalidSpecifier& e) {
    set_invalid_text(config_type(invalid_specifier), "Invalid specifier: ", e, e.text);
  } catch (const pep::InvalidMarker& e) {
    set_quoting_error(invalid_marker, e);
  } catch (const pep::InvalidRequirement& e) {
    set_quoting_error(invalid_requirement, e);
  } catch (const pep::UndefinedEnvironmentName& e) {
    set_quoting_error(undefined_environment_name, e);
  } catch (const pep::UndefinedComparison& e) {
    set_quoting_error(undefined_comparison, e);
  } catch (const FileNotFound& e) {
    set_error(PyExc_FileNotFoundError, e.what());
  } catch (const OsError& e) {
    if (e.code == 0)
      set_error(PyExc_OSError, e.what());
    else
      set_os_error(e.code, e.path);
  } catch (const ProgramNotFound& e) {
    set_os_error(e.code, e.program);
  } catch (const MissingKey& e) {
    set_error(PyExc_KeyError, e.what());
  } catch (const NotATable& e) {
    set_error(PyExc_TypeError, e.what());
  } catch (const AssertionFailed& e) {
    set_assertion_error(e);
  } catch (const TomlDecodeError& e) {
    set_error(py::module_::import("tomllib").attr("TOMLDecodeError").ptr(), e.what());
  } catch (const ValueError& e) {
    set_error(PyExc_ValueError, e.what());
  } catch (const UnicodeEncodeError& e) {
    set_unicode_encode_error(e);
  } catch (const RuntimeError& e) {
    set_error(PyExc_RuntimeError, e.what());
  } catch (const EndOfInput& e) {
    set_error(PyExc_EOFError, e.what());
  } catch (const CalledProcessError& e) {
    set_called_process_error(e);
  } catch (const Exit& e) {
    PyErr_SetObject(PyExc_SystemExit, py::int_(e.status).ptr());
  }
}

}  // namespace

void register_error_translators() { py::register_exception_translator(translate); }

void add_pep_exception_types(py::module_& m) {
  add_type<pep::InvalidVersion>(invalid_version, m, "InvalidVersion", PyExc_ValueError);
  add_type<pep::InvalidSpecifier>(invalid_specifier, m, "InvalidSpecifier", PyExc_ValueError);
  add_type<pep::InvalidMarker>(invalid_marker, m, "InvalidMarker", PyExc_ValueError);
  add_type<pep::InvalidRequirement>(invalid_requirement, m, "InvalidRequirement", PyExc_ValueError);
  // A KeyError naming the variable, as a failed lookup in the environment is.
  add_type<pep::UndefinedEnvironmentName>(undefined_environment_name, m, "UndefinedEnvironmentName",
                                          PyExc_KeyError);
  add_type<pep::UndefinedComparison>(undefined_comparison, m, "UndefinedComparison",
                                     PyExc_ValueError);
}

py::handle invalid_version_type() { return invalid_version.get_stored(); }

Package current_package() {
  auto package = py::module_::import("tolve");
  auto file = std::filesystem::path(os_bytes(package.attr("__file__")));
  // A metadata file without a "Version" header leaves __version__ None.
  return Package{file.parent_path(), py::str(package.attr("__version__")).cast<std::string>()};
}

void flush_standard_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
  auto sys = py::module_::import("sys");
  for (const char* name : {"stdout", "stderr"}) {
    py::object stream = sys.attr(name);
    if (!stream.is_none()) stream.attr("flush")();
  }
}

}  // namespace tolve::binding
