// The layout shared by every spoiler log: columns padded by characters (code points, so a
// name with accents lines up like an ASCII one), banners, underlined headings, and writing a
// log whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta {

// text followed by blanks up to width characters; text as it is when it is that wide already.
std::string leftJustified(std::string_view text, size_t width);
// Blanks up to width characters, then text.
std::string rightJustified(std::string_view text, size_t width);
// The title between two rules of '=' as wide as it: "===\ntitle\n===\n".
std::string banner(std::string_view title);
// The heading over a rule of '-' as wide as it: "heading\n-------\n".
std::string underlined(std::string_view heading);
// Writes text as the whole of the file at path; throws an Error naming the path when the file
// cannot be created or written.
void writeLog(const std::filesystem::path& path, std::string_view text);

}  // namespace orvanta
