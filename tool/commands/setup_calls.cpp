// info, describe, reserve: the setup calls that report the adapter or change the reservation.
#include <fmt/format.h>

#include <optional>

#include "arg_parser.h"
#include "command.h"
#include "session.h"

namespace {

// The help strings of info spell this default out as 36, so a change in the record's size has to
// be carried over to them by hand.
constexpr uint32_t kInfoRecordBytes = sizeof(AdapterInfoRecord);  // the default word 0

// Taking the array by reference lets the compiler deduce N, so a record that gains words is
// printed whole without a change here; a plain pointer would not compile.
template <size_t N>
nlohmann::ordered_json Words(const uint32_t (&words)[N]) {
    return nlohmann::ordered_json(std::vector<uint32_t>(words, words + N));
}

// Same deduction of N as in Words; the words come out in decimal with single spaces between them.
template <size_t N>
std::string WordsText(const uint32_t (&words)[N]) {
    return fmt::format("{}", fmt::join(words, words + N, " "));
}

// An empty size means that N was not given, which differs from a given 0: that one is passed on as
// it is.
struct InfoArguments {
    std::optional<uint32_t> size;
};

tool::CommandResult RunInfo(tool::Session& session, const InfoArguments& arguments) {
    const std::optional<uint32_t>& size = arguments.size;
    // Zeroed first, so a word the library does not fill prints as 0 and not as leftover stack
    // contents.
    AdapterInfoRecord record{};
    // With no argument word 0 is the full record size; "info 8" puts 8 there and "info 0" puts 0.
    record.Words[0] = size.value_or(kInfoRecordBytes);
    int32_t result = session.Call(RuziruGetAdapterInfo, 0, &record);
    // The result is only reported: the exit status stays 0 whatever the library answered, and the
    // same holds for describe and reserve.
    return {{{"result", result}, {"words", Words(record.Words)}},
            fmt::format("GetAdapterInfo: {}\nwords: {}\n", result, WordsText(record.Words)),
            0};
}

tool::Invocation ParseInfo(tool::ArgParser& parser) {
    InfoArguments arguments;
    parser.positional("N", arguments.size,
                      "word 0 of the record, which decides how much is filled (default 36)");
    parser.done();
    return tool::Invoke(arguments, RunInfo);
}

tool::CommandResult RunDescribe(tool::Session& session) {
    uint32_t words[5] = {};
    // The library gets a bare pointer to words, so the array must be exactly as large as the
    // description; if that structure changes, the build stops here.
    static_assert(sizeof(words) == sizeof(InterfaceDescription));
    int32_t result = session.Call(RuziruDescribeInterface, 0, words);
    std::string signature;
    for (unsigned i = 0; i < 4; ++i) {
        // Takes the bytes of word 0 from the lowest up: 0x44434241 gives 0x41, 0x42, 0x43, 0x44,
        // which reads "ABCD".
        char c = static_cast<char>(words[0] >> (8 * i));
        // Bytes outside printable ASCII become a dot, so the signature keeps four characters and
        // sends no control byte to the terminal. A byte from 0x80 up fails one of the two tests
        // whether char is signed or not.
        signature.push_back(c >= 0x20 && c < 0x7F ? c : '.');
    }
    return {{{"result", result}, {"words", Words(words)}},
            fmt::format("DescribeInterface: {}\nwords: {} (\"{}\")\n", result, WordsText(words),
                        signature),
            0};
}

tool::Invocation ParseDescribe(tool::ArgParser&) {
    return tool::Invoke(RunDescribe);
}

tool::CommandResult RunReserve(tool::Session& session, const ReservationRecord& reservation) {
    // Call takes a pointer to a record that can be written, so it gets a local copy and the parsed
    // arguments stay const.
    ReservationRecord record = reservation;
    int32_t result = session.Call(RuziruSetMemoryReservation, 0, &record);
    return {{{"result", result}}, fmt::format("SetMemoryReservation: {}\n", result), 0};
}

tool::Invocation ParseReserve(tool::ArgParser& parser) {
    ReservationRecord record{};
    parser.positional("LINES", record.Lines, "lines held back below every mode's picture");
    parser.positional("BYTES", record.Bytes, "bytes of video memory held back");
    parser.done();
    return tool::Invoke(record, RunReserve);
}

const tool::Registrar kInfo({"info", "info [N]",
                             "GetAdapterInfo on a zeroed record whose word 0 is N (36)",
                             tool::UsesBoard::Yes, tool::Where::Everywhere,
                             tool::Settings::OnlyRead, ParseInfo});
const tool::Registrar kDescribe({"describe", "describe", "DescribeInterface", tool::UsesBoard::Yes,
                                 tool::Where::Everywhere, tool::Settings::OnlyRead, ParseDescribe});
// A reservation lives in the context, so it only means something before a later script line.
const tool::Registrar kReserve({"reserve", "reserve LINES BYTES",
                                "SetMemoryReservation: lines and bytes held back",
                                tool::UsesBoard::Yes, tool::Where::ScriptOnly,
                                tool::Settings::MayWrite, ParseReserve});

}  // namespace
