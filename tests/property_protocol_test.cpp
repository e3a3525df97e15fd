// PropertyCall: the 21 slots, the request words passed on to the handlers, the operation codes
// each handler refuses, and the requests no handler may act on (no encoder, no pointers).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "property_support.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property.h"
#include "tool_support.h"

namespace {

using property_support::Output;
using property_support::PropertyTest;
using property_support::U;

const uint16_t kAllOperations[] = {OpQuery,
                                   OpSet,
                                   OpGet,
                                   OpGetRange,
                                   OpTestSet,
                                   OpStoreDefault,
                                   OpGetStoredDefault,
                                   OpGetFactoryDefault,
                                   0x43};

class PropertyProtocol : public PropertyTest {
  protected:
    // A TV mode is current (640x480 at 60 Hz, group 0x04), so that every handler would act.
    void StartOnTv(board::BoardOptions options = {}) {
        options.numbers.push_back({"TimingGroup", 4});
        MakeInitialised(options);
        ASSERT_GE(SetMode(640, 480, 16, 60), 0);
        ASSERT_EQ(context_.CurrentModeIndex, 24u);
        board().miniport().clear_requests();
    }

    // Nothing at all may happen: no port access, no settings request, no context change.
    template <typename F>
    void ExpectNoEffect(F&& f) {
        board().miniport().clear_requests();
        const TimingContext before = context_;
        const auto accesses = Record(std::forward<F>(f));
        EXPECT_TRUE(accesses.empty());
        EXPECT_TRUE(board().miniport().requests().empty());
        EXPECT_EQ(std::memcmp(&before, &context_, sizeof context_), 0);
    }
};

TEST_F(PropertyProtocol, EmptySlotsAndNumbersPastTheTableAnswerZero) {
    StartOnTv();
    for (uint32_t number : {0u, 1u, 2u, 12u, 13u, 15u, 16u, 17u, 19u, 21u, 0x100u}) {
        SCOPED_TRACE(number);
        for (uint16_t op : kAllOperations) {
            property_support::Answer answer{};
            ExpectNoEffect([&] { answer = Prop(number, op, {1, 1}); });
            EXPECT_EQ(answer.result, 0u);
            EXPECT_SAME_SEQUENCE(answer.output, Output({}));
        }
        EXPECT_EQ(Call(RuziruPropertyCall, number, nullptr), 0);
    }
}

// The request's three words reach the handler as its input, output and output size, and its
// result comes back unchanged; neither record needs to be word-aligned.
TEST_F(PropertyProtocol, RequestWordsArePassedToTheHandler) {
    StartOnTv();
    alignas(4) std::array<uint8_t, 40> input{};
    alignas(4) std::array<uint8_t, 40> output{};
    uint8_t* in = input.data() + 1;
    uint8_t* out = output.data() + 3;
    const uint16_t header[2] = {0, 20};
    std::memcpy(in, header, sizeof header);
    const uint16_t range = OpGetRange;
    std::memcpy(in + 4, &range, sizeof range);

    PropertyRequest request{in, out, 32};
    EXPECT_EQ(Call(RuziruPropertyCall, 8, &request), ResultNotApplicable);
    uint32_t word = 0;
    std::memcpy(&word, out, sizeof word);
    EXPECT_EQ(word, 29u);
    EXPECT_EQ(ruziru::TvPropertyCall(ruziru::kTvBrightnessProperty, context(), in, out, 32),
              ResultNotApplicable);

    // Property 20 reads the output size from word 2.
    const uint32_t item = 0x201;
    std::memcpy(in + 8, &item, sizeof item);
    for (auto [size, result] :
         {std::pair{19u, ResultOutOfRange}, std::pair{20u, ResultRangeGiven}}) {
        SCOPED_TRACE(size);
        request.OutputSize = size;
        EXPECT_EQ(Call(RuziruPropertyCall, 20, &request), result);
    }
    uint32_t answer[3];
    std::memcpy(answer, out + 8, sizeof answer);
    EXPECT_EQ(answer[0], 0x201u);
    EXPECT_EQ(answer[1], 4u);
    EXPECT_EQ(answer[2], 0u);
}

struct OperationCase {
    uint32_t number;
    uint16_t op;
};

// Operation codes a handler does not list: 5, and nothing happens.
TEST_F(PropertyProtocol, UnlistedOperationsAreRefused) {
    StartOnTv();
    const OperationCase cases[] = {
        {3, 3},
        {3, 0x43},
        {4, 0x12},
        {5, 0x20},
        {6, 0x23},
        {7, OpSet},
        {7, OpTestSet},
        {7, OpStoreDefault},
        {7, OpGetStoredDefault},
        {7, OpGetFactoryDefault},
        {8, 0xFFFF},
        {9, 0x41},
        {10, 0x99},
        {11, 5},
        {14, OpTestSet},
        {14, OpGetRange},
        {14, OpStoreDefault},
        {14, OpGetStoredDefault},
        {14, OpGetFactoryDefault},
        {18, OpStoreDefault},
        {18, OpGetStoredDefault},
        {18, 3},
        {20, 3},
        {20, 0x10},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " op " + std::to_string(c.op));
        property_support::Answer answer{};
        ExpectNoEffect([&] { answer = Prop(c.number, c.op, {1, 1}); });
        EXPECT_EQ(answer.result, ResultBadOperation);
        EXPECT_SAME_SEQUENCE(answer.output, Output({}));
    }
}

