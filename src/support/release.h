// The release of the system, shown in the window's title and recorded in every settings file.
#pragma once

namespace orvanta {

inline constexpr char RELEASE[] = "0.2.1";

}  // namespace orvanta
