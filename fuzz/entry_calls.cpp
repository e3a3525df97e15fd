/*
 * Makes fuzzed calls into the library and holds each result against a rule coded beside the call.
 * step() reads a function number and a flag byte, keeps in members which pointers the coming call
 * nulls, and hands the rest of the input to the decoder for that function. The decoder builds a
 * record, copies what has to be compared afterwards, and passes a lambda to check_call(), which
 * makes the call, times it, runs the lambda and then invariants(). An empty string means
 * everything held; any other string describes the first broken rule. The context lives across
 * steps, so a call meets the state earlier calls left.
 */
#include "fuzz/entry_calls.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "board/miniport.h"
#include "fuzz/entry_records.h"
#include "fuzz/property_rules.h"
#include "modes/mode_table.h"
#include "platform/miniport_protocol.h"
#include "props/property_io.h"

namespace fuzz {

// Reads no input and ignores the null flags. It leaves calls_ alone as well, so a failure here,
// before any step(), is reported as call 0.
std::string EntryRun::initialise() {
    InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
    return check_call(RuziruInitialise, 0, context_.get(), &init, [&](int32_t result) {
        return expect(result == RuziruInitialised, "Initialise did not return 8208");
    });
}

// The order of the reads is the format of the input: selector, an optional 32-bit function number,
// flags, then whatever the decoder takes. Moving, adding or dropping a read gives saved inputs
// another meaning.
std::string EntryRun::step(ByteReader& in) {
    const uint8_t selector = in.u8();
    uint32_t function = detail::kFunctions[selector % detail::kFunctions.size()];
    // The last of the 20 table entries is a placeholder for a number from the input. Selector 45
    // gives index 5 and that entry; selector 39 gives index 19, so four more bytes are read as the
    // function number.
    if (selector % detail::kFunctions.size() + 1 == detail::kFunctions.size()) function = in.u32();
    const uint8_t flags = in.u8();
    // Null buffer and null context each need two bits set, so a quarter of the flag values choose
    // them, while the three single-bit flags are set in half. Flags 0x13 null the buffer and the
    // first inner pointer but keep the context.
    null_buffer_ = (flags & 0x03) == 0x03;
    null_context_ = (flags & 0x0C) == 0x0C;
    inner_null_first_ = (flags & 0x10) != 0;
    inner_null_second_ = (flags & 0x20) != 0;
    wrong_handle_ = (flags & 0x40) != 0;
    // Counted before the call, so the trace and the failure text number the calls from 1.
    ++calls_;
    // Only the pointer handed to the library becomes null. context_ stays alive, and the decoders
    // read it directly where they need the state in spite of a null context.
    TimingContext* context = null_context_ ? nullptr : context_.get();

    switch (function) {
        case RuziruGetContextSize:
            // The argument is an arbitrary byte and the check never looks at the context, so the
            // size has to be reported for a null context too.
            return plain(function, in.u8(), context, [&](int32_t result) {
                return expect(result == static_cast<int32_t>(sizeof(TimingContext)),
                              "GetContextSize did not report the record's size");
            });
        case RuziruInitialise:
            return initialise_call(in, context);
        case RuziruGetAdapterInfo:
            return adapter_info(in, context);
        case RuziruSetMemoryReservation:
            return reservation(in, context);
        case RuziruDescribeInterface:
            return describe(in, context);
        case RuziruValidateMode:
        case RuziruSetMode:
            return mode_call(function, in, context);
        case RuziruDisableMode:
            return disable(in, context);
        case RuziruReapplyMode:
            return reapply(in, context);
        case RuziruReserved9:
            return plain(function, in.u8(), context, [&](int32_t result) {
                return expect(result == RuziruFailed, "function 9 did not return -2");
            });
        case RuziruEnumerateModes:
            return enumerate(in, context);
        case RuziruPropertyCall:
            return property(in, context);
        case RuziruTvControl:
            return tv_control(in, context);
        // The table holds 16 different numbers and 13 have a case, so at least three of them land
        // here, along with unknown numbers read from the input.
        default:
            return plain(function, in.u8(), context, [&](int32_t result) {
                return expect(result == RuziruNotSupported,
                              "a function number without a call did not return -1");
            });
    }
}

// Separates calls that must be served from calls that must be refused. The lambdas ask after the
// call has returned, so they judge the context as the call left it.
bool EntryRun::tagged(const TimingContext* context) const {
    return context != nullptr && context->Magic == RUZIRU_CONTEXT_MAGIC;
}

// Does not test for null: callers establish tagged() first. It also guards the index into
// ModeTable in mode_call().
bool EntryRun::has_mode(const TimingContext* context) const {
    return context->CurrentModeIndex < ruziru::kModeRows;
}

// While the context holds another handle, mode_call() and disable() drop their demand on the
// board's mode-active bit; their other rules still apply. Like has_mode(), it needs a context that
// is not null.
bool EntryRun::handle_ok(const TimingContext* context) const {
    return context->MiniportHandle == board::Board::kMiniportHandle;
}

// Looks at context_ itself, so a call made with a null context is covered too. A context without
// the tag has nothing to keep and passes.
std::string EntryRun::invariants() const {
    const TimingContext* c = context_.get();
    if (!tagged(c)) return "";
    if (c->ContextSize != sizeof(TimingContext)) return "ContextSize changed";
    if (c->CurrentModeIndex != RUZIRU_MODE_NONE && !has_mode(c))
        return "CurrentModeIndex names no row: " + std::to_string(c->CurrentModeIndex);
    // Values 0 to 3 pass; 4 & ~3 leaves 4 and fails.
    if ((c->DisplayFlags & ~3u) != 0) return "DisplayFlags has bits beyond 0 and 1";
    return "";
}

std::string EntryRun::initialise_call(ByteReader& in, TimingContext* context) {
    // Items in braces are evaluated left to right, so the three bytes are read in a fixed order.
    // In a plain argument list that order would be open.
    InitRecord init{in.u8(), in.u8(), board::Board::kMiniportHandle, in.u8()};
    if (wrong_handle_) init.MiniportHandle = in.u32();
    return check_call(
        RuziruInitialise, in.u8(), context, null_buffer_ ? nullptr : &init, [&](int32_t result) {
            // Asks only for null, not for the tag: Initialise has to work on a zeroed context that
            // does not carry the tag yet.
            if (context == nullptr || null_buffer_)
                return expect(result == RuziruFailed,
                              "Initialise without a record did not return -2");
            if (result != RuziruInitialised) return std::string("Initialise did not return 8208");
            if (context->TuningItems == nullptr)
                return std::string("no tuning table after Initialise");
            // This call can come in the middle of a run, after a mode was set, so these checks
            // show that a repeated Initialise drops the mode, the timing rows and the TV override.
            if (context->CurrentModeIndex != RUZIRU_MODE_NONE)
                return std::string("a current mode right after Initialise");
            return expect(context->MemoryTimingRows == nullptr && context->TvOverrideActive == 0,
                          "Initialise left state behind");
        });
}

std::string EntryRun::adapter_info(ByteReader& in, TimingContext* context) {
    AdapterInfoRecord record;
    // Filled first, so that a word the call must leave alone can be told from one it wrote.
    std::fill(std::begin(record.Words), std::end(record.Words), detail::kCanary);
    record.Words[0] = in.u8();
    const AdapterInfoRecord sent = record;
    return check_call(
        RuziruGetAdapterInfo, in.u8(), context, null_buffer_ ? nullptr : &record,
        [&](int32_t result) {
            // A refusal must also leave the whole record as it was sent, not just return the
            // failure code.
            if (!tagged(context) || null_buffer_)
                return expect(
                    result == RuziruFailed && std::memcmp(&record, &sent, sizeof record) == 0,
                    "GetAdapterInfo without a context or record did not refuse");
            if (result != RuziruDone) return std::string("GetAdapterInfo did not return 0");
            const AdapterInfoBlock& info = context->AdapterInfo;
            const uint32_t n = sent.Words[0];
            const uint32_t first[4] = {info.HardwareReady, info.MemorySize, info.InfoValue3,
                                       info.InfoValue4};
            // Word 0 decides how much is filled in. With 8, words 1 to 4 must match the context (8
            // >= 6) and words 5 to 8 must still hold the canary (8 < 14); with 14 or more, all
            // eight must match; with 5, none may be written.
            for (unsigned i = 0; i < 4; ++i) {
                if (record.Words[1 + i] != (n >= 6 ? first[i] : detail::kCanary))
                    return "GetAdapterInfo word " + std::to_string(1 + i) + " wrong";
                if (record.Words[5 + i] != (n >= 14 ? info.InfoSpare[i] : detail::kCanary))
                    return "GetAdapterInfo word " + std::to_string(5 + i) + " wrong";
            }
            return expect(record.Words[0] == n, "GetAdapterInfo rewrote word 0");
        });
}

// Aims at the edges of the memory size: nothing, exactly all, one byte either side, the largest
// value, or any number. The size comes from context_, so this works for a null-context call too.
// If the size is 0, the subtraction wraps to 0xFFFFFFFF, which is well defined for unsigned
// values.
uint32_t EntryRun::reserved_bytes(ByteReader& in) {
    const uint32_t memory = context_->AdapterInfo.MemorySize;
    switch (in.u8() % 6) {
        case 0:
            return 0;
        case 1:
            return memory;
        case 2:
            return memory - 1;
        case 3:
            return memory + 1;
        case 4:
            return 0xFFFFFFFF;
        default:
            return in.u32();
    }
}

std::string EntryRun::reservation(ByteReader& in, TimingContext* context) {
    // Two bytes give 0 to 65534 lines directly; 65535 is the escape to a 32-bit count.
    ReservationRecord record{in.u16(), 0};
    if (record.Lines == 0xFFFF) record.Lines = in.u32();  // any count, past the memory's
    record.Bytes = reserved_bytes(in);
    return check_call(
        RuziruSetMemoryReservation, in.u8(), context, null_buffer_ ? nullptr : &record,
        [&](int32_t result) {
            if (!tagged(context) || null_buffer_)
                return expect(result == RuziruFailed, "SetMemoryReservation did not refuse");
            // The values must be stored unchanged even when they exceed the memory; the call is
            // not expected to clamp or reject them.
            return expect(result == RuziruDone && context->ReservedLines == record.Lines &&
                              context->ReservedBytes == record.Bytes,
                          "SetMemoryReservation did not keep the record");
        });
}

std::string EntryRun::describe(ByteReader& in, TimingContext* context) {
    InterfaceDescription d;
    // With the canary in place, a field the call fails to write cannot match the expected numbers
    // by chance.
    std::memset(&d, detail::kCanaryByte, sizeof d);
    return check_call(RuziruDescribeInterface, in.u8(), context, null_buffer_ ? nullptr : &d,
                      [&](int32_t result) {
                          if (!tagged(context) || null_buffer_)
                              return expect(result == RuziruFailed,
                                            "DescribeInterface did not refuse");
                          // 8208 is also the result demanded of Initialise, so the two
                          // expectations have to change together.
                          return expect(result == RuziruDone && d.Signature == 0x55564F56 &&
                                            d.Value512 == 512 && d.InitialisedResult == 8208 &&
                                            d.FirstExtended == 0x1000 && d.LastExtended == 0x1002,
                                        "DescribeInterface wrote other words");
                      });
}

// Serves both ValidateMode and SetMode. The two share the rules for refusals and for the granted
// request; after that ValidateMode must have left the board alone, and SetMode must have made the
// request current.
std::string EntryRun::mode_call(uint32_t function, ByteReader& in, TimingContext* context) {
    ModeRequest request = detail::DecodeRequest(in);
    const ModeRequest sent = request;
    const bool validate = function == RuziruValidateMode;
    // Snapshots for the lambda, taken before the call. The mode values come from context_, so a
    // null-context call can be shown to leave the run's own context alone.
    const uint64_t accesses = board_.port_accesses();
    const uint8_t state = board_.miniport().state();
    const uint32_t index = context_->CurrentModeIndex;
    const ModeRequest current = context_->CurrentRequest;
    return check_call(
        function, in.u8(), context, null_buffer_ ? nullptr : &request, [&](int32_t result) {
            // Worked out after the call against the snapshots: no port access, the same mode index
            // and the same current request.
            const bool untouched =
                board_.port_accesses() == accesses && context_->CurrentModeIndex == index &&
                std::memcmp(&context_->CurrentRequest, &current, sizeof current) == 0;
            if (!tagged(context) || null_buffer_)
                return expect(result == RuziruFailed && untouched,
                              "a mode call without a context or request did not refuse");
            if (result != RuziruFailed && result != RuziruDone && result != RuziruChanged)
                return std::string("a mode call returned no documented result");
            if (validate && (!untouched || board_.miniport().state() != state))
                return std::string("ValidateMode programmed something");
            // The call may rewrite the request when it grants it, but a refusal has to hand it
            // back byte for byte.
            if (result == RuziruFailed)
                return expect(untouched && std::memcmp(&request, &sent, sizeof sent) == 0,
                              "a refused mode call changed the request or the hardware");
            // The depth is rounded up to whole bytes. At depth 15, (15 + 7) / 8 = 2, so 640 pixels
            // need a pitch of 1280 bytes, a multiple of 8. At depth 8, 642 pixels give 642 bytes,
            // which leaves 2 over and fails.
            if (request.Width == 0 || request.Height == 0 || request.PitchBytes == 0 ||
                request.PitchBytes % 8 != 0 ||
                request.PitchPixels * ((request.BitsPerPixel + 7) / 8) != request.PitchBytes)
                return std::string("a granted request has no usable pitch");
            // The rules below concern the current mode, which ValidateMode has just been shown not
            // to change.
            if (validate) return std::string();
            // Must come before the table lookup, since the index would otherwise run past the
            // rows.
            if (!has_mode(context)) return std::string("SetMode left no current mode");
            const ruziru::ModeEntry& row = ruziru::ModeTable[context->CurrentModeIndex];
            // The refresh words must be equal in full, so a flag that DecodeRequest() added may
            // not survive in the granted request unless the row has it.
            if (row.Width != request.Width || row.Height != request.Height ||
                row.Refresh != request.RefreshWord)
                return std::string("SetMode granted a request its row does not have");
            // Compared with request, not sent, because the call may have filled in or adjusted
            // fields.
            if (std::memcmp(&context->CurrentRequest, &request, sizeof request) != 0)
                return std::string("CurrentRequest is not the granted request");
            return expect(!handle_ok(context) ||
                              (board_.miniport().state() & miniport::kStateModeActive) != 0,
                          "SetMode did not report an active mode");
        });
}

// Success is expected whether or not a mode was set, and the buffer has no say in it. plain()
// exempts this function from its rule against reaching the board.
std::string EntryRun::disable(ByteReader& in, TimingContext* context) {
    return plain(RuziruDisableMode, in.u8(), context, [&](int32_t result) {
        if (!tagged(context)) return expect(result == RuziruFailed, "DisableMode accepted");
        return expect(
            result == RuziruDone && (!handle_ok(context) ||
                                     (board_.miniport().state() & miniport::kStateModeActive) == 0),
            "DisableMode left the mode active");
    });
}

std::string EntryRun::reapply(ByteReader& in, TimingContext* context) {
    ModeRequest out;
    std::memset(&out, detail::kCanaryByte, sizeof out);
    return check_call(
        RuziruReapplyMode, in.u8(), context, null_buffer_ ? nullptr : &out, [&](int32_t result) {
            // A null buffer is no reason to refuse here, unlike in most decoders: the mode is
            // still reapplied and only the copy of the request is skipped.
            if (!tagged(context) || !has_mode(context))
                return expect(result == RuziruFailed, "ReapplyMode without a mode did not refuse");
            return expect(
                result == RuziruDone &&
                    (null_buffer_ || std::memcmp(&out, &context->CurrentRequest, sizeof out) == 0),
                "ReapplyMode did not hand back the current request");
        });
}

// The call's argument is the buffer size in bytes, and its result is a number of modes, which may
// be larger than the number of descriptors that fit.
std::string EntryRun::enumerate(ByteReader& in, TimingContext* context) {
    const unsigned choice = in.u8() % detail::kDescriptorBufferBytes.size();
    uint32_t size = detail::kDescriptorBufferBytes[choice];
    if (choice + 1 == detail::kDescriptorBufferBytes.size()) size = in.u16();
    std::vector<uint8_t> buffer(size, detail::kCanaryByte);
    // data() of an empty vector may or may not be null, so size 0 is passed as null explicitly to
    // keep the cases below definite.
    void* slots = null_buffer_ || size == 0 ? nullptr : buffer.data();
    const uint64_t accesses = board_.port_accesses();
    return check_call(RuziruEnumerateModes, size, context, slots, [&](int32_t result) {
        if (!tagged(context))
            return expect(result == RuziruFailed, "EnumerateModes accepted no context");
        if (board_.port_accesses() != accesses)
            return std::string("EnumerateModes made port accesses");
        // A null buffer is refused only if the size claims room for at least one descriptor. With
        // a smaller size the call just counts, and the count is still checked below.
        if (slots == nullptr && size >= detail::kDescriptorBytes)
            return expect(result == RuziruFailed, "EnumerateModes without its buffer");
        // The sign is tested first, so the cast cannot turn a negative result into a huge count.
        if (result < 0 || static_cast<uint32_t>(result) > detail::kMaxDescriptors)
            return std::string("EnumerateModes counted no possible number of modes");
        if (slots == nullptr) return std::string();
        // Only whole descriptors are written. If one takes 80 bytes, size 200 and result 5 give
        // min(5, 2) * 80 = 160, so bytes 160 to 199 must still hold the canary.
        const size_t written =
            std::min<size_t>(static_cast<uint32_t>(result), size / detail::kDescriptorBytes) *
            detail::kDescriptorBytes;
        for (size_t i = 0; i < written; i += detail::kDescriptorBytes) {
            // Each descriptor starts with its own size and its index counted from 0. They are
            // copied out because the byte buffer is not an array of words.
            uint32_t words[2];
            std::memcpy(words, buffer.data() + i, sizeof words);
            if (words[0] != detail::kDescriptorBytes || words[1] != i / detail::kDescriptorBytes)
                return "descriptor " + std::to_string(i / detail::kDescriptorBytes) +
                       " is not numbered in order";
        }
        for (size_t i = written; i < size; ++i)
            if (buffer[i] != detail::kCanaryByte)
                return "EnumerateModes wrote byte " + std::to_string(i) + " past its descriptors";
        return std::string();
    });
}

// Builds an input and an output block, makes the call, then checks the result code and each output
// byte against the rules for that property number.
std::string EntryRun::property(ByteReader& in, TimingContext* context) {
    const uint8_t number = in.u8();
    // Arguments 0 to 21 come from one byte, and 21 is the first without a handler: 43 % 22 = 21.
    // Bytes from 0xF0 up read any 32-bit number instead, and the size and operation choices below
    // use the same escape.
    const uint32_t argument = number < 0xF0 ? number % 22u : in.u32();
    const detail::PropertyRules rules = detail::RulesOf(argument);
    // Layout of the input: bytes 2 and 3 hold the declared size, bytes 4 and 5 the operation, and
    // bytes 8 to 31 six values. The remaining bytes stay zero.
    std::array<uint8_t, 32> fields{};
    const uint8_t sizeSelector = in.u8();
    const uint16_t inputSize =
        sizeSelector < 0xF0
            ? detail::kPropertyInputSizes[sizeSelector % detail::kPropertyInputSizes.size()]
            : in.u16();
    const uint8_t op = in.u8();
    const uint16_t operation =
        op < 0xF0 ? detail::kPropertyOperations[op % detail::kPropertyOperations.size()] : in.u16();
    std::memcpy(fields.data() + 2, &inputSize, 2);
    std::memcpy(fields.data() + 4, &operation, 2);
    for (unsigned word = 2; word < 8; ++word) {
        const uint32_t value = detail::Interesting(in);
        std::memcpy(fields.data() + 4 * word, &value, 4);
    }
    // A handler with a fixed input size gets exactly that much. Otherwise the declared size
    // counts, raised to the header: a declared 0 gives 8 bytes, a declared 24 gives 24.
    const size_t inputBytes =
        rules.input != 0 ? rules.input : std::max<size_t>(inputSize, detail::kPropertyHeader);
    std::vector<uint8_t> inputBytesSent(inputBytes, 0);
    // The block can be shorter or longer than the 32 bytes of fields, so the smaller length is
    // copied and any rest stays zero. This copy is kept to prove later that the input was not
    // written to.
    std::memcpy(inputBytesSent.data(), fields.data(), std::min(inputBytes, fields.size()));
    const auto input = std::make_unique<uint8_t[]>(inputBytes);
    std::memcpy(input.get(), inputBytesSent.data(), inputBytes);

    const uint8_t sizeChoice = in.u8();
    const uint32_t outputSize =
        sizeChoice < 0xF0
            ? detail::kPropertyOutputSizes[sizeChoice % detail::kPropertyOutputSizes.size()]
            : in.u32();
    const size_t outputBytes =
        outputSize == 0 ? rules.end : std::min<size_t>(outputSize, detail::kWidestAnswer);
    const auto output = std::make_unique<uint8_t[]>(outputBytes);
    std::memset(output.get(), detail::kCanaryByte, outputBytes);
    // Nulling an inner pointer hides the block from the call but does not free it, so the
    // comparisons afterwards still have both blocks.
    PropertyRequest request{inner_null_first_ ? nullptr : input.get(),
                            inner_null_second_ ? nullptr : output.get(), outputSize};
    const bool encoder =
        context != nullptr && (context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) != 0;
    // An answer that does not fit a declared area is refused before anything is read.
    const bool answerTooBig =
        outputSize != 0 && outputSize < rules.end && ruziru::AnswersInOutput(operation);
    // Needed for answers that do not fit: their refusal must cost neither a port access nor a
    // miniport request.
    const uint64_t accesses = board_.port_accesses();
    const size_t requests = board_.miniport().requests().size();
    return check_call(
        RuziruPropertyCall, argument, context, null_buffer_ ? nullptr : &request,
        [&](int32_t result) {
            // Has to come first, because the result is used as a shift count below and a negative
            // count would be undefined.
            if (result < 0 || result > ResultRangeGiven)
                return std::string("PropertyCall returned no result code");
            if (std::memcmp(input.get(), inputBytesSent.data(), inputBytes) != 0)
                return std::string("the property wrote to its input record");
            // From here on the argument has a handler and its input could be read. The tests below
            // rely on that order.
            if (argument > 20 || context == nullptr || null_buffer_ || inner_null_first_)
                return expect(result == ResultNotAvailable,
                              "PropertyCall without a handler or its input did not "
                              "answer 0");
            if (rules.tv && !encoder)
                return expect(result == ResultNotAvailable,
                              "a TV property answered without an encoder");
            // Bit r of results says whether result r is allowed: with results 6, result 2 passes
            // (6 >> 2 is 1) and result 3 does not. A null output pointer additionally allows
            // ResultNotAvailable.
            const bool allowed = ((rules.results >> result) & 1) != 0 ||
                                 (result == ResultNotAvailable && inner_null_second_);
            if (!allowed) return std::string("the property gave a result it never gives");
            // With first 8 and end 20, bytes 0 to 7 and those from 20 on must be untouched. If the
            // answer does not fit, no byte at all may be written.
            for (size_t i = 0; i < outputBytes; ++i)
                if ((i < rules.first || i >= rules.end || answerTooBig) &&
                    output[i] != detail::kCanaryByte)
                    return "the property wrote output byte " + std::to_string(i) +
                           (answerTooBig ? " of an area too small for its answer"
                                         : " outside its answer");
            // An answer ending at byte 20 with a declared size of 16 goes on from here. Size 0
            // does not, as it declares no limit.
            if (!answerTooBig) return std::string();
            if (result != ResultNotAvailable && result != ResultOutOfRange &&
                result != ResultBadOperation)
                return std::string("an answer too big for its area was not refused");
            return expect(board_.port_accesses() == accesses &&
                              board_.miniport().requests().size() == requests,
                          "an answer too big for its area was looked up");
        });
}

std::string EntryRun::tv_control(ByteReader& in, TimingContext* context) {
    const uint8_t code = in.u8();
    // Codes 0 to 12 include 10 and 12, which must be refused, so both kinds of call are frequent.
    const uint32_t argument = code < 0xF0 ? code % 13u : in.u32();
    TvControlInput input{in.u32(), 0, in.u16()};
    const uint8_t op = in.u8();
    // Operation 0 is treated as a get and 1 as a set by the checks below; 2 and the 16-bit values
    // test the others.
    input.Operation = op < 0xF0 ? op % 3 : in.u16();
    uint16_t answer = 0xCDCD;
    TvControlRequest request{inner_null_first_ ? nullptr : &input,
                             inner_null_second_ ? nullptr : &answer};
    const bool encoder =
        context != nullptr && (context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) != 0;
    // Taken from context_, so the comparison also works when the call gets a null context.
    const TvSettings override = context_->TvOverride;
    const uint32_t overrideActive = context_->TvOverrideActive;
    return check_call(
        RuziruTvControl, argument, context, null_buffer_ ? nullptr : &request, [&](int32_t result) {
            // Codes 0, 2, 3 and 4 can only be read, so any operation but 0 on them is refused.
            const bool getOnly = argument == 0 || (argument >= 2 && argument <= 4);
            // The answer pointer matters only to a get: with an encoder and valid input, code 5
            // with operation 0 and no answer is refused, while operation 1 without one must
            // succeed.
            const bool refused = !encoder || null_buffer_ || inner_null_first_ || argument > 11 ||
                                 argument == 10 || (input.Operation == 0 && inner_null_second_) ||
                                 (getOnly && input.Operation != 0);
            if (result != (refused ? static_cast<int32_t>(RUZIRU_TV_REFUSED) : 1))
                return std::string(refused ? "TvControl did what it must refuse"
                                           : "TvControl refused what it must do");
            // Applies whether or not the call was refused: anything that is not a set must leave
            // the override and its active flag alone.
            if (input.Operation != 1 &&
                (std::memcmp(&override, &context_->TvOverride, sizeof override) != 0 ||
                 overrideActive != context_->TvOverrideActive))
                return std::string("TvControl changed the override without a set");
            // Only a position can read as the marker the answer word starts with.
            return expect(refused || input.Operation != 0 || answer != 0xCDCD || argument == 9,
                          "a TvControl get answered nothing");
        });
}

// Every call of the run goes through here. The order is the time limit, the call's own check, then
// the invariants; the first failure is kept and the later checks are skipped.
std::string EntryRun::check_call(uint32_t function, uint32_t argument, TimingContext* context,
                                 void* buffer, const Check& check) {
    // The board's virtual clock is used, so the speed of the host does not affect the verdict.
    const uint64_t start = board_.now_ns();
    const uint64_t accesses = board_.port_accesses();
    const int32_t result = library_.Call(context, function, argument, buffer);
    const uint64_t elapsed = board_.now_ns() - start;
    // Recorded before any check, so a call that fails still counts as the slowest.
    if (elapsed > slowest_ns_) slowest_ns_ = elapsed;
    // For the triage of a finding: every call as it was made.
    if (std::getenv("RUZIRU_FUZZ_TRACE") != nullptr)
        std::fprintf(stderr,
                     "call %u: function %s argument %s context %s buffer %s -> %d, %llu ns, "
                     "%llu accesses\n",
                     calls_, detail::Hex(function).c_str(), detail::Hex(argument).c_str(),
                     context == nullptr ? "null" : "set", buffer == nullptr ? "null" : "set",
                     result, static_cast<unsigned long long>(elapsed),
                     static_cast<unsigned long long>(board_.port_accesses() - accesses));
    std::string failure;
    if (elapsed > MaxCallNs(board_))
        failure = "took " + std::to_string(elapsed) + " ns of virtual time";
    if (failure.empty()) failure = check(result);
    if (failure.empty()) failure = invariants();
    if (failure.empty()) return "";
    return "call " + std::to_string(calls_) + " (function " + detail::Hex(function) +
           ", argument " + detail::Hex(argument) + ", result " + std::to_string(result) +
           "): " + failure;
}

// Wraps the caller's check in a second one: after the result is accepted, the board must show no
// new port access and no new miniport request.
std::string EntryRun::plain(uint32_t function, uint32_t argument, TimingContext* context,
                            const Check& check) {
    const uint64_t accesses = board_.port_accesses();
    const size_t requests = board_.miniport().requests().size();
    // The buffer is a single word the call has no use for, or null, so the result must not depend
    // on it.
    void* junk = null_buffer_ ? nullptr : &junk_;
    // Capturing locals by reference works because check_call() runs the lambda before it returns
    // and does not store it.
    return check_call(function, argument, context, junk, [&](int32_t result) {
        std::string failure = check(result);
        // DisableMode is excepted because turning a mode off has to reach the board.
        if (failure.empty() && function != RuziruDisableMode &&
            (board_.port_accesses() != accesses || board_.miniport().requests().size() != requests))
            failure = "reached the board though it only answers";
        return failure;
    });
}

}  // namespace fuzz