// Without a TV encoder every TV property answers 0 to every operation and touches nothing;
// the other properties do not depend on it.
TEST_F(PropertyProtocol, TvPropertiesAnswerZeroWithoutEncoder) {
    board::BoardOptions options;
    options.tv_encoder = false;
    MakeInitialised(options);
    ASSERT_GE(SetMode(640, 480, 16, 60), 0);
    board().miniport().clear_requests();
    for (uint32_t number = 3; number <= 11; ++number) {
        SCOPED_TRACE(number);
        for (uint16_t op : kAllOperations) {
            property_support::Answer answer{};
            ExpectNoEffect([&] { answer = Prop(number, op, {1, 1}); });
            EXPECT_EQ(answer.result, 0u) << "op " << op;
            EXPECT_SAME_SEQUENCE(answer.output, Output({}));
        }
    }
    EXPECT_EQ(Prop(14, OpQuery).result, 1u);
    EXPECT_EQ(Prop(18, OpQuery).result, 1u);
    EXPECT_EQ(Prop(20, OpQuery, {}, 8).result, 1u);
}

// A missing input record, or a missing output area for an operation that answers: 0, and
// nothing is read, written or programmed.
TEST_F(PropertyProtocol, MissingRecordsAnswerZero) {
    StartOnTv();
    std::vector<OperationCase> answering = {
        {14, OpGet}, {18, OpGet}, {18, OpGetRange}, {18, OpGetFactoryDefault}};
    for (uint32_t number = 3; number <= 11; ++number)
        for (uint16_t op : {OpGet, OpGetRange, OpGetStoredDefault, OpGetFactoryDefault})
            answering.push_back({number, op});
    for (uint16_t op : {OpGet, OpGetRange, OpGetStoredDefault, OpGetFactoryDefault})
        answering.push_back({20, op});

    for (const OperationCase& c : answering) {
        SCOPED_TRACE(std::to_string(c.number) + " op " + std::to_string(c.op));
        std::array<uint32_t, 8> input{};
        input[0] = 20u << 16;
        input[1] = c.op;
        input[2] = c.number == 20 ? 0x202 : 0;
        PropertyRequest noOutput{input.data(), nullptr, 32};
        ExpectNoEffect([&] { EXPECT_EQ(Call(RuziruPropertyCall, c.number, &noOutput), 0); });
        PropertyRequest noInput{nullptr, nullptr, 32};
        ExpectNoEffect([&] { EXPECT_EQ(Call(RuziruPropertyCall, c.number, &noInput), 0); });
    }
    for (uint32_t number : {3u, 8u, 10u, 14u, 18u, 20u}) {
        SCOPED_TRACE(number);
        ExpectNoEffect([&] { EXPECT_EQ(Call(RuziruPropertyCall, number, nullptr), 0); });
        std::array<uint32_t, 8> input{};
        input[1] = OpQuery;
        PropertyRequest request{input.data(), nullptr, 0};
        EXPECT_EQ(testing_support::CallLibrary(nullptr, RuziruPropertyCall, number, &request), 0);
    }
}

// The bytes each handler reads of its input record and fills of its output area with an answer.
struct AnswerArea {
    uint32_t number;
    uint32_t inputBytes;
    uint32_t answerBytes;
};

// clang-format off
const AnswerArea kAnswerAreas[] = {
    {3, 16, 4}, {4, 16, 4}, {5, 16, 4}, {6, 16, 4}, {7, 16, 4}, {8, 16, 4}, {9, 16, 4},
    {10, 16, 24}, {11, 16, 4}, {14, 32, 32}, {18, 16, 24}, {20, 20, 20},
};
// clang-format on

struct ExactCall {
    uint32_t result;
    std::vector<uint8_t> output;
};

// PropertyCall with the input record and the output area on the heap at exactly the sizes
// given, so that the sanitizers see a byte read or written beyond them. The input carries the
// operation and 20 in its size word (Id 0x202 for the tuning items); the output is pre-filled
// with 0xCD and declared as outputSize.
ExactCall CallExact(TimingContext* context, const AnswerArea& area, uint16_t op,
                    uint32_t outputBytes, uint32_t outputSize) {
    std::array<uint32_t, 8> words{};
    words[0] = 20u << 16;
    words[1] = op;
    words[2] = area.number == 20 ? 0x202 : 0;
    auto input = std::make_unique<uint8_t[]>(area.inputBytes);
    std::memcpy(input.get(), words.data(), area.inputBytes);
    auto output = std::make_unique<uint8_t[]>(outputBytes);
    std::memset(output.get(), 0xCD, outputBytes);
    PropertyRequest request{input.get(), output.get(), outputSize};
    ExactCall call;
    call.result = static_cast<uint32_t>(
        testing_support::CallLibrary(context, RuziruPropertyCall, area.number, &request));
    call.output.assign(output.get(), output.get() + outputBytes);
    return call;
}

