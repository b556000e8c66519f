/*
 * Checks the parser that make_parser builds for version "1.2.3": the values it stores in Args,
 * defaults included, and how an invalid command line, --version and -h end the run. Command lines
 * that succeed go through parse; those that must end the run go through run_to_exit, which catches
 * the parser's Exit and captures both streams. Invalid command lines are parameterised cases, and
 * each one checks for status 2, an empty stdout, and the start and end of stderr.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include "system/errors.h"

namespace tolve::cli {
namespace {

using Argv = std::vector<std::string>;

// A new parser is built for each call; the version given here is the one the --version test
// expects to see printed.
Args parse(const Argv& argv) { return make_parser("1.2.3").parse(argv); }

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs a command line that must end the run, capturing both streams.
Outcome run_to_exit(const Argv& argv) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // If parse returns instead of throwing, status stays -1, so a command line that unexpectedly
  // succeeds fails every status check.
  int status = -1;
  // Only Exit is caught; any other exception escapes and fails the test.
  try {
    parse(argv);
  } catch (const Exit& e) {
    status = e.status;
  }
  auto out = testing::internal::GetCapturedStdout();
  return {status, out, testing::internal::GetCapturedStderr()};
}

TEST(CommandLine, TopLevelOptionsBeforeTheCommand) {
  EXPECT_EQ(parse({"clean"}).directory, ".");
  EXPECT_EQ(parse({"-C", "sub", "status"}).directory, "sub");
  // A value attached directly to the short option counts as its argument.
  EXPECT_EQ(parse({"-Csub", "status"}).directory, "sub");
  EXPECT_EQ(parse({"--directory=a/../b", "status"}).directory, "a/../b");
  // When -C is repeated, the last value wins.
  EXPECT_EQ(parse({"-C", "x", "-C", "y", "clean"}).directory, "y");
  EXPECT_EQ(parse({"config-diff"}).command, "config-diff");
  // "--" ends the options; the command word may follow it.
  EXPECT_EQ(parse({"--", "status"}).command, "status");
}

TEST(CommandLine, RequirementsExtrasAreAListInTheOrderGiven) {
  EXPECT_EQ(parse({"requirements"}).extras, Argv{});
  // Duplicates and their order are kept, so "web" appears twice.
  EXPECT_EQ(parse({"requirements", "web", "test", "web"}).extras, (Argv{"web", "test", "web"}));
  // A command word is a value here, not a second command.
  EXPECT_EQ(parse({"requirements", "test", "build"}).extras, (Argv{"test", "build"}));
  // After "--", "-x" is taken as a value, not as an option.
  EXPECT_EQ(parse({"requirements", "--", "-x"}).extras, Argv{"-x"});
}

TEST(CommandLine, TestDefaults) {
  const Args args = parse({"test"});
  EXPECT_FALSE(args.wheel);
  EXPECT_EQ(args.arch, "x86_64");
  EXPECT_EQ(args.libc, "glibc");
  EXPECT_EQ(args.python, std::nullopt);
  EXPECT_EQ(args.setup, std::nullopt);
  EXPECT_EQ(args.teardown, std::nullopt);
  EXPECT_EQ(args.path, "tests/");
}

TEST(CommandLine, TestOptionsAndPath) {
  // An empty --python gives "" rather than nullopt, the "=" form lets a value such as "-t" start
  // with '-', and the path may stand between options.
  const Args args = parse({"test", "--wheel", "--arch", "riscv64", "--libc=musl", "--python", "",
                           "--setup", "apk add x; -y", "tests/unit", "--teardown=-t"});
  EXPECT_TRUE(args.wheel);
  EXPECT_EQ(args.arch, "riscv64");
  EXPECT_EQ(args.libc, "musl");
  EXPECT_EQ(args.python, "");
  EXPECT_EQ(args.setup, "apk add x; -y");
  EXPECT_EQ(args.teardown, "-t");
  EXPECT_EQ(args.path, "tests/unit");
  EXPECT_EQ(parse({"test", "-"}).path, "-");  // "-" alone is a value, as for standard input
}

TEST(CommandLine, BuildFlags) {
  const Args none = parse({"build"});
  EXPECT_FALSE(none.sdist || none.wheel || none.native_wheel || none.executable ||
               none.no_compress || none.no_lto);
  // Flags may come in any order; --arch has no list of choices, so "anything" is accepted.
  const Args all = parse({"build", "--no-lto", "--executable", "--sdist", "--wheel",
                          "--native-wheel", "--no-compress", "--arch", "anything"});
  EXPECT_TRUE(all.sdist && all.wheel && all.native_wheel && all.executable && all.no_compress &&
              all.no_lto);
  EXPECT_EQ(all.arch, "anything");
}

TEST(CommandLine, ColourHasTwoSpellings) {
  EXPECT_TRUE(parse({"lint", "--color"}).colour);
  EXPECT_TRUE(parse({"lint", "--colour"}).colour);
  const Args args = parse({"config-diff", "--workflow", "--color"});
  EXPECT_TRUE(args.workflow && args.colour);
  EXPECT_FALSE(args.fix);
  EXPECT_TRUE(parse({"lint", "--fix"}).fix);
}

TEST(CommandLine, InitValues) {
  const Args none = parse({"init"});
  // Each of init's five values stays nullopt when it is not given.
  for (const auto& field :
       {none.name, none.description, none.author_name, none.author_email, none.license}) {
    EXPECT_EQ(field, std::nullopt);
  }
  // "--description=" gives an empty string, which differs from an absent value.
  const Args args = parse({"init", "--name", "demo", "--description=", "--author-name", "A B",
                           "--author-email", "a@b", "--license", "MIT"});
  EXPECT_EQ(args.name, "demo");
  EXPECT_EQ(args.description, "");
  EXPECT_EQ(args.author_name, "A B");
  EXPECT_EQ(args.author_email, "a@b");
  EXPECT_EQ(args.license, "MIT");
}

struct InvalidCase {
  Argv argv;
  std::string usage;    // the usage shown: the top level's or the command's
  std::string message;  // the error line
};

// Lets gtest name each parameterised case by its argv words in failure output.
void PrintTo(const InvalidCase& c, std::ostream* os) {
  for (const auto& arg : c.argv) *os << arg << " ";
}

class InvalidCommandLine : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidCommandLine, PrintsUsageAndErrorOnStderrWithStatusTwo) {
  const Outcome outcome = run_to_exit(GetParam().argv);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  // Only the start and end of stderr are checked, so a case can name just the first usage line and
  // the final error text.
  EXPECT_TRUE(outcome.err.starts_with(GetParam().usage)) << outcome.err;
  EXPECT_TRUE(outcome.err.ends_with(GetParam().message + "\n")) << outcome.err;
}

// Cases that expect this first line are errors found by the top-level parser, including leftover
// words after a command such as "-C sub" after status.
const std::string kTop = "usage: tolve [-h] [--version] [-C DIRECTORY]\n";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, InvalidCommandLine,
    testing::Values(
        InvalidCase{{}, kTop, "tolve: error: the following arguments are required: command"},
        InvalidCase{{"-C", "x"}, kTop, "the following arguments are required: command"},
        InvalidCase{{"bogus"},
                    kTop,
                    "tolve: error: argument command: invalid choice: 'bogus' (choose from "
                    "'requirements', 'test', 'build', 'clean', 'lint', 'status', 'config-diff', "
                    "'init')"},
        InvalidCase{{"--bogus", "clean"}, kTop, "tolve: error: unrecognized arguments: --bogus"},
        InvalidCase{{"status", "--version"}, kTop, "unrecognized arguments: --version"},
        InvalidCase{{"status", "-C", "sub"}, kTop, "unrecognized arguments: -C sub"},
        InvalidCase{{"--sdist", "build"}, kTop, "unrecognized arguments: --sdist"},
        InvalidCase{{"clean", "x"}, kTop, "unrecognized arguments: x"},
        InvalidCase{{"test", "a", "b"}, kTop, "unrecognized arguments: b"},
        InvalidCase{{"-C"}, kTop, "tolve: error: argument -C/--directory: expected one argument"},
        InvalidCase{{"init", "--name"},
                    "usage: tolve init [-h]",
                    "tolve init: error: argument --name: expected one argument"},
        InvalidCase{{"test", "--python", "--wheel"},
                    "usage: tolve test [-h]",
                    "argument --python: expected one argument"},
        InvalidCase{{"build", "--libc", "alpine"},
                    "usage: tolve build [-h]",
                    "tolve build: error: argument --libc: invalid choice: 'alpine' (choose from "
                    "'glibc', 'musl')"},
        // A value is quoted as Python's repr() quotes it.
        InvalidCase{{"build", "--libc", "a'b\"c"},
                    "usage: tolve build [-h]",
                    "tolve build: error: argument --libc: invalid choice: 'a\\'b\"c' (choose from "
                    "'glibc', 'musl')"},
        InvalidCase{{"test", "--libc="},
                    "usage: tolve test",
                    "invalid choice: '' (choose from 'glibc', 'musl')"},
        InvalidCase{{"lint", "--color=yes"},
                    "usage: tolve lint [-h] [--fix] [--workflow] [--colour]\n",
                    "argument --colour/--color: ignored explicit argument 'yes'"},
        InvalidCase{{"--version=1"}, kTop, "argument --version: ignored explicit argument '1'"}));

// --version acts as soon as it is seen, so neither a following command nor the invalid "bogus" is
// checked.
TEST(CommandLine, VersionPrintsAndEndsAlsoBeforeACommand) {
  for (const Argv& argv :
       {Argv{"--version"}, Argv{"--version", "status"}, Argv{"-C", "x", "--version", "bogus"}}) {
    const Outcome outcome = run_to_exit(argv);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "tolve 1.2.3\n");
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(CommandLine, TopLevelHelp) {
  const Outcome outcome = run_to_exit({"-h"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // The second usage line wraps the command choices so they line up under the text after "usage:
  // ".
  EXPECT_EQ(outcome.out,
            "usage: tolve [-h] [--version] [-C DIRECTORY]\n"
            "             {requirements,test,build,clean,lint,status,config-diff,init} ...\n"
            "\n"
            "A Python module to replace Makefile workflows.\n"
            "\n"
            "positional arguments:\n"
            "  {requirements,test,build,clean,lint,status,config-diff,init}\n"
            "    requirements        Create .venv and install dependencies\n"
            "    test                Run tests (default: all tests in tests/)\n"
            "    build               Build wheel and source distribution\n"
            "    clean               Remove build artifacts\n"
            "    lint                Run linting\n"
            "    status              Output status information\n"
            "    config-diff         Compare project's pyproject.toml against template\n"
            "    init                Initialize a new project\n"
            "\n"
            "options:\n"
            "  -h, --help            show this help message and exit\n"
            "  --version             show program's version number and exit\n"
            "  -C DIRECTORY, --directory DIRECTORY\n"
            "                        Change to DIRECTORY before doing anything\n");
}

TEST(CommandLine, CommandHelp) {
  // --help within lint prints lint's help and ends with status 0 before the later "--bogus" is
  // reported.
  const Outcome outcome = run_to_exit({"lint", "--color", "--help", "--bogus"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "usage: tolve lint [-h] [--fix] [--workflow] [--colour]\n"
            "\n"
            "options:\n"
            "  -h, --help         show this help message and exit\n"
            "  --fix              Automatically fix issues where supported\n"
            "  --workflow         Do a comparison of the workflow and outut the diff\n"
            "  --colour, --color  Force colour output even when not on a tty\n");
  // requirements' help has a positional section with extras in a narrower column than lint's
  // options.
  EXPECT_TRUE(run_to_exit({"requirements", "-h"}).out.find("\npositional arguments:\n  extras  ") !=
              std::string::npos);
}

}  // namespace
}  // namespace tolve::cli
