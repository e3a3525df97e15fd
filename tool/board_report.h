// What the board holds after a mode set, as JSON and as text for a person: the programmed
// registers, what the monitor sees, and the TV encoder's state. These only look: no port
// access.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/monitor_report.h"

namespace tool {

// The 11-bit line offset the CRTC holds: CRTC 0x13 as bits 0-7, CRTC 0x19 bits 5-7 as 8-10.
uint32_t LineOffset(board::Board& board);

// {"crtc":[17 bytes in CrtcRegisterMap order],"line_offset","pll":[3 words],"board_state"}
nlohmann::ordered_json ProgrammedJson(board::Board& board);
std::string ProgrammedText(board::Board& board);

// {"attached","active","total","hsync","vsync","double_scan","pixel_clock","line_khz",
//  "frame_hz","in_range"}
nlohmann::ordered_json MonitorJson(const board::MonitorReport& report);
// "800 x 600 at 60.33 Hz, line 37.89 kHz, pixel clock 40.01 MHz, within range" and the sync.
std::string MonitorText(const board::MonitorReport& report);

// The TV encoder's output state for a person: off, or on with its output bits and format.
// (The encoder's JSON is EncoderJson of encoder_report.h.)
std::string EncoderOutputText(board::Board& board);

}  // namespace tool
