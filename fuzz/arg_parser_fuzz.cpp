// The command line: arguments separated by NUL bytes. The parser yields a
// command, or ends with status 0 (help, version) or 2 (an invalid line).
#include "cli/args.h"
#include "cli/cli_options.h"
#include "system/errors.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tolve::fuzz::expect;
  static const auto parser = tolve::cli::make_parser("0.0.0");
  std::vector<std::string> argv;
  if (size > 0) argv = tolve::fuzz::parts(data, size, size + 1);
  try {
    tolve::Args args = parser.parse(argv);
    expect(!args.command.empty(), "a parsed line names its command");
  } catch (const tolve::Exit& exit) {
    expect(exit.status == 0 || exit.status == 2, "help, version or an error");
  }
  return 0;
}
