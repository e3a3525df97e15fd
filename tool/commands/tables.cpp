// tables: the library's constant tables, as compiled in. Needs no board.
#include <fmt/format.h>

#include <string>

#include "arg_parser.h"
#include "command.h"
#include "hw/crtc_register_map.h"
#include "json_records.h"
#include "mode_set.h"
#include "modes/mode_table.h"
#include "modes/pixel_formats.h"
#include "modes/timing_records.h"

namespace {

using json = nlohmann::ordered_json;
using namespace ruziru;

// Dumps the constant tables in two forms: TablesJson gathers them into one object, while
// ModesText, TimingsText and FormatsAndCrtcText lay them out in columns. RunTables builds both
// forms on every run and never touches the session, so no earlier call matters. TimingKind
// supplies the JSON's timing label; it tests for GTF first, then read-back, and calls whatever is
// left a record.
const char* TimingKind(const ModeEntry& row) {
    if (IsGtf(row)) return "gtf";
    if (IsReadBack(row)) return "readback";
    return "record";
}

// Rows carry no number of their own: the place in the array is the row number that ModesText
// prints, so no row may be skipped or reordered.
json ModesJson() {
    json modes = json::array();
    for (const ModeEntry& row : ModeTable) {
        // Stays null for a row without a timing record, so the key is present in every row and the
        // record number is asked for only where there is one.
        json record = nullptr;
        if (HasTimingRecord(row)) record = TimingRecordNumber(row);
        modes.push_back({{"Group", row.Group},
                         {"DepthAttributes", row.DepthAttributes},
                         {"Width", row.Width},
                         {"Height", row.Height},
                         {"Refresh", row.Refresh},
                         {"Flags", row.Flags},
                         {"TimingKind", TimingKind(row)},
                         {"Record", record}});
    }
    return modes;
}

json TablesJson() {
    // Starting from json::array() makes an empty table come out as [] rather than null.
    json timings = json::array();
    for (const TimingRecord& t : TimingRecords)
        timings.push_back(tool::TimingJson(t));
    json formats = json::array();
    for (const PixelFormat& f : PixelFormats)
        formats.push_back({{"BitsPerPixel", f.BitsPerPixel},
                           {"FormatCode", f.FormatCode},
                           {"RedMask", f.RedMask},
                           {"GreenMask", f.GreenMask},
                           {"BlueMask", f.BlueMask},
                           {"AlphaMask", f.AlphaMask}});
    json crtc = json::array();
    for (const CrtcRegister& r : CrtcRegisterMap)
        crtc.push_back({{"Index", r.Index}, {"PreserveMask", r.PreserveMask}});
    return {{"modes", ModesJson()},
            {"timings", timings},
            {"pixel_formats", formats},
            {"crtc_map", crtc}};
}

std::string ModesText() {
    std::string text = fmt::format("ModeTable ({} rows)\n", ModeTable.size());
    // The heading is spaced by hand to fit the widths in the row format below, so change the two
    // together.
    text += " row  width height   Hz group attr 8/16/32  tv  scan    timing\n";
    for (unsigned i = 0; i < ModeTable.size(); ++i) {
        const ModeEntry& row = ModeTable[i];
        // Made a string first so that a code and the dash share one column; {:>3} is needed
        // because strings align left by default. TvFormatCode is called for TV rows only.
        const std::string tv = IsTvRow(row) ? fmt::format("{}", TvFormatCode(row)) : "-";
        // The width in {:#04x} counts the 0x prefix, so 5 prints as 0x05.
        text += fmt::format(
            "{:4} {:6} {:6} {:4}  {:#04x}  {:#04x} {:#04x} {:#04x} {:>3}  {:6}  {}\n", i, row.Width,
            row.Height, row.Refresh, row.Group, row.DepthAttributes[0], row.DepthAttributes[1],
            row.DepthAttributes[2], tv, IsDoubleScan(row) ? "double" : "single",
            tool::TimingSourceText(static_cast<int32_t>(i)));
    }
    return text;
}

std::string TimingsText() {
    std::string text = fmt::format("\nTimingRecords ({} records)\n", TimingRecords.size());
    text += " rec HTotal HActive  HFP HSync VTotal VActive  VFP VSync  PixelClock flags\n";
    for (unsigned i = 0; i < TimingRecords.size(); ++i) {
        const TimingRecord& t = TimingRecords[i];
        text += fmt::format("{:4} {:6} {:7} {:4} {:5} {:6} {:7} {:4} {:5} {:11} {:5}\n", i,
                            t.HTotal, t.HActive, t.HFrontPorch, t.HSyncWidth, t.VTotal, t.VActive,
                            t.VFrontPorch, t.VSyncWidth, t.PixelClock, t.Flags);
    }
    return text;
}

// Masks are padded with spaces to ten characters, prefix included: 0xf800 gets four spaces in
// front, and a full 32-bit mask such as 0xff000000 just fills the column.
std::string FormatsAndCrtcText() {
    std::string text = "\nPixelFormats\n bits code        red      green       blue      alpha\n";
    for (const PixelFormat& f : PixelFormats)
        text += fmt::format("{:5} {:4} {:#10x} {:#10x} {:#10x} {:#10x}\n", f.BitsPerPixel,
                            f.FormatCode, f.RedMask, f.GreenMask, f.BlueMask, f.AlphaMask);
    text += "\nCrtcRegisterMap\n pos index preserve\n";
    // The position in the map and the register's Index are separate columns, since the two need
    // not agree.
    for (unsigned i = 0; i < CrtcRegisterMap.size(); ++i)
        text += fmt::format("{:4}  {:#04x}     {:#04x}\n", i, CrtcRegisterMap[i].Index,
                            CrtcRegisterMap[i].PreserveMask);
    return text;
}

tool::CommandResult RunTables(tool::Session&) {
    // The order matters to the layout: the later parts begin with the newline that sets them off
    // from the table before.
    return {TablesJson(), ModesText() + TimingsText() + FormatsAndCrtcText(), 0};
}

tool::Invocation ParseTables(tool::ArgParser&) {
    return tool::Invoke(RunTables);
}

const tool::Registrar kTables({"tables", "tables",
                               "the constant tables: modes, timings, pixel formats, CRTC map",
                               tool::UsesBoard::No, tool::Where::Everywhere,
                               tool::Settings::OnlyRead, ParseTables});

}  // namespace
