/*
 * Tests the command-line helpers: splitting a raw command-line string into name/value options
 * after the program name, rebuilding that string from argv, recognising absolute file names,
 * reading leading decimals, and scanning numbered demo files. optionsOf passes the text through
 * CommandLineArguments and SplitCommandLineOptions and collects each callback pair in order, so
 * each case compares the complete option list.
 */
#include "kavo/app/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

Options optionsOf(const std::string& commandLine) {
  Options out;
  Kavo::SplitCommandLineOptions(Kavo::CommandLineArguments(commandLine),
                                [&](const std::string& n, const std::string& v) {
                                  out.emplace_back(n, v);
                                });
  return out;
}

TEST(CommandLine, SplitsOptionsAsTheProcessGaveThem) {
  struct Case {
    const char* line;
    Options expected;
  };
  // Quotes may wrap just the value or the whole option. A missing closing quote drops every
  // argument, runs of spaces make no empty options, and names keep their case.
  const Case cases[] = {
      {"\"C:\\Games\\My Game\\game.exe\" -play", {{"-play", ""}}},
      {"game.exe -demofile=\"my demo.dmo\"", {{"-demofile", "my demo.dmo"}}},
      {"game.exe \"-demofile=my demo.dmo\" -record", {{"-demofile", "my demo.dmo"}, {"-record", ""}}},
      {"game.exe -play", {{"-play", ""}}},
      {"game.exe", {}},
      {"\"game.exe -play", {}},  // no closing quote: no arguments
      {"game.exe -record  -play", {{"-record", ""}, {"-play", ""}}},
      {"game.exe =x -play", {}},  // '=' stays seen, so -play lands in the value
      {"game.exe -recnum=3 -changedir=/tmp", {{"-recnum", "3"}, {"-changedir", "/tmp"}}},
      {"game.exe -PLAY", {{"-PLAY", ""}}},
  };
  // The raw line is printed on failure to show which case broke.
  for (const Case& c : cases) EXPECT_EQ(optionsOf(c.line), c.expected) << c.line;
}

TEST(CommandLine, ArgvRoundTripsThroughTheCommandLineText) {
  // The program path and a value both contain spaces, so SetProcessCommandLine must quote them for
  // the split to give back the same two options.
  const char* argv[] = {"/opt/my game/lumaris", "-demofile=a b.dmo", "-play"};
  Kavo::SetProcessCommandLine(3, argv);
  EXPECT_EQ(optionsOf(Kavo::GetProcessCommandLine()),
            (Options{{"-demofile", "a b.dmo"}, {"-play", ""}}));
}

TEST(CommandLine, AbsoluteNamesAndDecimals) {
  // A drive prefix, a backslash inside the name and a leading slash each count as absolute; a bare
  // name does not.
  EXPECT_TRUE(Kavo::IsAbsoluteFileName("C:demo.dmo"));
  EXPECT_TRUE(Kavo::IsAbsoluteFileName("ab\\demo.dmo"));
  EXPECT_TRUE(Kavo::IsAbsoluteFileName("/home/x.dmo"));
  EXPECT_FALSE(Kavo::IsAbsoluteFileName("d"));
  EXPECT_FALSE(Kavo::IsAbsoluteFileName("demo.dmo"));
  // ReadDecimal stops at the first non-digit, gives 0 when there are no digits, accepts a leading
  // minus, and clamps overflow to 2147483647.
  EXPECT_EQ(Kavo::ReadDecimal("12abc"), 12);
  EXPECT_EQ(Kavo::ReadDecimal("x"), 0);
  EXPECT_EQ(Kavo::ReadDecimal("-4"), -4);
  EXPECT_EQ(Kavo::ReadDecimal("99999999999999"), 2147483647);
}

TEST(CommandLine, NumberedDemosDeleteTheOldestWhenFull) {
  namespace fs = std::filesystem;
  // The directory name carries the process id so that parallel test runs do not share files.
  const fs::path dir = fs::temp_directory_path() / ("kavo_demos_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Only names of the form kavoapp<digits>.dmo should count, so kavoappx.dmo and other5.dmo are
  // decoys.
  for (const char* n : {"kavoapp3.dmo", "kavoapp4.dmo", "kavoapp9.dmo", "kavoappx.dmo", "other5.dmo"})
    std::ofstream(dir / n) << "x";

  // The result is the highest number found, 9; three recordings fit under a limit of five, so
  // nothing is deleted.
  EXPECT_EQ(Kavo::ScanNumberedDemos(dir.string(), "kavoapp", 5, true), 9);
  EXPECT_TRUE(fs::exists(dir / "kavoapp3.dmo")) << "three recordings are below the limit of five";
  // At a limit of three the three recordings are full, so kavoapp3 is deleted and kavoapp4 is
  // kept.
  EXPECT_EQ(Kavo::ScanNumberedDemos(dir.string(), "kavoapp", 3, true), 9);
  EXPECT_FALSE(fs::exists(dir / "kavoapp3.dmo"));
  EXPECT_TRUE(fs::exists(dir / "kavoapp4.dmo"));
  // A directory that does not exist yields 0.
  EXPECT_EQ(Kavo::ScanNumberedDemos((dir / "missing").string(), "kavoapp", 3, true), 0);
  fs::remove_all(dir);
}

}  // namespace
