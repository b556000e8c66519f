/*
 * Runs one child with its output captured and shown only when the child fails. `chronic` runs the
 * child to its end through process::run; on a non-zero code it prints each non-empty stream and,
 * with `check`, throws through `fail`. `spinner` checks whether stdout is a terminal. On a
 * terminal, `spin_on_terminal` starts the child, redraws the label with the next frame on each 0.1
 * second wait until the child ends, then erases the line. Elsewhere the label is printed once, and
 * the run goes to `chronic` or to process::run.
 */
#include "local/quiet_run.h"

#include <chrono>
#include <utility>

#include "system/console.h"
#include "system/errors.h"
#include "system/terminal_view.h"

namespace tolve {
namespace {

using process::CompletedProcess;

// How long each wait on the child lasts; each wait that times out moves the spinner on by one
// frame.
constexpr std::chrono::duration<double> kSpinnerStep = std::chrono::milliseconds(100);

// The captured output of a failed child, each stream on its own, each
// followed by a line end; an empty stream shows nothing.
void show_output(const CompletedProcess& done) {
  if (done.stdout_text && !done.stdout_text->empty()) {
    console::out(*done.stdout_text);
    console::out("\n");
  }
  if (done.stderr_text && !done.stderr_text->empty()) {
    console::err(*done.stderr_text);
    console::err("\n");
  }
}

// The captured texts and args are moved into the error, so `done` must not be read after this.
[[noreturn]] void fail(CompletedProcess& done) {
  throw CalledProcessError(done.returncode, std::move(done.args), std::move(done.stdout_text),
                           std::move(done.stderr_text));
}

std::string spinner_line(std::string_view action, size_t frame) {
  std::string line(action);
  line += ": [";
  line += kSpinnerFrames[frame];
  line += "]";
  return line;
}

CompletedProcess spin_on_terminal(TerminalView& view, std::string_view action,
                                  std::vector<std::string> args, bool quiet) {
  // Frame 0 is drawn before the child starts; the loop draws frames from 1 onward and wraps after
  // the last, so frame 9 is followed by 0.
  console::out(spinner_line(action, 0));
  console::flush();
  auto child = process::Child::start(std::move(args));
  size_t frame = 0;
  try {
    while (!child.wait(kSpinnerStep)) {
      frame = (frame + 1) % kSpinnerFrames.size();
      view.overprint(spinner_line(action, frame));
      console::flush();
    }
  } catch (...) {
    // Ctrl-C, mostly: its report starts on a clean line, where the spinner
    // and the "^C" echoed after it were.
    view.clear_line();
    console::flush();
    throw;
  }
  view.erase(spinner_line(action, frame));

  CompletedProcess done{child.args(), child.returncode(), std::move(child.stdout_text()),
                        std::move(child.stderr_text())};
  // Without `quiet` a failed child is simply returned, its output left captured for the caller.
  if (quiet && done.returncode != 0) {
    show_output(done);
    fail(done);
  }
  return done;
}

}  // namespace

CompletedProcess chronic(std::vector<std::string> args, std::optional<process::Environment> env,
                         bool check) {
  auto done = process::run(std::move(args), {.capture = true, .env = std::move(env)});
  if (done.returncode != 0) {
    show_output(done);
    // With `check` false the output is still shown, and the failed result is returned.
    if (check) fail(done);
  }
  return done;
}

CompletedProcess spinner(std::string_view action, std::vector<std::string> args, bool quiet) {
  TerminalView view(console::out, console::stdout_is_terminal());
  if (view.is_terminal()) return spin_on_terminal(view, action, std::move(args), quiet);
  console::out(std::string(action) + "...\n");
  console::flush();
  // Both branches capture output; only with `quiet` is a failure shown and thrown.
  if (quiet) return chronic(std::move(args));
  return process::run(std::move(args), {.capture = true});
}

}  // namespace tolve
