// The library's records as JSON, by their field names, and as short text for a person.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "ruziru/ruziru.h"

namespace tool {

nlohmann::ordered_json RequestJson(const ModeRequest& request);
nlohmann::ordered_json TimingJson(const TimingRecord& timing);
nlohmann::ordered_json TvSettingsJson(const TvSettings& settings);
// Every field of the context by name; the two pointers as the tables they name.
nlohmann::ordered_json ContextJson(const TimingContext& context);

// One line each: "800x600x16 pitch 800 px / 1600 B, 4096 lines, refresh 0x3c, output 0x1".
std::string RequestText(const ModeRequest& request);
// "h 800/640 fp 16 sync 96, v 525/480 fp 10 sync 2, 25175000 Hz, flags 0x0".
std::string TimingText(const TimingRecord& timing);
std::string TvSettingsText(const TvSettings& settings);
// The context as "Field value" lines, in record order.
std::string ContextText(const TimingContext& context);

}  // namespace tool
