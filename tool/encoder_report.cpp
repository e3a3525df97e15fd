/*
 * Reports the state of the encoder in two forms, JSON for programs and text for a person, reading
 * it through const references only.
 */
#include "encoder_report.h"

#include <fmt/format.h>

#include <vector>

#include "board/json_reports.h"
#include "board/tv_encoder.h"

namespace tool {

// The member names and layout come from the board layer's function; parsing into the ordered type
// keeps their order, and malformed JSON would throw here.
nlohmann::ordered_json EncoderJson(const board::TvEncoder& encoder) {
    return nlohmann::ordered_json::parse(board::EncoderJson(encoder));
}

std::string EncoderText(const board::TvEncoder& encoder) {
    if (!encoder.present()) return "TV encoder: none\n";
    std::vector<std::string> bytes;
    // Two hex digits each, so a register holding 10 shows as "0a".
    for (uint8_t value : encoder.registers())
        bytes.push_back(fmt::format("{:02x}", value));
    return fmt::format(
        "TV encoder at bus address {:#04x} (write 0x{:02X}, read 0x{:02X})\n"
        "registers 0-15: {}\n"
        "picture position: {}, {} steps from the centre\n"
        "register writes taken: {}, reads answered: {}, writes not acknowledged: {}\n",
        board::TvEncoder::kBusAddress, board::TvEncoder::kWriteAddress,
        board::TvEncoder::kReadAddress, fmt::join(bytes, " "), encoder.position_x(),
        encoder.position_y(), encoder.writes(), encoder.reads(), encoder.refused_writes());
}

}  // namespace tool
