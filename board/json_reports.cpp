/*
 * Builds compact JSON text for the board's registers, a monitor report, the TV encoder and the
 * settings store. The four functions work alike: they read through accessors, gather the values in
 * a json value and dump it on one line. ordered_json keeps keys in insertion order, so the order
 * of the statements here is the order in the text.
 */
#include "board/json_reports.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "board/board.h"
#include "board/miniport.h"
#include "board/register_window.h"
#include "board/settings_store.h"
#include "board/tv_encoder.h"
#include "board/value_text.h"
#include "board/vga.h"
#include "files/text_codec.h"

namespace board {

namespace {

using json = nlohmann::ordered_json;

constexpr unsigned kSequencerRegisters = 8;
constexpr unsigned kSynthesisers = 3;

// The text test comes first because a value can pass both: the bytes 61 62 63 00 give "abc", not a
// number. The string leaves out the closing NUL.
json ValueJson(const std::vector<uint8_t>& bytes) {
    if (IsTextValue(bytes)) return std::string(bytes.begin(), bytes.end() - 1);
    if (bytes.size() == 4) return NumberValue(bytes);
    return bytes;
}

}  // namespace

std::string HardwareJson(Board& board) {
    const Vga& vga = board.vga();
    const RegisterWindow& window = board.window();
    json crtc = json::array();
    for (uint8_t value : vga.crtc_registers())
        crtc.push_back(value);
    json sequencer = json::array();
    for (unsigned i = 0; i < kSequencerRegisters; ++i)
        sequencer.push_back(vga.sequencer(static_cast<uint8_t>(i)));
    // Keys are decimal text: address 0x100000 appears as "1048576".
    json registers = json::object();
    for (const auto& [address, value] : window.registers())
        registers[std::to_string(address)] = value;
    json pll = json::array();
    for (unsigned i = 0; i < kSynthesisers; ++i)
        pll.push_back(window.synthesiser_hz(i));
    return json{{"crtc", crtc},
                {"sequencer", sequencer},
                {"window", registers},
                {"pll_hz", pll},
                {"board_state", board.miniport().state()}}
        .dump();
}

std::string MonitorJson(const MonitorReport& report) {
    const DisplayTiming& t = report.timing;
    // A braced list becomes an object when all its elements are pairs that begin with a string.
    // The inner pairs begin with a number, so they stay arrays.
    return json{{"attached", report.attached},
                {"active", {t.h_active, t.v_active}},
                {"total", {t.h_total, t.v_total}},
                {"hsync", {t.h_sync_start, t.h_sync_width}},
                {"vsync", {t.v_sync_start, t.v_sync_width}},
                {"double_scan", t.double_scan},
                {"pixel_clock", t.pixel_clock},
                {"line_khz", report.line_khz()},
                {"frame_hz", report.frame_hz()},
                {"in_range", report.in_range}}
        .dump();
}

std::string EncoderJson(const TvEncoder& encoder) {
    const auto& registers = encoder.registers();
    return json{{"present", encoder.present()},
                {"registers", std::vector<uint32_t>(registers.begin(), registers.end())},
                {"position", {encoder.position_x(), encoder.position_y()}},
                {"writes", encoder.writes()},
                {"reads", encoder.reads()},
                {"refused_writes", encoder.refused_writes()}}
        .dump();
}

std::string SettingsJson(const SettingsStore& store) {
    // Starting from an object makes an empty store print {} rather than null.
    json values = json::object();
    for (const auto& [name, bytes] : store.values())
        values[files::Utf16ToUtf8Shown(name)] = ValueJson(bytes);
    return json{{"values", values}}.dump();
}

}  // namespace board
