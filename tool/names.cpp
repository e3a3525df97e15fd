/*
 * Holds the fixed tables that tie the library's numbers to the names and descriptions shown to the
 * user. Each entry is a number, a name and a description; NameRows in the help code prints all
 * three. The accessors hand out the tables, and NumberOf and NameOf search whichever one they are
 * given, from name to number and back. Nothing here changes at run time.
 */
#include "names.h"

#include <strings.h>

#include "ruziru/ruziru.h"

namespace tool {

namespace {

// The numbers come from the library's constants, and the names mostly drop their Ruziru prefix;
// RuziruExtendedFirst is the exception, listed as Unsupported. Lookups compare numbers rather than
// positions, so the order of entries matters only for how they are listed.
constexpr Named kFunctions[] = {
    {RuziruGetContextSize, "GetContextSize", "the size of the context record"},
    {RuziruInitialise, "Initialise", "set up the context and probe the board"},
    {RuziruGetAdapterInfo, "GetAdapterInfo", "the adapter information words"},
    {RuziruSetMemoryReservation, "SetMemoryReservation", "hold lines and bytes back"},
    {RuziruDescribeInterface, "DescribeInterface", "the interface description"},
    {RuziruValidateMode, "ValidateMode", "match a request without setting it"},
    {RuziruSetMode, "SetMode", "match and program a mode"},
    {RuziruDisableMode, "DisableMode", "mark the mode inactive"},
    {RuziruReapplyMode, "ReapplyMode", "program the current mode again"},
    {RuziruReserved9, "Reserved9", "always -2"},
    {RuziruEnumerateModes, "EnumerateModes", "the supported modes"},
    {RuziruExtendedFirst, "Unsupported", "always -1"},
    {RuziruPropertyCall, "PropertyCall", "the property protocol"},
    {RuziruTvControl, "TvControl", "the TV override"},
};

// The handler table's numbers; the others are empty slots (ResultNotAvailable).
constexpr Named kProperties[] = {
    {3, "TvOutput", "monitor or TV output: 0 monitor, 1 TV, 2 TV with monitor group 2"},
    {4, "TvFlicker", "flicker filter, 0 to 3"},
    {5, "TvRate", "TV family: 1 the 60 Hz one, 2 the 50 Hz one"},
    {6, "TvPort", "TV output port, 0 to 3"},
    {7, "TvSense", "what the connection sensing finds, 0 to 3 (read only)"},
    {8, "TvBrightness", "brightness, 0 to 29 (register values 51 to 80)"},
    {9, "TvVariant", "first (0) or second (1) TV timing variant"},
    {10, "TvPosition", "TV picture position: V1 horizontal, V2 vertical"},
    {11, "TvContrast", "contrast switch, 0 or 1"},
    {14, "RefreshRate", "a mode's stored refresh rate"},
    {18, "PositionAdjust", "the current mode's picture position: V1 cells, V2 lines"},
    {20, "TuningItems", "the hardware tuning items (AGP, memory timing)"},
};

// Three entries read a value and are easily mixed up: Get reads the current one, GetStoredDefault
// the one kept for start-up, and GetFactoryDefault the built-in one. Set and StoreDefault differ
// in the same way.
constexpr Named kOperations[] = {
    {OpQuery, "Query", "is the property available now"},
    {OpSet, "Set", "set the value and apply it"},
    {OpGet, "Get", "the current value"},
    {OpGetRange, "GetRange", "the range"},
    {OpTestSet, "TestSet", "check a value as Set would, change nothing"},
    {OpStoreDefault, "StoreDefault", "store a start-up value"},
    {OpGetStoredDefault, "GetStoredDefault", "the stored start-up value"},
    {OpGetFactoryDefault, "GetFactoryDefault", "the built-in default"},
};

// A result cannot be read as success or failure without its property and operation. GetRange, for
// example, writes its range and still answers ResultNotApplicable for most TV properties,
// ResultOutOfRange for property 18 and ResultRangeGiven for property 20. The descriptions carry
// these exceptions, so a change to one property's answers belongs here too.
constexpr Named kPropertyResults[] = {
    {ResultNotAvailable, "ResultNotAvailable",
     "no handler, or no TV encoder (every operation of a TV property); property 20: Query of "
     "an input size other than 8 or 20, or of an Id that names no item"},
    {ResultDone, "ResultDone", "done; for Query: available; property 7: also its GetRange"},
    {ResultNotApplicable, "ResultNotApplicable",
     "not applicable now, nothing changed (no flicker filter in this mode, no TV mode for "
     "TvPosition, a TvOutput set the current mode would not survive); also the answer of "
     "GetRange of the TV properties but 7, with the range written"},
    {ResultItemRejected, "ResultItemRejected",
     "property 20 only: no item part (input size under 20) or an Id that names no item, for "
     "every operation but Query; a value outside the item's range for Set, TestSet and "
     "StoreDefault; nothing changed or written"},
    {ResultOutOfRange, "ResultOutOfRange",
     "a value outside the range, nothing changed; an output area too small for the answer "
     "(--output-size under it; property 20: under 20 bytes, 0 included), nothing written; "
     "property 14: Get of a mode not served exactly, or a Set with V4 (the mask) not 0; "
     "property 18: the answer of GetRange, with the range written"},
    {ResultBadOperation, "ResultBadOperation", "the property has no such operation"},
    {ResultRangeGiven, "ResultRangeGiven", "property 20 only: GetRange done, the range written"},
};

// The codes are written as plain numbers and run from 0 to 11 without a gap. A description that
// starts with "get:" tells what reading the code answers. Position packs two values into one word:
// 0x0203 is Y 2 and X 3.
constexpr Named kTvCodes[] = {
    {0, "version", "get: answers 2"},
    {1, "output", "TV output of the override on or off (applies a full load)"},
    {2, "spare", "get: answers 0"},
    {3, "sense", "get: the connection sensing, 0 to 3"},
    {4, "monitor", "get: 1 when a monitor was sensed"},
    {5, "brightness", "the override's brightness byte"},
    {6, "flicker", "the override's flicker filter on or off"},
    {7, "contrast", "the override's contrast switch"},
    {8, "format", "the override's TV format code (applies a full load)"},
    {9, "position", "the override's position: high byte Y, low byte X"},
    {10, "reserved", "refused"},
    {11, "override", "the override in force (1) or the mode's settings (0)"},
};

constexpr Named kTvOperations[] = {
    {0, "get", "write the answer to the result word"},
    {1, "set", "change the override"},
};

}  // namespace

// The arrays are local to this source file, so other code reaches them through these accessors.
NameTable FunctionNames() {
    return kFunctions;
}
NameTable PropertyNames() {
    return kProperties;
}
NameTable OperationNames() {
    return kOperations;
}
NameTable PropertyResultNames() {
    return kPropertyResults;
}
NameTable TvCodeNames() {
    return kTvCodes;
}
NameTable TvOperationNames() {
    return kTvOperations;
}

// The whole name must match, with letter case ignored: "setmode" finds SetMode, but "Set" does
// not. An unknown name gives nullopt rather than 0, because 0 is a real number in some tables,
// such as "version" among the TV codes. If two names differed only in case, the first would win.
std::optional<uint32_t> NumberOf(NameTable table, const std::string& name) {
    for (const Named& entry : table)
        if (::strcasecmp(entry.name, name.c_str()) == 0) return entry.number;
    return std::nullopt;
}

// A number without an entry, such as property 12, gives null, so callers must test the result
// before printing it. The text belongs to the table and must not be freed.
const char* NameOf(NameTable table, uint32_t number) {
    for (const Named& entry : table)
        if (entry.number == number) return entry.name;
    return nullptr;
}

}  // namespace tool
