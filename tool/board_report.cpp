/*
 * Reads back what the board holds and shapes it into JSON or text. The programmed registers come
 * straight from the board's VGA, register window and miniport, and both of their reports share the
 * synthesiser and line offset helpers, so the two forms agree on those values. The monitor
 * functions work from a finished MonitorReport instead, so the caller has to take that report
 * after the mode set it wants described. Nothing is kept between calls.
 */
#include "board_report.h"

#include <fmt/format.h>

#include <vector>

#include "board/json_reports.h"
#include "board/miniport.h"
#include "board/register_window.h"
#include "board/tv_encoder.h"
#include "board/vga.h"
#include "hw/crtc_register_map.h"

namespace tool {

using json = nlohmann::ordered_json;

namespace {
constexpr uint8_t kLineOffsetLow = 0x13;
constexpr uint8_t kLineOffsetHigh = 0x19;
// The order is part of the output: the JSON "pll" array follows it, and ProgrammedText indexes the
// words as 0, 1 and 2, so it needs at least three entries.
constexpr uint32_t kSynthesisers[] = {board::RegisterWindow::kSynthesiser0,
                                      board::RegisterWindow::kMemorySynthesiser,
                                      board::RegisterWindow::kPixelSynthesiser};

// The bytes carry no register index, so a reader can only match them to registers by their
// position in CrtcRegisterMap.
std::vector<uint32_t> CrtcImageBytes(board::Board& board) {
    std::vector<uint32_t> bytes;
    for (const ruziru::CrtcRegister& r : ruziru::CrtcRegisterMap)
        bytes.push_back(board.vga().crtc(r.Index));
    return bytes;
}

std::vector<uint32_t> SynthesiserWords(board::Board& board) {
    std::vector<uint32_t> words;
    for (uint32_t address : kSynthesisers)
        words.push_back(board.window().reg(address));
    return words;
}
}  // namespace

uint32_t LineOffset(board::Board& board) {
    // The shift by 5 drops the low five bits of 0x19, which are not part of the offset. With 0x13
    // = 0x90 and 0x19 = 0x20 this gives 0x90 | 1 << 8 = 0x190, or 400.
    return static_cast<uint32_t>(board.vga().crtc(kLineOffsetLow) |
                                 (board.vga().crtc(kLineOffsetHigh) >> 5) << 8);
}

json ProgrammedJson(board::Board& board) {
    return {{"crtc", CrtcImageBytes(board)},
            {"line_offset", LineOffset(board)},
            {"pll", SynthesiserWords(board)},
            {"board_state", board.miniport().state()}};
}

std::string ProgrammedText(board::Board& board) {
    std::string crtc;
    // Unlike the JSON array, each byte is printed with its index, as in "13:90".
    for (const ruziru::CrtcRegister& r : ruziru::CrtcRegisterMap)
        crtc += fmt::format(" {:02x}:{:02x}", r.Index, board.vga().crtc(r.Index));
    const std::vector<uint32_t> pll = SynthesiserWords(board);
    return fmt::format(
        "CRTC{}\nline offset {}, synthesisers {:#08x} {:#08x} {:#08x} (pixel clock {} Hz), "
        "board state {:#04x}\n",
        crtc, LineOffset(board), pll[0], pll[1], pll[2], board.window().synthesiser_hz(2),
        board.miniport().state());
}

json MonitorJson(const board::MonitorReport& report) {
    // Parsing into ordered_json keeps the keys in the order the board's own report wrote them.
    return json::parse(board::MonitorJson(report));
}

std::string MonitorText(const board::MonitorReport& report) {
    const board::DisplayTiming& t = report.timing;
    // The height is in scan lines, so a double-scanned picture of 200 lines shows as 400 with the
    // note beside it. The clock is divided from Hz to MHz: 40010000 prints as 40.01.
    return fmt::format(
        "{} {} x {}{} at {:.2f} Hz, line rate {:.2f} kHz, pixel clock {:.2f} MHz: {}\n"
        "  total {} x {}, horizontal sync at {} for {} pixels, vertical sync at line {} for {}\n",
        report.attached ? "The monitor sees" : "No monitor is attached; one would see", t.h_active,
        t.v_active, t.double_scan ? " (double scan)" : "", report.frame_hz(), report.line_khz(),
        t.pixel_clock / 1e6, report.in_range ? "within its range" : "OUTSIDE its range", t.h_total,
        t.v_total, t.h_sync_start, t.h_sync_width, t.v_sync_start, t.v_sync_width);
}

std::string EncoderOutputText(board::Board& board) {
    const board::TvEncoder& e = board.encoder();
    if (!e.present()) return "No TV encoder on the board.\n";
    const uint8_t output = e.registers()[board::TvEncoder::kOutputRegister];
    const std::string transfers =
        fmt::format("{} register write{} and {} read{} since power-on", e.writes(),
                    e.writes() == 1 ? "" : "s", e.reads(), e.reads() == 1 ? "" : "s");
    // An encoder that refused the library's writes holds what it held before them: what its
    // output does is then not what the library asked for, and not known from its registers.
    if (e.refused_writes() > 0)
        return fmt::format(
            "The TV encoder {} ({} refused): its output state is unknown, register 8 = {:#04x} "
            "is what the encoder kept, not what the library wrote; {}\n",
            e.writes() == 0 ? "never acknowledged a register write"
                            : "did not acknowledge some register writes",
            e.refused_writes(), output, transfers);
    // Reached only when no write was refused. The refusal test has to come first, since an encoder
    // that refused everything also counts zero writes and would be described here as merely
    // untouched.
    if (e.writes() == 0)
        return fmt::format(
            "The TV encoder has taken no register write: it holds its power-on "
            "registers (register 8 = {:#04x}); {}\n",
            output, transfers);
    // Bits 0 and 1 select the output; 01 alone is the library's "off".
    const std::string state = (output & 0x3) == 0x1
                                  ? "off"
                                  : fmt::format("on (output bits {}, format code {})", output & 3,
                                                e.registers()[board::TvEncoder::kFormatRegister]);
    // Only output bits 01 read as off: 0x05 & 3 is 1, so off, while 0x06 & 3 is 2, so on with
    // output bits 2. 00 counts as on too.
    return fmt::format(
        "The TV encoder's output is {}; register 8 = {:#04x}, picture moved ({}, "
        "{}), {}\n",
        state, output, e.position_x(), e.position_y(), transfers);
}

}  // namespace tool
