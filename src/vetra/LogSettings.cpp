/*
 * Turns the settings text into changes of the level registry. The tokenizer walks an in-memory
 * copy of the text by index. parse_log_settings tracks the current section and the last
 * non-comment token, and applies each value either to one kind or to all three. load_log_settings
 * reads the file with logging suspended, and load_log_settings_once limits that to one load per
 * process.
 */
#include "vetra/LogSettings.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdint>
#include <iterator>
#include <sstream>

#include "vetra/Exception.h"
#include "vetra/File.h"
#include "vetra/Path.h"

namespace vetra {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char escaped(char c) {
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return c;
  }
}

// Positive values only raise a level ("=5" over 3 gives 5), zero sets it to 0, and "-*" lowers it
// to at most -1 so that even level-0 records are refused. Any other -n lowers it to at most n - 1
// ("-3" over 10 gives 2), the same rule set_global_log_level follows.
void apply_value(LogLevels& set, int kind, int v) {
  int& level = set.levels[kind];
  if (v > 0) {
    if (level < v) level = v;
  } else if (v == 0) {
    level = 0;
  } else if (v == -INT_MAX) {
    if (level > -1) level = -1;
  } else {
    const int limit = -v - 1;
    if (level > limit) level = limit;
  }
}

}  // namespace

bool LogSettingsTokenizer::get(char& c) {
  if (pos_ >= text_.size()) {
    hit_end_ = true;
    // Keep unget() balanced with a read that found nothing.
    ++pos_;
    return false;
  }
  c = text_[pos_++];
  return true;
}

void LogSettingsTokenizer::skip_space() {
  char c;
  while (get(c)) {
    if (!is_space(c)) {
      unget();
      return;
    }
  }
  unget();
}

std::string LogSettingsTokenizer::read_name(char stop_quote, bool first_plain, char first) {
  std::string name;
  if (first_plain) name += first;
  char c;
  while (get(c)) {
    // A name ends at ']' or at its opening quote, and that terminator is consumed; a backslash
    // passes the next character through escaped(), so "[a\]b]" names the set "a]b".
    if (c == ']' || (stop_quote && c == stop_quote)) return name;
    if (c == '\\') {
      if (!get(c)) break;
      name += escaped(c);
    } else {
      name += c;
    }
  }
  unget();
  return name;
}

void LogSettingsTokenizer::read_value(Token& token, char sign) {
  token.kind = value;
  skip_space();
  char c;
  if (!get(c)) {
    unget();
    token.text = sign ? std::string(1, sign) + "*" : "*";
    return;
  }
  if (!sign && (c == '+' || c == '-')) {
    sign = c;
    skip_space();
    if (!get(c)) {
      unget();
      token.text = std::string(1, sign) + "*";
      return;
    }
  }
  if (c == '*') {
    token.text = sign == '-' ? "-*" : "+*";
    return;
  }
  if (is_digit(c)) {
    token.text = sign ? std::string(1, sign) : std::string();
    token.text += c;
    while (get(c)) {
      if (!is_digit(c)) {
        unget();
        return;
      }
      token.text += c;
    }
    unget();
    return;
  }
  unget();
  token.text = sign ? std::string(1, sign) + "*" : "*";
}

