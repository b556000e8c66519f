#include "local/lint.h"

#include <fmt/format.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <thread>
#include <utility>

#include "local/quiet_run.h"
#include "local/virtual_env.h"
#include "project/project_config.h"
#include "system/console.h"
#include "system/subprocess.h"
#include "system/terminal_view.h"
#include "system/thread_pool.h"

namespace tolve {
namespace {

using Pending = std::shared_future<StepResult>;

constexpr auto kPollInterval = std::chrono::milliseconds(100);

struct LintStep {
  std::string name;
  std::vector<std::string> args;
};

std::vector<LintStep> step_table(bool fix, bool workflow, bool colour) {
  LintStep ruff{"ruff", {"check"}};
  if (fix) ruff.args.push_back("--fix");
  LintStep config_check{"tolve", {"config-diff"}};
  if (workflow) config_check.args.push_back("--workflow");
  if (colour) config_check.args.push_back("--colour");
  return {
      std::move(ruff),
      {"basedpyright", {"--project=pyproject.toml"}},
      {"dodgy", {"--zero-exit"}},
      {"pyroma", {"."}},
      std::move(config_check),
  };
}

// The extras the linters need installed with the project.
std::vector<std::string> lint_extras(const std::vector<std::string>& names) {
  std::vector<std::string> selected;
  for (const auto& name : names) {
    if (name == "test" || name == "dev" || name == "lint") selected.push_back(name);
  }
  return selected;
}

std::string status_line(const std::string& name, const StepResult& result) {
  if (result.returncode == 0) return name + ": PASS";
  return fmt::format("{}: FAIL ({})", name, result.returncode);
}

// One step of the block: its status once it has finished (reading the
// result throws the error of a step that could not run), else the spinner.
std::string live_line(const std::string& name, const Pending& pending, size_t frame) {
  if (is_done(pending)) return status_line(name, pending.get());
  return fmt::format("{}: [{}]", name, kSpinnerFrames[frame]);
}

using Futures = std::vector<std::pair<std::string, Pending>>;

bool all_done(const Futures& futures) {
  for (const auto& [_, pending] : futures) {
    if (!is_done(pending)) return false;
  }
  return true;
}

// Draws the block of status lines, one for each step.
void draw_live_view(TerminalView& view, const Futures& futures, size_t frame) {
  view.draw_block(futures.size(), [&](size_t i) {
    const auto& [name, pending] = futures[i];
    return live_line(name, pending, frame);
  });
  console::flush();
}

// Acts on Ctrl-C: the steps are called off first, so that their children
// are stopped and the pool's join waits only for that. The cursor is on the
// first line of the block, the rest of which is cleared already: clearing
// that line too lets the report of the interrupt start on a clean line.
void check_interrupt(std::stop_source& steps) {
  try {
    process::check_interrupt();
  } catch (...) {
    steps.request_stop();
    TerminalView(console::out, console::stdout_is_terminal()).clear_line();
    console::flush();
    throw;
  }
}

// Polls until every step has finished; on a terminal each poll redraws the
// steps' status. Whether stdout is a terminal is asked afresh each time.
// Ctrl-C is looked for once more after the last step ends, as the same
// signal may have ended the steps' children.
void wait_for_steps(const Futures& futures, std::stop_source& steps) {
  size_t frame = 0;
  while (true) {
    check_interrupt(steps);
    if (all_done(futures)) return;
    TerminalView view(console::out, console::stdout_is_terminal());
    if (view.is_terminal()) {
      frame = (frame + 1) % kSpinnerFrames.size();
      draw_live_view(view, futures, frame);
    }
    // The block stays up for one poll, then the cursor goes back to its
    // first line for the next drawing, or the report, to overwrite.
    std::this_thread::sleep_for(kPollInterval);
    view.clear_block(futures.size());
  }
}

// Prints each step's status, and the output of each failed one; returns
// how many failed.
int report(const Futures& futures) {
  int failed = 0;
  for (const auto& [name, pending] : futures) {
    const StepResult& result = pending.get();
    console::out(status_line(name, result) + "\n");
    if (result.returncode == 0) continue;
    console::out(result.stdout_text + "\n");
    console::err(result.stderr_text + "\n");
    ++failed;
  }
  if (failed != 0) console::out(fmt::format("{} failed\n", failed));
  return failed;
}

// The module path in front of the previous search path. Splitting the
// previous value at ":" and joining the pieces again gives it back as it
// was, so it is appended whole; unset counts as empty, leaving the ":".
std::string python_path_with(const std::filesystem::path& module_path,
                             const process::Environment& env) {
  auto previous = env.find("PYTHONPATH");
  return module_path.string() + ":" + (previous == env.end() ? "" : previous->second);
}

process::CompletedProcess run_config_check(const std::vector<std::string>& args,
                                           const std::filesystem::path& module_path) {
  process::Environment env = process::current_environment();
  env["PYTHONPATH"] = python_path_with(module_path, env);
  std::vector<std::string> command = {"tolve"};
  command.insert(command.end(), args.begin(), args.end());
  return process::run(std::move(command), {.capture = true, .env = std::move(env)});
}

// Runs every step at once, one worker each, and waits for all of them.
// The pool is shut down, waiting for its workers, however this returns.
Futures run_steps(const VirtualEnvironment& venv, const std::vector<LintStep>& steps,
                  const std::filesystem::path& module_path) {
  ThreadPool pool(steps.size());
  std::stop_source stop;
  Futures futures;
  for (const auto& step : steps) {
    futures.emplace_back(step.name,
                         pool.submit([&venv, &module_path, &step, token = stop.get_token()] {
                           process::StopScope scope(token);
                           return run_lint_async(venv, step.name, step.args, module_path);
                         }));
  }
  if (!console::stdout_is_terminal()) console::out("Running linters...\n");
  wait_for_steps(futures, stop);
  return futures;
}

}  // namespace

StepResult run_lint_async(const VirtualEnvironment& venv, const std::string& tool,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& module_path) {
  process::CompletedProcess done;
  if (tool == "tolve") {
    done = run_config_check(args, module_path);
  } else {
    std::vector<std::string> module_args = {"-um", tool};
    module_args.insert(module_args.end(), args.begin(), args.end());
    done = venv.run(module_args, {.capture_output = true});
  }
  return {done.returncode, std::move(done.stdout_text).value_or(""),
          std::move(done.stderr_text).value_or("")};
}

int run_lint(const VirtualEnvironment& venv, const ProjectConfig& config, bool fix, bool workflow,
             bool colour, const std::filesystem::path& module_path) {
  std::vector<std::string> extras = extra_names(config);
  venv.ensure_lint_tools(extras);
  venv.install(lint_extras(extras));

  return report(run_steps(venv, step_table(fix, workflow, colour), module_path));
}

}  // namespace tolve
