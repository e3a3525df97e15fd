// hardware: the board's registers as they stand (CRTC, sequencer, register window, the three
// synthesisers' frequencies, the board state byte). Only looks: no port access.
#include <fmt/format.h>

#include "arg_parser.h"
#include "board/json_reports.h"
#include "board/miniport.h"
#include "board/register_window.h"
#include "board/vga.h"
#include "command.h"
#include "session.h"

namespace {

constexpr unsigned kSequencerRegisters = 8;
constexpr unsigned kSynthesisers = 3;
constexpr unsigned kBytesPerTextRow = 16;

// Dumps count bytes as hex rows, each led by the offset of its first byte. The caller vouches that
// bytes holds that many. A count of 256 gives rows 00 to f0, 8 gives one short row, and 0 gives an
// empty string.
std::string ByteRows(const uint8_t* bytes, unsigned count) {
    std::string text;
    for (unsigned row = 0; row < count; row += kBytesPerTextRow) {
        text += fmt::format("  {:02x}:", row);
        // The second bound ends the last row early when count is not a multiple of 16.
        for (unsigned i = row; i < row + kBytesPerTextRow && i < count; ++i)
            text += fmt::format(" {:02x}", bytes[i]);
        text += '\n';
    }
    return text;
}

tool::CommandResult RunHardware(tool::Session& session) {
    board::Board& board = session.board();
    const board::Vga& vga = board.vga();
    const board::RegisterWindow& window = board.window();

    const uint8_t state = board.miniport().state();

    std::string text = "CRTC\n" + ByteRows(vga.crtc_registers().data(), 256);
    text += "Sequencer\n" + ByteRows(vga.sequencer_registers().data(), kSequencerRegisters);
    text += "Register window\n";
    for (const auto& [address, value] : window.registers())
        text += fmt::format("  {:#08x} = {:#010x}\n", address, value);
    text += "Synthesisers\n";
    // The synthesiser words lie 4 bytes apart, so i = 2 reads kSynthesiser0 + 8, while
    // synthesiser_hz takes the plain index.
    for (unsigned i = 0; i < kSynthesisers; ++i)
        text += fmt::format(
            "  {:#08x} {:#010x} = {} Hz\n", board::RegisterWindow::kSynthesiser0 + 4 * i,
            window.reg(board::RegisterWindow::kSynthesiser0 + 4 * i), window.synthesiser_hz(i));
    text += fmt::format("Board state {:#04x}\n", state);

    // The JSON is built by the board library, not from the text above, so a register added to one
    // form does not appear in the other.
    return {nlohmann::ordered_json::parse(board::HardwareJson(board)), text, 0};
}

// Declares no arguments; ParseInvocation calls done() afterwards, which rejects any that were
// given.
tool::Invocation ParseHardware(tool::ArgParser&) {
    return tool::Invoke(RunHardware);
}

const tool::Registrar kHardware({"hardware", "hardware",
                                 "the board's registers as they stand, without a port access",
                                 tool::UsesBoard::Looks, tool::Where::Everywhere,
                                 tool::Settings::OnlyRead, ParseHardware});

}  // namespace
