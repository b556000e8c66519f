// Calls from Python into the core.
#pragma once

#include <cstdio>

#include "modules.h"

namespace tolve::binding {

// Runs `work` with Python's and C's output kept in the order in which each
// side wrote it: both are flushed before, and C's again after, even when
// `work` throws (children write to the same streams).
template <typename Work>
auto with_flushed_streams(Work&& work) {
  flush_standard_streams();
  struct FlushAfter {
    ~FlushAfter() { std::fflush(stdout), std::fflush(stderr); }
  } flush_after;
  return work();
}

// As with_flushed_streams, and without the GIL, for calls that wait on
// child processes and never call back into Python.
template <typename Work>
auto release_gil(Work&& work) {
  return with_flushed_streams([&] {
    py::gil_scoped_release release;
    return work();
  });
}

}  // namespace tolve::binding
