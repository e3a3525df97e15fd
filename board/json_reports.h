// The board as it stands, as the JSON text of the tool's reports: its registers, what a monitor
// sees, the TV encoder and the settings store. The tool prints these and the board's C interface
// hands them out, so the two never differ. They only look: no port access, no virtual time.
#pragma once

#include <string>

#include "board/monitor_report.h"

namespace board {

class Board;
class TvEncoder;
class SettingsStore;

// {"crtc":[256 bytes],"sequencer":[8 bytes],"window":{"ADDRESS":value…},"pll_hz":[3],
//  "board_state":byte}
std::string HardwareJson(Board& board);
// {"attached","active":[w,h],"total":[ht,vt],"hsync":[start,width],"vsync":[start,width],
//  "double_scan","pixel_clock","line_khz","frame_hz","in_range"}
std::string MonitorJson(const MonitorReport& report);
// {"present","registers":[16],"position":[x,y],"writes","reads","refused_writes"}
std::string EncoderJson(const TvEncoder& encoder);
// {"values":{NAME: value}}: a value as a string when its bytes are printable characters ending
// in one NUL, else as an integer when it has exactly 4 bytes, else as an array of bytes.
std::string SettingsJson(const SettingsStore& store);

}  // namespace board