LogSettingsTokenizer::Token LogSettingsTokenizer::next() {
  Token token;
  skip_space();
  char c;
  if (!get(c)) {
    unget();
    token.kind = end;
    return token;
  }
  switch (c) {
    case '[': {
      token.kind = section;
      skip_space();
      char first;
      if (!get(first)) {
        unget();
        return token;
      }
      if (first == '"' || first == '\'') {
        token.text = read_name(first, false, 0);
        skip_space();
        char closing;
        if (!get(closing)) unget();
      } else {
        token.text = read_name(0, true, first);
      }
      return token;
    }
    case ';':
      token.kind = comment;
      while (get(c) && c != '\n') {}
      if (hit_end_) unget();
      return token;
    case '/':
      if (get(c)) {
        if (c == '/') {
          token.kind = comment;
          while (get(c) && c != '\n') {}
          if (hit_end_) unget();
          return token;
        }
      } else {
        unget();
      }
      token.kind = other;
      return token;
    case '#': {
      token.kind = directive;
      // The directive word and the spaces after it are skipped, and the rest of the line is kept
      // as text; the parser ignores it, yet it still counts as the previous token.
      while (get(c) && is_letter(c)) {}
      unget();
      skip_space();
      while (get(c) && c != '\n') token.text += c;
      if (hit_end_) unget();
      return token;
    }
    case 'e':
    case 'w':
    case 'i':
      token.kind = keyword;
      // Only the first letter picks the kind, so "err", "warnings" and "info" all work; the rest
      // of the word just goes into the text.
      token.log_kind = c == 'e' ? log_error : c == 'w' ? log_warning : log_info;
      token.text = c;
      while (get(c)) {
        if (!is_letter(c)) {
          unget();
          return token;
        }
        token.text += c;
      }
      unget();
      return token;
    case '=':
      read_value(token, 0);
      return token;
    case '+':
    case '-': {
      const char sign = c;
      skip_space();
      if (!get(c)) {
        unget();
        token.kind = end;
        return token;
      }
      if (c == '=') throw_exception("NOT IMPLEMENTED");
      unget();
      read_value(token, sign);
      return token;
    }
    case '*':
      token.kind = value;
      token.text = "+*";
      return token;
    default:
      token.kind = other;
      return token;
  }
}

int log_setting_value(const std::string& text) {
  // "+*" and "-*" are exact two-character forms; anything else is an optional sign and leading
  // digits with the magnitude capped at INT_MAX, so "-99999999999" also gives -INT_MAX and acts
  // like "-*".
  if (text.size() == 2 && text[1] == '*') {
    if (text[0] == '+') return INT_MAX;
    if (text[0] == '-') return -INT_MAX;
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t v = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > INT_MAX) v = INT_MAX;
  }
  return static_cast<int>(negative ? -v : v);
}

void parse_log_settings(std::istream& in, LogLevelRegistry& registry) {
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LogSettingsTokenizer tokens(text);
  std::string current;
  bool has_previous = false;
  LogSettingsTokenizer::Token previous;
  for (;;) {
    LogSettingsTokenizer::Token token = tokens.next();
    // A token whose reading met the end of the text is dropped: in "[x] = 5" with no character
    // after the 5, the digit loop reads past the end, so the value is never applied.
    if (token.kind == LogSettingsTokenizer::end || tokens.hit_end()) break;
    switch (token.kind) {
      case LogSettingsTokenizer::section:
        current = token.text;
        registry.set_for(current);
        break;
      case LogSettingsTokenizer::value: {
        LogLevels& target = registry.set_for(current);
        const int v = log_setting_value(token.text);
        // Only a keyword directly before the value, comments aside, narrows it to one kind: "info
        // = 3" sets information only, while "[x] = 3" sets all three.
        if (has_previous && previous.kind == LogSettingsTokenizer::keyword) {
          apply_value(target, previous.log_kind, v);
        } else {
          for (int kind = 0; kind < 3; ++kind) apply_value(target, kind, v);
        }
        // Named sets take over the new default values, so a section placed before "[*]" loses its
        // own settings.
        if (current == "*") registry.spread_defaults();
        break;
      }
      default:
        break;
    }
    if (token.kind != LogSettingsTokenizer::comment) {
      previous = token;
      has_previous = true;
    }
  }
}

void parse_log_settings(std::istream& in) { parse_log_settings(in, log_levels()); }

void load_log_settings() {
  LogLevels& global = log_levels().global();
  // Suspending the global set keeps records made while the file is opened and read, such as the
  // file layer's own, from being written.
  ++global.suspend_count;
  try {
    // The name has no folder, so open_writable_file, when reading, looks only beside the
    // executable.
    const std::string name = module_base_name() + ".log.ini";
    File file;
    if (open_writable_file(file, name.c_str(), open_mode::in)) {
      std::string text;
      char chunk[file_buffer_size];
      for (;;) {
        const int got = file.read(chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
      }
      std::istringstream in(text);
      parse_log_settings(in);
    }
  } catch (...) {
    // A malformed file keeps what was applied before the fault.
  }
  --global.suspend_count;
}

void load_log_settings_once() {
  static std::atomic<bool> loaded{false};
  // exchange sets the flag before loading, so only the first caller loads; later callers return at
  // once without waiting for that load to finish.
  if (!loaded.exchange(true)) load_log_settings();
}

}  // namespace vetra
