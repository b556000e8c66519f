// Maps the core's errors to the Python exceptions a Python user expects.
#include "errors.h"

#include <pybind11/stl.h>

#include <cerrno>
#include <cstdio>

#include "modules.h"

namespace tolve::binding {
namespace {

// errno is set so that PyErr_SetFromErrnoWithFilename builds the OSError from that code; Python
// then picks the matching subclass, so ENOENT gives FileNotFoundError, with the path as its
// filename.
void set_os_error(int code, const std::string& path) {
  errno = code;
  PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
}

// An output that was not captured becomes None, as subprocess leaves it.
py::object optional_text(const std::optional<std::string>& text) {
  return text ? py::object(py::str(*text)) : py::object(py::none());
}

void set_called_process_error(const CalledProcessError& e) {
  // A real subprocess.CalledProcessError is built, so Python handlers that catch it see its
  // returncode, cmd, output and stderr.
  auto error =
      py::module_::import("subprocess")
          .attr("CalledProcessError")(e.returncode, py::cast(e.cmd), optional_text(e.output),
                                      optional_text(e.stderr_text));
  // The exception type is taken from the instance itself.
  PyErr_SetObject(py::type::handle_of(error).ptr(), error.ptr());
}

// Used for exception types that Python provides only as objects, such as tomllib's decode error.
void set_python_error(py::object type, const char* message) {
  PyErr_SetObject(type.ptr(), py::str(message).ptr());
}

void translate(std::exception_ptr error) {
  // The first matching handler wins, so any handler for a derived error must come before the
  // handler for its base.
  try {
    std::rethrow_exception(error);
  } catch (const FileNotFound& e) {
    PyErr_SetString(PyExc_FileNotFoundError, e.what());
  } catch (const OsError& e) {
    // A code of zero carries no errno to report, so only the message is kept.
    if (e.code == 0)
      PyErr_SetString(PyExc_OSError, e.what());
    else
      set_os_error(e.code, e.path);
  } catch (const ProgramNotFound& e) {
    set_os_error(e.code, e.program);
  } catch (const MissingKey& e) {
    // KeyError is given a str object as its argument, not a C string.
    PyErr_SetObject(PyExc_KeyError, py::str(e.what()).ptr());
  } catch (const NotATable& e) {
    PyErr_SetString(PyExc_TypeError, e.what());
  } catch (const AssertionFailed& e) {
    PyErr_SetString(PyExc_AssertionError, e.what());
  } catch (const TomlDecodeError& e) {
    set_python_error(py::module_::import("tomllib").attr("TOMLDecodeError"), e.what());
  } catch (const ValueError& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const RuntimeError& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (const EndOfInput& e) {
    PyErr_SetString(PyExc_EOFError, e.what());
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
  // __file__ names the package's file, and its parent directory is taken as the package directory.
  auto file = std::filesystem::path(package.attr("__file__").cast<std::string>());
  // A metadata file without a "Version" header leaves __version__ None.
  return Package{file.parent_path(), py::str(package.attr("__version__")).cast<std::string>()};
}

// C's buffers are flushed first, then sys.stdout and sys.stderr; a stream that is None, as when
// Python runs without a console, is skipped.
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
