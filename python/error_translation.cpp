// Maps the core's errors to the Python exceptions a Python user expects.
#include <pybind11/stl.h>

#include <cerrno>
#include <cstdio>

#include "modules.h"
#include "os_text.h"
#include "project/project_config.h"
#include "system/errors.h"
#include "toml_to_python.h"

namespace tolve::binding {
namespace {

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

void translate(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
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
