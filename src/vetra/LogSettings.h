#pragma once
// The log settings file "<executable>.log.ini", read once, at the first
// record request of the process. Sections name a level set ("[!]" global,
// "[*]" default, "[name]" a channel); values ("=5", "=-*", "*", "+3") change
// the levels of the kind named just before ("error", "warning", "info", or any
// word with those initials) or of all three kinds.
//
//   [!] = +*
//   [*] = +*
//   [exception] info = -*
#include <istream>
#include <string>

#include "vetra/Log.h"

namespace vetra {

class LogSettingsTokenizer {
 public:
  enum Kind { end, section, comment, directive, keyword, value, other };
  struct Token {
    Kind kind = end;
    std::string text;  // section name, directive text, value text
    int log_kind = 0;  // for keywords
  };

  explicit LogSettingsTokenizer(const std::string& text) : text_(text) {}

  // Throws vetra::Exception "NOT IMPLEMENTED" on "+=" and "-=".
  Token next();
  // Whether the end of the text was met while reading so far.
  bool hit_end() const { return hit_end_; }

 private:
  bool get(char& c);
  void unget() { --pos_; }
  void skip_space();
  std::string read_name(char stop_quote, bool first_plain, char first);
  void read_value(Token& token, char sign);

  std::string text_;
  std::size_t pos_ = 0;
  bool hit_end_ = false;
};

// A value text as a number: "+*" the largest int, "-*" its negative, else a
// decimal integer ("*" reads as 0), saturated to the int range.
int log_setting_value(const std::string& text);

// Applies a settings text. The token during whose reading the text ended is
// not applied. Throws "NOT IMPLEMENTED" for "+=" and "-=", keeping what was
// applied before.
void parse_log_settings(std::istream& in, LogLevelRegistry& registry);
void parse_log_settings(std::istream& in);

// Reads the settings file beside the executable and applies it, with logging
// suspended meanwhile. Never throws: a malformed file stops the parsing and
// what was applied stays in force.
void load_log_settings();
// load_log_settings at the first call in the process only.
void load_log_settings_once();

}  // namespace vetra
