#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "FoundationTestSupport.h"
#include "vetra/Exception.h"
#include "vetra/LogChannels.h"
#include "vetra/LogSettings.h"

namespace {

constexpr int kMax = INT_MAX;

struct Levels {
  int error, warning, info;
};

bool operator==(const Levels& a, const Levels& b) {
  return a.error == b.error && a.warning == b.warning && a.info == b.info;
}

std::ostream& operator<<(std::ostream& out, const Levels& l) {
  return out << '{' << l.error << ", " << l.warning << ", " << l.info << '}';
}

Levels levels_of(vetra::LogLevelRegistry& registry, const std::string& name) {
  const vetra::LogLevels* set = registry.find(name);
  if (!set) return {-7, -7, -7};
  return {set->levels[0], set->levels[1], set->levels[2]};
}

// A registry as the program has it when the settings are read: the channels
// "a" and "b" made full open, then every global and default level shut.
void prepare(vetra::LogLevelRegistry& registry) {
  registry.set_for("a");
  registry.set_for("b");
  registry.lower_levels(7, -INT_MAX);
}

}  // namespace

TEST(LogSettings, TextsGiveTheseLevels) {
  struct Case {
    const char* text;
    const char* set;
    Levels expected;
  } cases[] = {
      // Values raise, lower or set exactly.
      {"[a]=-2\n=3\n", "a", {3, 3, 3}},
      {"[a]=-6\n=3\n", "a", {5, 5, 5}},
      {"[a]=-6\n=-3\n", "a", {2, 2, 2}},
      {"[a]=-2\n=-3\n", "a", {1, 1, 1}},
      {"[a]=-6\n=0\n", "a", {0, 0, 0}},
      {"[a] = - *\n", "a", {-1, -1, -1}},
      {"[a]=-1\n+3\n", "a", {3, 3, 3}},
      {"[a]=-1\n*\n", "a", {kMax, kMax, kMax}},
      {"[a]=x\n", "a", {0, 0, 0}},
      {"[a]=-99999999999\n", "a", {-1, -1, -1}},
      // Kind keywords, by initial.
      {"[a]=-1\nerror=3\n", "a", {3, 0, 0}},
      {"[a]warn=-1\n", "a", {kMax, 0, kMax}},
      {"[a]\nignore=-1\n", "a", {kMax, kMax, 0}},
      {"[a]\nlevel=-1\n", "a", {0, kMax, kMax}},
      {"[a]error\n; a comment\n=-1\n", "a", {0, kMax, kMax}},
      // Stray digits and keywords not followed by a value change nothing.
      {"[a]=-1\nerror 3\n", "a", {0, 0, 0}},
      {"[a]=-1\n5 7\n", "a", {0, 0, 0}},
      // Section names: quoted, escaped, unterminated quote.
      {"[\"a\"]=-1\n", "a", {0, 0, 0}},
      {"[ 'a' ]=-1\n", "a", {0, 0, 0}},
      {"[x\\]y]=4\n", "x]y", {4, 4, 4}},
      {"[x\\ty]=4\n", "x\ty", {4, 4, 4}},
      {"[\"x\\\"y\"]=4\n", "x\"y", {4, 4, 4}},
      // "*" reaches the default set and every named set; "!" only the global one.
      {"[*]=-*\n", "a", {INT_MIN, INT_MIN, INT_MIN}},
      {"[*]=2\n[*]=-*\n", "a", {-1, -1, -1}},
      {"[*]=+*\n", "b", {kMax, kMax, kMax}},
      {"[*]=+*\n", "*", {kMax, kMax, kMax}},
      {"[!]=+*\n", "!", {kMax, kMax, kMax}},
      {"[!]=+*\n", "a", {kMax, kMax, kMax}},
      {"[!]=+*\n", "*", {INT_MIN, INT_MIN, INT_MIN}},
      // A set first named by the file starts as a copy of the default set.
      {"[*]=4\n[new]\n", "new", {4, 4, 4}},
      {"[new]=5\n", "new", {5, 5, 5}},
      // Values before any section go to the unused empty name.
      {"=3\n", "", {3, 3, 3}},
      {"=-1\n", "a", {kMax, kMax, kMax}},
      // Comments and directives.
      {"; [a]=-1\n// [b]=-1\n[a]=-2\n", "a", {1, 1, 1}},
      {"// [a]=-1\n", "a", {kMax, kMax, kMax}},
      {"[a]/x=-1\n", "a", {0, 0, 0}},
      {"#define\n[a]=-1\n[b]=-1\n", "a", {kMax, kMax, kMax}},
      {"#define\n[a]=-1\n[b]=-1\n", "b", {0, 0, 0}},
      {"#pragma once\n[a]=-1\n", "a", {0, 0, 0}},
      // The token that runs into the end of the text is not applied.
      {"[a]=-2\n=3", "a", {1, 1, 1}},
      {"[a]=-2\n=-3\n", "a", {1, 1, 1}},
      {"[a]=-2\n[b", "b", {kMax, kMax, kMax}},
      {"[a]=-2\n+", "a", {1, 1, 1}},
      {"", "a", {kMax, kMax, kMax}},
  };
  for (const Case& c : cases) {
    vetra::LogLevelRegistry registry;
    prepare(registry);
    std::istringstream in(c.text);
    vetra::parse_log_settings(in, registry);
    EXPECT_EQ(levels_of(registry, c.set), c.expected) << "text: " << c.text;
  }
}

TEST(LogSettings, ValueTexts) {
  EXPECT_EQ(vetra::log_setting_value("+*"), INT_MAX);
  EXPECT_EQ(vetra::log_setting_value("-*"), -INT_MAX);
  EXPECT_EQ(vetra::log_setting_value("*"), 0);
  EXPECT_EQ(vetra::log_setting_value("-12"), -12);
  EXPECT_EQ(vetra::log_setting_value("+7"), 7);
}

