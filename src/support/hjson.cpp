#include "support/hjson.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/error.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/utf8.h"

namespace orvanta {

namespace {

// Thrown inside the parser; turned into Error with line and column at the top, so that the
// position is computed once, for the one error that is reported.
struct ParseFailure {
  size_t pos;
  std::string message;
};

bool isSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool isPunctuator(char c) {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':';
}
std::string withPosition(std::string_view text, size_t pos, const std::string& message) {
  pos = std::min(pos, text.size());
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < pos; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  size_t column = 1;
  for (size_t i = lineStart; i < pos; ++i) {
    if (!isUtf8Continuation(text[i])) ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool isJsonNumber(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  auto digits = [&] {
    const size_t from = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    return i > from;
  };
  if (i < n && s[i] == '-') ++i;
  if (i < n && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < n && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n;
}

// The value that a quoteless text stands for when it is a literal or a number.
std::optional<ordered_json> literal(std::string_view s) {
  if (s == "true") return ordered_json(true);
  if (s == "false") return ordered_json(false);
  if (s == "null") return ordered_json(nullptr);
  if (!isJsonNumber(s)) return std::nullopt;
  // nlohmann's number conversion picks unsigned/signed/double as for JSON and is independent
  // of the C locale. Overflow throws: such a text is no number.
  try {
    ordered_json number = ordered_json::parse(s);
    if (number.is_number_float() && !std::isfinite(number.get<double>())) return std::nullopt;
    return number;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

class Parser {
 public:
  Parser(std::string_view text, OutOfRangeNumbers numbers) : text_(text), numbers_(numbers) {}

  ordered_json root() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    skipWhite();
    if (!atEnd() && (text_[pos_] == '{' || text_[pos_] == '[')) {
      ordered_json v = value();
      expectEnd();
      return v;
    }
    // Without a leading bracket the text is an object without braces, or else a single quoted
    // string, literal or number. A quoteless string is not taken as the whole text: any broken
    // one-line object would pass as one. The object's error is the one reported.
    const size_t begin = pos_;
    try {
      ordered_json v = object(false);
      expectEnd();
      return v;
    } catch (const ParseFailure& asObject) {
      pos_ = begin;
      depth_ = 0;
      try {
        const bool quoted = text_[pos_] == '"' || text_[pos_] == '\'';
        ordered_json v = value();
        if (!quoted && v.is_string()) throw asObject;
        expectEnd();
        return v;
      } catch (const ParseFailure&) {
        throw asObject;
      }
    }
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char at(size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }

  [[noreturn]] static void fail(size_t pos, std::string message) {
    throw ParseFailure{pos, std::move(message)};
  }

  // Skips whitespace and comments; true when a line break was crossed.
  bool skipWhite() {
    bool newline = false;
    while (!atEnd()) {
      const char c = text_[pos_];
      if (isSpace(c)) {
        if (c == '\n') newline = true;
        ++pos_;
      } else if (c == '#' || (c == '/' && at(pos_ + 1) == '/')) {
        const size_t eol = text_.find('\n', pos_);
        pos_ = eol == std::string_view::npos ? text_.size() : eol;
      } else if (c == '/' && at(pos_ + 1) == '*') {
        const size_t close = text_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) fail(pos_, "unterminated comment: '/*' without '*/'");
        if (text_.substr(pos_, close - pos_).find('\n') != std::string_view::npos) newline = true;
        pos_ = close + 2;
      } else {
        break;
      }
    }
    return newline;
  }

  void expectEnd() {
    skipWhite();
    if (!atEnd()) fail(pos_, "unexpected text after the root value");
  }

  // Counts one level of nesting for the lifetime of an object or array being read.
  class Level {
   public:
    Level(Parser& parser, size_t pos) : parser_(parser) {
      if (parser_.depth_ == kMaxHjsonDepth) {
        fail(pos, "nesting deeper than " + std::to_string(kMaxHjsonDepth) + " levels");
      }
      ++parser_.depth_;
    }
    ~Level() { --parser_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    Parser& parser_;
  };

  ordered_json value() {
    skipWhite();
    if (atEnd()) fail(pos_, "expected a value, found the end of the text");
    switch (text_[pos_]) {
      case '{':
        return object(true);
      case '[':
        return array();
      case '"':
        return quoted();
      case '\'':
        return text_.substr(pos_, 3) == "'''" ? ordered_json(multiline()) : ordered_json(quoted());
      default:
        return quoteless();
    }
  }

  static constexpr size_t kIndexed = 16;

  ordered_json object(bool braces) {
    const size_t open = pos_;
    const Level level(*this, open);
    if (braces) ++pos_;
    ordered_json result = ordered_json::object();
    auto& members =
        static_cast<ordered_json::object_t::Container&>(result.get_ref<ordered_json::object_t&>());
    std::unordered_map<std::string, size_t> index;
    skipWhite();
    for (;;) {
      if (atEnd()) {
        if (braces) fail(open, "unterminated object: '{' without '}'");
        return result;
      }
      if (braces && text_[pos_] == '}') {
        ++pos_;
        return result;
      }
      std::string name = key();
      skipWhite();
      if (atEnd() || text_[pos_] != ':') fail(pos_, "expected ':' after key");
      ++pos_;
      key_ = name;
      ordered_json v = value();
      // Small objects look a key up by scanning; from kIndexed members on, a hash index keeps
      // a large object linear.
      size_t found = members.size();
      if (members.size() < kIndexed) {
        for (size_t i = 0; i < members.size(); ++i) {
          if (members[i].first == name) {
            found = i;
            break;
          }
        }
      } else {
        if (index.empty()) {
          for (size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
        }
        found = index.try_emplace(name, members.size()).first->second;
      }
      if (found == members.size()) {
        members.emplace_back(std::move(name), std::move(v));
      } else {
        members[found].second = std::move(v);
      }
      const bool newline = skipWhite();
      if (!atEnd() && text_[pos_] == ',') {
        ++pos_;
        skipWhite();
      } else if (!atEnd() && !(braces && text_[pos_] == '}') && !newline) {
        fail(pos_, "expected ',' or a line break after a member");
      }
    }
  }

  ordered_json array() {
    const size_t open = pos_;
    const Level level(*this, open);
    ++pos_;
    ordered_json result = ordered_json::array();
    skipWhite();
    for (;;) {
      if (atEnd()) fail(open, "unterminated array: '[' without ']'");
      if (text_[pos_] == ']') {
        ++pos_;
        return result;
      }
      result.push_back(value());
      const bool newline = skipWhite();
      if (!atEnd() && text_[pos_] == ',') {
        ++pos_;
        skipWhite();
      } else if (!atEnd() && text_[pos_] != ']' && !newline) {
        fail(pos_, "expected ',' or a line break after an element");
      }
    }
  }

  std::string key() {
    const char c = text_[pos_];
    if (c == '"' || c == '\'') return quoted();
    if (c == ':') fail(pos_, "empty key: quote an empty key (\"\")");
    if (isPunctuator(c)) fail(pos_, std::string("expected a key, found '") + c + "'");
    const size_t start = pos_;
    while (!atEnd() && !isSpace(text_[pos_]) && !isPunctuator(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  unsigned hex4(size_t escape) {
    if (text_.size() - pos_ < 4) fail(escape, "invalid \\u escape: expected four hex digits");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      unsigned d;
      if (h >= '0' && h <= '9') {
        d = static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        d = static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        d = static_cast<unsigned>(h - 'A' + 10);
      } else {
        fail(escape, "invalid \\u escape: expected four hex digits");
      }
      v = v * 16 + d;
    }
    return v;
  }

  // A single- or double-quoted string; pos_ is at the opening quote.
  std::string quoted() {
    const char quote = text_[pos_];
    const size_t open = pos_++;
    std::string out;
    for (;;) {
      if (atEnd()) fail(open, "unterminated string");
      const char c = text_[pos_];
      if (c == quote) {
        ++pos_;
        return out;
      }
      if (c == '\n' || c == '\r')
        fail(open, "unterminated string: line break before the closing quote");
      if (c != '\\') {
        out += c;
        ++pos_;
        continue;
      }
      const size_t escape = pos_++;
      if (atEnd()) fail(open, "unterminated string");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\'':
          out += '\'';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = hex4(escape);
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail(escape, "invalid \\u escape: lone surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (at(pos_) != '\\' || at(pos_ + 1) != 'u') {
              fail(escape, "invalid \\u escape: lone surrogate");
            }
            pos_ += 2;
            const uint32_t low = hex4(escape);
            if (low < 0xDC00 || low > 0xDFFF) fail(escape, "invalid \\u escape: lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          if (static_cast<unsigned char>(e) > ' ' && static_cast<unsigned char>(e) < 0x7F) {
            fail(escape, std::string("invalid escape '\\") + e + "'");
          }
          fail(escape, "invalid escape");
      }
    }
  }

  // A ''' string; pos_ is at the opening quotes.
  std::string multiline() {
    const size_t open = pos_;
    const size_t indent = columnOf(open);
    auto skipIndent = [&] {
      for (size_t k = 0; k < indent && !atEnd() && isSpace(text_[pos_]) && text_[pos_] != '\n';
           ++k) {
        ++pos_;
      }
    };
    pos_ += 3;
    while (!atEnd() && isSpace(text_[pos_]) && text_[pos_] != '\n') ++pos_;
    if (!atEnd() && text_[pos_] == '\n') {
      ++pos_;
      skipIndent();
    }
    std::string out;
    int quotes = 0;
    for (;;) {
      if (atEnd()) fail(open, "unterminated multi-line string: ''' without closing '''");
      const char c = text_[pos_];
      if (c == '\'') {
        ++pos_;
        if (++quotes == 3) {
          if (!out.empty() && out.back() == '\n') out.pop_back();
          return out;
        }
        continue;
      }
      out.append(static_cast<size_t>(quotes), '\'');
      quotes = 0;
      ++pos_;
      if (c == '\n') {
        out += '\n';
        skipIndent();
      } else if (c != '\r') {
        out += c;
      }
    }
  }

  // A value that starts with no quote or bracket.
  ordered_json quoteless() {
    const size_t start = pos_;
    const char c = text_[start];
    if (isPunctuator(c))
      fail(start, std::string("unexpected '") + c + "' where a value was expected");
    // A literal or number may end at the first ',', '}', ']' or comment of its line. If the text
    // up to there is none, it holds that character, so no later stop can end a literal either:
    // the value runs to the end of the line. (Scanning only up to the stop keeps a long line of
    // numbers linear.)
    size_t stop = start + 1;
    for (; stop < text_.size(); ++stop) {
      const char d = text_[stop];
      if (d == '\n' || d == '\r' || d == ',' || d == '}' || d == ']' || d == '#' ||
          (d == '/' && (at(stop + 1) == '/' || at(stop + 1) == '*'))) {
        break;
      }
    }
    const std::string_view token = trimRight(text_.substr(start, stop - start));
    if (auto v = literal(token)) {
      pos_ = stop;
      // A whole number past 64 bits is a double, which no longer shows it as written.
      if (numbers_ == OutOfRangeNumbers::asText && v->is_number_float() &&
          token.find_first_of(".eE") == std::string_view::npos) {
        return std::string(token);
      }
      return *std::move(v);
    }
    if (isJsonNumber(token)) {
      // Written as a number, but past what a double holds: read as a value all the same, so that
      // the rest of the line is not taken as a text.
      if (numbers_ == OutOfRangeNumbers::asText) {
        pos_ = stop;
        return std::string(token);
      }
      fail(start, (key_.empty() ? std::string() : "\"" + shownName(key_) + "\": ") + "the number " +
                      std::string(token) + " is out of range");
    }
    size_t eol = text_.find_first_of("\r\n", stop);
    if (eol == std::string_view::npos) eol = text_.size();
    pos_ = eol;
    return std::string(trimRight(text_.substr(start, eol - start)));
  }

  // Column (in characters, from 0) of pos. Multi-line strings come in increasing position
  // order, so the scan resumes where the last one stopped and the whole text is scanned once.
  size_t columnOf(size_t pos) {
    if (pos < scanPos_) scanPos_ = scanColumn_ = 0;
    for (; scanPos_ < pos; ++scanPos_) {
      if (text_[scanPos_] == '\n') {
        scanColumn_ = 0;
      } else if (!isUtf8Continuation(text_[scanPos_])) {
        ++scanColumn_;
      }
    }
    return scanColumn_;
  }

  std::string_view text_;
  OutOfRangeNumbers numbers_;
  std::string key_;  // the key of the member being read, for errors
  size_t pos_ = 0;
  int depth_ = 0;
  size_t scanPos_ = 0;
  size_t scanColumn_ = 0;
};

// Throws Error for values that plain JSON cannot carry back. Walks without recursion, so a
// deeply nested value built in code cannot exhaust the stack here.
void checkWritable(const ordered_json& root) {
  std::vector<const ordered_json*> pending{&root};
  while (!pending.empty()) {
    const ordered_json* v = pending.back();
    pending.pop_back();
    switch (v->type()) {
      case ordered_json::value_t::object:
        for (const auto& [k, member] : v->items()) {
          if (firstInvalidUtf8(k) != std::string_view::npos) {
            throw Error("cannot write JSON: key is not valid UTF-8");
          }
          pending.push_back(&member);
        }
        break;
      case ordered_json::value_t::array:
        for (const auto& element : *v) pending.push_back(&element);
        break;
      case ordered_json::value_t::string:
        if (firstInvalidUtf8(v->get_ref<const std::string&>()) != std::string_view::npos) {
          throw Error("cannot write JSON: string is not valid UTF-8");
        }
        break;
      case ordered_json::value_t::number_float:
        if (!std::isfinite(v->get<double>())) {
          throw Error("cannot write JSON: number is not finite");
        }
        break;
      case ordered_json::value_t::binary:
      case ordered_json::value_t::discarded:
        throw Error("cannot write JSON: value has no JSON form");
      default:
        break;
    }
  }
}

}  // namespace

ordered_json parseHjson(std::string_view text, OutOfRangeNumbers numbers) {
  if (const size_t bad = firstInvalidUtf8(text); bad != std::string_view::npos) {
    throw Error(withPosition(text, bad, "text is not valid UTF-8"));
  }
  // What a crash or a failed copy often leaves is a file of NUL bytes, which the blanks rule
  // would read as an empty object: no text holds them.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    throw Error("not a text file (" + withPosition(text, nul, "a NUL byte") + ")");
  }
  try {
    return Parser(text, numbers).root();
  } catch (const ParseFailure& failure) {
    throw Error(withPosition(text, failure.pos, failure.message));
  }
}

ordered_json readHjsonFile(const std::filesystem::path& path, uint64_t limit,
                           OutOfRangeNumbers numbers) {
  // Only a regular file is read: opening a FIFO would wait for a writer for ever, and a device
  // is no text file.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status))
    throw Error("cannot read " + utf8Of(path) + ": it is a folder");
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw Error("cannot read " + utf8Of(path) + ": not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot open " + utf8Of(path));
  // Read in pieces up to the limit: a device that never ends (/dev/zero) or a huge file is
  // refused instead of filling the memory, and a read that stops early is an error rather than
  // a shorter text.
  std::string text;
  std::array<char, 65536> buffer;
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    text.append(buffer.data(), static_cast<size_t>(in.gcount()));
    checkTextSize(utf8Of(path), text.size(), limit);
  }
  if (in.bad() || !in.eof()) throw Error("cannot read " + utf8Of(path));
  return parseHjsonText(utf8Of(path), text, limit, numbers);
}

void checkTextSize(std::string_view name, uint64_t size, uint64_t limit) {
  if (size > limit) {
    throw Error(std::string(name) + " is larger than " + std::to_string(limit) +
                " bytes, far more than any settings, reference data or GUI file");
  }
}

ordered_json parseHjsonText(std::string_view name, std::string_view bytes, uint64_t limit,
                            OutOfRangeNumbers numbers) {
  checkTextSize(name, bytes.size(), limit);
  try {
    return parseHjson(bytes, numbers);
  } catch (const Error& e) {
    throw Error(std::string(name) + ": " + e.what());
  }
}

std::string writeHjson(const ordered_json& value) {
  checkWritable(value);
  return value.dump(2, ' ', false, ordered_json::error_handler_t::strict) + "\n";
}

void writeHjsonFile(const std::filesystem::path& path, const ordered_json& value) {
  const std::string text = writeHjson(value);
  writeWholeFile(path, bytesOf(text));
}

}  // namespace orvanta
