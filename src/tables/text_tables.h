// The two text tables: English game texts (one TextProperty per row) and English talk texts
// (one string in a StrProperty array per row). Both read and write the 8-bit form of a counted
// string only.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "asset/data.h"

namespace orvanta {

class GAMETEXT : public DATA {
 public:
  explicit GAMETEXT(ROM& archive, std::ostream& out = std::cout);
  // The row's text. Fails when the row is missing, the text is stored in 16-bit form or is
  // not valid UTF-8.
  std::string getText(std::string_view row) const;
  // Replaces the row's text; every U+2019 becomes an apostrophe first.
  void patchText(std::string_view row, std::string_view text);
};

class TALKDATA : public DATA {
 public:
  explicit TALKDATA(ROM& archive, std::ostream& out = std::cout);
  std::string getText(std::string_view row) const;
  // Replaces the row's text as given (no character is replaced).
  void patchText(std::string_view row, std::string_view text);
};

}  // namespace orvanta
