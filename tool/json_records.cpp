/*
 * Renders the library's records twice over: as JSON objects keyed by field name and as compact
 * text. ContextJson and ContextText each build on the smaller functions for the request, timing
 * and TV settings. Table pointers in the context are never printed as addresses; both renderings
 * send them through the same two lookups, so they agree on the table number. The records are only
 * read, and the JSON keeps its keys in the order written here, because ordered_json preserves
 * insertion order.
 */
#include "json_records.h"

#include <fmt/format.h>

#include "loader/hosted_library.h"

#include "props/memory_timing_rows.h"
#include "props/tuning_items.h"

namespace tool {

using json = nlohmann::ordered_json;

namespace {

// The context names its tables by address: the built-in tables by theirs, the tables of a hosted
// DLL by the copies in its image, which the hosted library knows.
const loader::HostedLibrary* Hosted() {
    // Null means that there is no hosted library to ask, so callers test the result before using
    // it.
    return loader::HostedLibrary::loaded();
}

// The tuning table the context names: 1 or 2, null before Initialise. Any other pointer, which
// the library never stores, shows as 0.
json TuningTableNumber(const TuningItem* items) {
    // A missing table becomes JSON null, which keeps it apart from the 0 of an unrecognised
    // pointer. The tables are told apart by address alone; their contents are not compared.
    if (items == nullptr) return nullptr;
    if (items == ruziru::FirstTuningTable) return 1;
    if (items == ruziru::SecondTuningTable) return 2;
    return Hosted() != nullptr ? Hosted()->MirroredTuningTable(items) : 0;
}

// The memory timing group the context names (1 to 3), null when none is attached (the library
// attaches none); a pointer to anything else shows as 0.
json MemoryTimingGroup(const MemoryTimingEntry* rows) {
    // The same scheme as for the tuning table: null first, then the built-in groups, then the
    // hosted copies. ContextText reads each non-null result as an int, so a new case here must
    // return a number too.
    if (rows == nullptr) return nullptr;
    if (rows == ruziru::MemoryTimingGroup1) return 1;
    if (rows == ruziru::MemoryTimingGroup2) return 2;
    if (rows == ruziru::MemoryTimingGroup3) return 3;
    return Hosted() != nullptr ? Hosted()->MirroredMemoryTimingGroup(rows) : 0;
}

// A braced list becomes a JSON object only when each item is a pair starting with a string. These
// are bare numbers, so the result is an array of nine words, which a reader knows by position
// only: their order is part of the output format.
json AdapterInfoWords(const AdapterInfoBlock& info) {
    return {info.InfoSize,     info.HardwareReady, info.MemorySize,
            info.InfoValue3,   info.InfoValue4,    info.InfoSpare[0],
            info.InfoSpare[1], info.InfoSpare[2],  info.InfoSpare[3]};
}

// Prefixed and without padding: 60 gives 0x3c and 0 gives 0x0.
std::string Hex(uint32_t value) {
    return fmt::format("{:#x}", value);
}

}  // namespace

// Each item is a pair led by a string, so the list becomes an object. The values stay plain
// numbers, RefreshWord and OutputFlags included, which RequestText shows in hex.
json RequestJson(const ModeRequest& r) {
    return {{"Width", r.Width},
            {"Height", r.Height},
            {"BitsPerPixel", r.BitsPerPixel},
            {"PitchPixels", r.PitchPixels},
            {"AvailableLines", r.AvailableLines},
            {"PitchBytes", r.PitchBytes},
            {"RefreshWord", r.RefreshWord},
            {"OutputFlags", r.OutputFlags}};
}

// VFrontPorch goes out as stored, without the front porch line count that TimingText derives from
// it.
json TimingJson(const TimingRecord& t) {
    return {{"HTotal", t.HTotal},           {"HActive", t.HActive},
            {"HFrontPorch", t.HFrontPorch}, {"HSyncWidth", t.HSyncWidth},
            {"VTotal", t.VTotal},           {"VActive", t.VActive},
            {"VFrontPorch", t.VFrontPorch}, {"VSyncWidth", t.VSyncWidth},
            {"PixelClock", t.PixelClock},   {"Flags", t.Flags}};
}

// The inner braces hold two numbers, not a name and a value, so Reserved becomes a two-element
// array. TvSettingsText leaves that field out.
json TvSettingsJson(const TvSettings& s) {
    return {{"Enabled", s.Enabled},
            {"FormatCode", s.FormatCode},
            {"Flicker", s.Flicker},
            {"Register2", s.Register2},
            {"Brightness", s.Brightness},
            {"OutputControl", s.OutputControl},
            {"Reserved", {s.Reserved[0], s.Reserved[1]}},
            {"PositionX", s.PositionX},
            {"PositionY", s.PositionY}};
}

// Tv and TvOverride go through the same function and so have the same keys; TvOverrideActive is a
// separate field, and the override is written whatever its value.
json ContextJson(const TimingContext& c) {
    return {{"ContextSize", c.ContextSize},
            {"Magic", c.Magic},
            {"CurrentModeIndex", c.CurrentModeIndex},
            {"CurrentRequest", RequestJson(c.CurrentRequest)},
            {"AdapterInfo", AdapterInfoWords(c.AdapterInfo)},
            {"DisplayFlags", c.DisplayFlags},
            {"MemoryTypeFlag", c.MemoryTypeFlag},
            {"ReservedLines", c.ReservedLines},
            {"ReservedBytes", c.ReservedBytes},
            {"HorizontalLimit", c.HorizontalLimit},
            {"Reserved1", {c.Reserved1[0], c.Reserved1[1]}},
            {"InitWord0", c.InitWord0},
            {"InitWord1", c.InitWord1},
            {"MiniportHandle", c.MiniportHandle},
            {"InitWord3", c.InitWord3},
            {"CurrentTiming", TimingJson(c.CurrentTiming)},
            {"Tv", TvSettingsJson(c.Tv)},
            {"Reserved2", c.Reserved2},
            {"TvAppliedX", c.TvAppliedX},
            {"TvAppliedY", c.TvAppliedY},
            {"TimingGroupMask", c.TimingGroupMask},
            {"AttributeMask", c.AttributeMask},
            {"TvTimingGroupMask", c.TvTimingGroupMask},
            {"Reserved3", c.Reserved3},
            {"TuningItems", TuningTableNumber(c.TuningItems)},
            {"MemoryTimingRows", MemoryTimingGroup(c.MemoryTimingRows)},
            {"MemoryTimingCount", c.MemoryTimingCount},
            {"TvOverrideActive", c.TvOverrideActive},
            {"TvOverride", TvSettingsJson(c.TvOverride)}};
}

// RefreshWord is in hex so that an added flag shows apart from the rate: 0x3c with 0x1000 added
// reads 0x103c.
std::string RequestText(const ModeRequest& r) {
    return fmt::format("{} x {} x {} pitch {} px / {} B, {} lines, refresh {}, output {}", r.Width,
                       r.Height, r.BitsPerPixel, r.PitchPixels, r.PitchBytes, r.AvailableLines,
                       Hex(r.RefreshWord), Hex(r.OutputFlags));
}

// A VFrontPorch of 11 adds "(front porch 10 lines)" and 2 adds "(front porch 1 line)". At 0 the
// note is dropped, because one fewer would not be a line count.
std::string TimingText(const TimingRecord& t) {
    // VFrontPorch counts the line the sync starts on: the lines between the picture and the
    // sync, which the monitor and the diagram call the front porch, are one fewer.
    return fmt::format(
        "h {}/{} fp {} sync {}, v {}/{} VFrontPorch {}{} sync {}, {} Hz, flags {}", t.HTotal,
        t.HActive, t.HFrontPorch, t.HSyncWidth, t.VTotal, t.VActive, t.VFrontPorch,
        t.VFrontPorch == 0 ? ""
                           : fmt::format(" (front porch {} line{})", t.VFrontPorch - 1,
                                         t.VFrontPorch == 2 ? "" : "s"),
        t.VSyncWidth, t.PixelClock, Hex(t.Flags));
}

std::string TvSettingsText(const TvSettings& s) {
    return fmt::format(
        "enabled {} format {} flicker {} reg2 {} brightness {} output {} position ({}, {})",
        s.Enabled, Hex(s.FormatCode), s.Flicker, Hex(s.Register2), s.Brightness,
        Hex(s.OutputControl), s.PositionX, s.PositionY);
}

// Shorter than ContextJson: the reserved fields are left out, the three init words and
// MiniportHandle share the InitWords line, and the two applied TV positions share TvApplied.
std::string ContextText(const TimingContext& c) {
    const json tuning = TuningTableNumber(c.TuningItems);
    const AdapterInfoBlock& info = c.AdapterInfo;
    std::string out;
    // Names are padded to 18 characters, so that values line up. The longest name used,
    // TvTimingGroupMask, has 17; one over 18 would push its own value to the right.
    auto line = [&out](const char* name, const std::string& value) {
        out += fmt::format("{:<18} {}\n", name, value);
    };
    line("ContextSize", std::to_string(c.ContextSize));
    line("Magic", Hex(c.Magic));
    line("CurrentModeIndex", std::to_string(c.CurrentModeIndex));
    line("CurrentRequest", RequestText(c.CurrentRequest));
    line("AdapterInfo",
         fmt::format("{} {} {} {} {} {} {} {} {}", info.InfoSize, info.HardwareReady,
                     info.MemorySize, info.InfoValue3, info.InfoValue4, info.InfoSpare[0],
                     info.InfoSpare[1], info.InfoSpare[2], info.InfoSpare[3]));
    line("DisplayFlags", Hex(c.DisplayFlags));
    line("MemoryTypeFlag", std::to_string(c.MemoryTypeFlag));
    line("ReservedLines", std::to_string(c.ReservedLines));
    line("ReservedBytes", std::to_string(c.ReservedBytes));
    line("HorizontalLimit", std::to_string(c.HorizontalLimit));
    line("InitWords", fmt::format("{} {} {} {}", Hex(c.InitWord0), Hex(c.InitWord1),
                                  Hex(c.MiniportHandle), Hex(c.InitWord3)));
    line("CurrentTiming", TimingText(c.CurrentTiming));
    line("Tv", TvSettingsText(c.Tv));
    line("TvApplied", fmt::format("({}, {})", c.TvAppliedX, c.TvAppliedY));
    line("TimingGroupMask", Hex(c.TimingGroupMask));
    line("AttributeMask", Hex(c.AttributeMask));
    line("TvTimingGroupMask", Hex(c.TvTimingGroupMask));
    // The null test must come first, as get<int>() throws on a JSON null.
    line("TuningItems", tuning.is_null() ? "none" : fmt::format("table {}", tuning.get<int>()));
    const json group = MemoryTimingGroup(c.MemoryTimingRows);
    // The count is a field of its own and is printed even without a group, as in "none, 0 rows".
    line("MemoryTimingRows",
         fmt::format("{}, {} rows",
                     group.is_null() ? "none" : fmt::format("group {}", group.get<int>()),
                     c.MemoryTimingCount));
    line("TvOverrideActive", std::to_string(c.TvOverrideActive));
    line("TvOverride", TvSettingsText(c.TvOverride));
    return out;
}

}  // namespace tool
