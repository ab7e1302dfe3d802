/*
 * Builds padded columns and ruled headings as new strings, which callers join in memory, and hands
 * the finished log to the disk in one call.
 */
#include "randomizers/spoiler_log.h"

#include <fstream>

#include "support/error.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/utf8.h"

namespace orvanta {

std::string leftJustified(std::string_view text, size_t width) {
  std::string out(text);
  const size_t n = utf8Characters(text);
  // The test guards an unsigned subtraction: for 32 characters in a column of 30, width - n would
  // wrap to a huge count.
  if (n < width) out.append(width - n, ' ');
  return out;
}

std::string rightJustified(std::string_view text, size_t width) {
  const size_t n = utf8Characters(text);
  std::string out(n < width ? width - n : 0, ' ');
  out += text;
  return out;
}

std::string banner(std::string_view title) {
  const std::string rule(utf8Characters(title), '=');
  return rule + "\n" + std::string(title) + "\n" + rule + "\n";
}

std::string underlined(std::string_view heading) {
  return std::string(heading) + "\n" + std::string(utf8Characters(heading), '-') + "\n";
}

void writeLog(const std::filesystem::path& path, std::string_view text) {
  writeWholeFile(path, bytesOf(text));
}

}  // namespace orvanta
