// Commands whose work this version does not do yet: each says so and fails.
#include <fmt/format.h>

#include "commands.h"
#include "errors.h"

namespace tolve {
namespace {

[[noreturn]] void not_available(const Args& args) {
  throw RuntimeError(fmt::format("'tolve {}' is not available in this version", args.command));
}

}  // namespace

int cmd_test(const Args& args, const Parser&) { not_available(args); }
int cmd_build(const Args& args, const Parser&) { not_available(args); }
int cmd_clean(const Args& args, const Parser&) { not_available(args); }
int cmd_lint(const Args& args, const Parser&) { not_available(args); }
int cmd_status(const Args& args, const Parser&) { not_available(args); }

}  // namespace tolve