// A declared output area smaller than the answer: 4 (5 from a handler that does not offer the
// operation at all), and nothing is read from the hardware or the store, changed or written.
// An area of exactly the answer's size, and an OutputSize of 0 with a full area (how callers
// written before the size was looked at call), get the whole answer; property 20 has always
// refused an OutputSize under 20, 0 included.
TEST_F(PropertyProtocol, AnswersThatDoNotFitTheDeclaredAreaAreRefused) {
    StartOnTv();
    for (const AnswerArea& area : kAnswerAreas) {
        for (uint16_t op : kAllOperations) {
            SCOPED_TRACE(std::to_string(area.number) + " op " + std::to_string(op));
            const ExactCall full = CallExact(&context_, area, op, 32, 32);
            if (!ruziru::AnswersInOutput(op)) {
                EXPECT_SAME_SEQUENCE(full.output, std::vector<uint8_t>(32, 0xCD));
                continue;
            }
            const ExactCall exact =
                CallExact(&context_, area, op, area.answerBytes, area.answerBytes);
            EXPECT_EQ(exact.result, full.result);
            EXPECT_TRUE(std::equal(exact.output.begin(), exact.output.end(), full.output.begin()));
            EXPECT_SAME_SEQUENCE(
                std::vector<uint8_t>(full.output.begin() + area.answerBytes, full.output.end()),
                std::vector<uint8_t>(32 - area.answerBytes, 0xCD));

            const ExactCall zero = CallExact(&context_, area, op, area.answerBytes, 0);
            if (area.number == 20) {
                EXPECT_EQ(zero.result, ResultOutOfRange);
            } else {
                EXPECT_EQ(zero.result, exact.result);
                EXPECT_SAME_SEQUENCE(zero.output, exact.output);
            }

            for (uint32_t size : {1u, 4u, area.answerBytes - 1}) {
                if (size >= area.answerBytes) continue;
                SCOPED_TRACE(size);
                ExactCall small{};
                ExpectNoEffect([&] { small = CallExact(&context_, area, op, size, size); });
                EXPECT_EQ(small.result, full.result == ResultBadOperation ? ResultBadOperation
                                                                          : ResultOutOfRange);
                EXPECT_SAME_SEQUENCE(small.output, std::vector<uint8_t>(size, 0xCD));
            }
        }
    }
}

// The tool's prop command: the input record it builds, the sizes it passes, its output words
// and its refusals of values that do not fit the record.
TEST(PropCommand, BuildsTheRecordsAndReportsTheOutput) {
    struct Case {
        std::vector<std::string> args;
        int result;
        std::vector<uint32_t> output;
    };
    const Case cases[] = {
        {{"--number", "TvBrightness=40", "prop", "8", "2"}, 1, {4294967285u}},
        {{"prop", "20", "0", "--input-size", "8"}, 1, {}},
        {{"prop", "20", "0", "0x202", "--input-size", "12"}, 0, {}},
        {{"prop", "20", "4", "0x201", "--output-size", "19"}, 4, {}},
        {{"prop", "20", "4", "0x201", "--output-size", "20"}, 6, {U, U, 0x201, 4, 0}},
        {{"prop", "14", "2", "640", "480", "8", "0", "0", "0x77"},
         1,
         {20u << 16, 2, 640, 480, 8, 7, 60, 0x77}},
        {{"prop", "18", "1", "-3", "5"}, 4, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.back());
        const auto run = tool_support::RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto lines = run.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["result"], c.result);
        const property_support::Words words = Output(c.output);
        EXPECT_EQ(lines[0]["output"], nlohmann::json(words));
    }

    const auto human = tool_support::RunTool({"prop", "8", "0x42"});
    EXPECT_EQ(human.status, 0);
    EXPECT_NE(human.out.find("PropTvBrightness"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("OpGetFactoryDefault"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("ResultDone"), std::string::npos) << human.out;
}

TEST(PropCommand, RefusesValuesThatDoNotFitTheRecord) {
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"prop", "8", "1", "1", "2", "3", "4", "5", "6", "7"},
             {"prop", "8", "0x10000"},
             {"prop", "8", "1", "4294967296"},
             {"prop", "10", "1", "-2147483649"},
             {"prop", "20", "0", "--input-size", "65536"},
             {"prop", "8"},
         }) {
        SCOPED_TRACE(args.back());
        const auto run = tool_support::RunTool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("error: prop:", 0), 0u) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
