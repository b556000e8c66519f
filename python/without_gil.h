// Running core work that may take long without holding the GIL.
#pragma once

#include <cstdio>

#include "modules.h"

namespace tolve::binding {

// Runs `work` without the GIL, with Python's and C's output kept in the
// order in which each side wrote it.
template <typename Work>
auto without_gil(Work&& work) {
  flush_standard_streams();
  struct FlushAfter {
    ~FlushAfter() { std::fflush(stdout), std::fflush(stderr); }
  } flush_after;
  py::gil_scoped_release release;
  return work();
}

}  // namespace tolve::binding
