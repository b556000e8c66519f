// Lets Ctrl-C reach a command that waits for a child: Python's handler only
// flags the signal, so a wait that a signal breaks into asks Python to act.

#include "modules.h"
#include "system/subprocess.h"

namespace tolve::binding {
namespace {

// Python runs its signal handlers on the main thread alone.
unsigned long main_thread_ident = 0;

void check_signals() {
  if (PyThread_get_thread_ident() != main_thread_ident || !Py_IsInitialized()) return;
  py::gil_scoped_acquire gil;
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// The package is nearly always imported on the main thread, which then
// needs no import of threading (several milliseconds of start-up).
unsigned long python_main_thread() {
  if (_PyOS_IsMainThread()) return PyThread_get_thread_ident();
  return py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

}  // namespace

void install_interrupt_check() {
  main_thread_ident = python_main_thread();
  process::set_interrupt_check(&check_signals);
}

}  // namespace tolve::binding
