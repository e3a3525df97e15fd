// The board's TV encoder as it stands, for the `encoder` line and the `set` report: presence,
// its sixteen registers, the picture position since the last re-centring and the register
// bytes it has taken and answered. Makes no port access.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace board {
class TvEncoder;
}

namespace tool {

// {"present","registers":[16],"position":[x,y],"writes","reads"}
nlohmann::ordered_json EncoderJson(const board::TvEncoder& encoder);
std::string EncoderText(const board::TvEncoder& encoder);

}  // namespace tool
