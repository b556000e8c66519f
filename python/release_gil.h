// Calls into the core that may run child processes.
#pragma once

#include <cstdio>

#include "modules.h"

namespace tolve::binding {

// Runs `work` without the GIL, with Python's and C's output kept in the
// order in which each side wrote it (children write to the same streams).
template <typename Work>
auto release_gil(Work&& work) {
  flush_standard_streams();
  struct FlushAfter {
    ~FlushAfter() { std::fflush(stdout), std::fflush(stderr); }
  } flush_after;
  py::gil_scoped_release release;
  return work();
}

}  // namespace tolve::binding