TEST(LogSettings, PlusEqualsStopsWithNotImplementedKeepingEarlierValues) {
  for (const char* op : {"+=", "-=", "+ ="}) {
    vetra::LogLevelRegistry registry;
    prepare(registry);
    std::istringstream in(std::string("[a]=-3\n[b]") + op + "4\n[b]=-1\n");
    try {
      vetra::parse_log_settings(in, registry);
      ADD_FAILURE() << op << " parsed";
    } catch (const vetra::Exception& e) {
      EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
    EXPECT_EQ(levels_of(registry, "a"), (Levels{2, 2, 2}));
    EXPECT_EQ(levels_of(registry, "b"), (Levels{kMax, kMax, kMax}));
  }
}

namespace {
void write_settings(const foundation_test::ScratchFolder& folder, const std::string& text) {
  foundation_test::write_all(folder / "game.log.ini", text);
  platform::scripted::set_executable_path(folder / "game");
}
}  // namespace

TEST(LogSettingsFile, WithoutAFileEveryChannelStaysShut) {
  IN_FRESH_PROCESS({
    foundation_test::ScratchFolder folder;
    platform::scripted::set_executable_path(folder / "game");
    vetra::set_global_log_level(7, -2147483647);
    EXPECT_FALSE(vetra::io_info_log.record(5).is_on());
    EXPECT_FALSE(vetra::exception_log.record(0).is_on());
    EXPECT_FALSE(vetra::unnamed_error_log.record(0).is_on());
    vetra::exception_log << "nothing" << std::endl;
    EXPECT_FALSE(foundation_test::exists(folder / "game.log"));
  });
}

TEST(LogSettingsFile, BangSectionOpensNamedChannelsButNotUnnamedOnes) {
  IN_FRESH_PROCESS({
    foundation_test::ScratchFolder folder;
    write_settings(folder, "[!]=+*\r\n");
    vetra::set_global_log_level(7, -2147483647);
    EXPECT_TRUE(vetra::io_info_log.record(5).is_on());
    EXPECT_TRUE(vetra::screen_system_log.record(0).is_on());
    EXPECT_FALSE(vetra::unnamed_info_log.record(0).is_on());
    // A channel made after the shutting copies the shut default set.
    vetra::LogChannel late("late.channel", vetra::log_info_flag, 0);
    EXPECT_FALSE(late.record(0).is_on());
  });
}

TEST(LogSettingsFile, ReadOnceAtTheFirstRecordRequest) {
  IN_FRESH_PROCESS({
    foundation_test::ScratchFolder folder;
    write_settings(folder, "[!]=+*\n[*]=+*\n[exception]info=-*\n");
    vetra::set_global_log_level(7, -2147483647);
    EXPECT_TRUE(vetra::exception_log.record(0).is_on());
    EXPECT_TRUE(vetra::unnamed_info_log.record(0).is_on());
    // A later file does nothing: the settings are read once.
    foundation_test::write_all(folder / "game.log.ini", "[!]=-*\n");
    EXPECT_TRUE(vetra::io_error_log.record(0).is_on());
    vetra::set_global_log_level(4, 1);
    EXPECT_FALSE(vetra::io_info_log.record(1).is_on());
    EXPECT_TRUE(vetra::io_info_log.record(0).is_on());
  });
}

TEST(LogSettingsFile, AMalformedFileNeverMakesARecordRequestThrow) {
  IN_FRESH_PROCESS({
    foundation_test::ScratchFolder folder;
    write_settings(folder, "[!]=+*\n[exception]=-1\n+= 3\n[vetra.io]=-1\n");
    vetra::set_global_log_level(7, -2147483647);
    vetra::LogRecord first;
    EXPECT_NO_THROW(first = vetra::exception_log.record(0));
    EXPECT_TRUE(first.is_on());
    first = vetra::LogRecord();
    EXPECT_FALSE(vetra::exception_log.record(1).is_on());
    EXPECT_TRUE(vetra::io_info_log.record(5).is_on());
    // Loading ended its suspension of the global set.
    EXPECT_EQ(vetra::log_levels().global().suspend_count, 0);
  });
}

TEST(LogSettingsFile, ASettingsNameThatIsNoReadableFileAppliesNothing) {
  IN_FRESH_PROCESS({
    foundation_test::ScratchFolder folder;
    ::mkdir((folder / "game.log.ini").c_str(), 0755);
    platform::scripted::set_executable_path(folder / "game");
    vetra::set_global_log_level(7, -2147483647);
    EXPECT_FALSE(vetra::exception_log.record(0).is_on());
    EXPECT_EQ(vetra::log_levels().global().suspend_count, 0);
    EXPECT_FALSE(foundation_test::exists(folder / "game.log"));
  });
}

TEST(LogSettings, AnyTextParsesWithoutFaultOrNotImplemented) {
  // Texts made of the grammar's significant characters: parsing ends on every
  // one of them, either normally or with the one exception it may throw.
  const char alphabet[] = "[]\"'\\=+-*;/#ewi0123456789 \t\r\n!x";
  unsigned state = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(state % 40);
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      text += alphabet[(state >> 16) % (sizeof alphabet - 1)];
    }
    state = state * 1103515245u + 12345u;
    vetra::LogLevelRegistry registry;
    prepare(registry);
    std::istringstream in(text);
    try {
      vetra::parse_log_settings(in, registry);
    } catch (const vetra::Exception& e) {
      EXPECT_STREQ(e.what(), "NOT IMPLEMENTED") << text;
    }
  }
}
