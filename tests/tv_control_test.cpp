// TV encoder control: loading a TvSettings block, stepping the picture, the TV settings of a
// mode, TvControl, and the waveform of a full load decoded by sigrok-cli's I2C decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board/miniport.h"
#include "board/tv_encoder.h"
#include "fixture.h"
#include "modes/mode_table.h"
#include "tool_support.h"
#include "tv/encoder_control.h"
#include "tv/encoder_registers.h"
#include "tv/tv_mode.h"
#include "tv_support.h"

namespace {

using testing_support::BoardTest;
using tv_support::BusSteps;
using tv_support::EncoderAccesses;
using tv_support::Hex;
using Transfers = std::vector<std::string>;

// The expected transfers, piece by piece ("D<n>": a LongDelay of n units).
Transfers Join(std::initializer_list<Transfers> parts) {
    // The order of the parts is kept, and it matters because the results are compared as
    // sequences.
    Transfers all;
    for (const Transfers& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A register write that the library checks by reading it back. The register is printed in decimal
// and the value in hex: Verified(4, 0x45) gives "W4=45", "R4=45".
Transfers Verified(uint8_t reg, uint8_t value) {
    std::string tail = std::to_string(reg) + "=" + Hex(value);
    return {"W" + tail, "R" + tail};
}

// The part that loads with the output on have in common, in the order the library must follow:
// output control first, then format, flicker, register 2 and brightness. Registers 3 and 5 are
// left to the pulses and steps.
Transfers SettingRegisters(const TvSettings& s) {
    return Join({Verified(8, s.OutputControl), Verified(0, s.FormatCode), Verified(1, s.Flicker),
                 Verified(2, s.Register2), Verified(4, s.Brightness)});
}

// Re-centring changes the format for one delay unit and then puts it back. The interim value has
// to differ from the real one, so it is 0, or 1 when the format is 0 itself: format 2 gives
// "R0=02", "W0=00", "D1", "W0=02". Pass waits as false when comparing with a trace that has no
// delays in it.
Transfers Recentre(uint8_t format, bool waits = true) {
    Transfers words = {"R0=" + Hex(format), std::string("W0=") + (format != 0 ? "00" : "01"), "D1",
                       "W0=" + Hex(format)};
    // Index 2 is the "D1" word, so this must change with the list above.
    if (!waits) words.erase(words.begin() + 2);
    return words;
}

// One step of the picture is a pulse on register 5: idle value 0f, the code, then idle again. A
// cleared bit in the code's low half asks for a move: bit 2 for x + 1 and bit 0 for y - 1. So FB
// moves x, FE moves y and FA moves both at once.
Transfers Steps(std::initializer_list<uint8_t> codes) {
    Transfers words;
    for (uint8_t code : codes)
        words.insert(words.end(), {"W5=0f", "D1", "W5=" + Hex(code), "D2", "W5=0f"});
    return words;
}

// Fifteen pulses that end a full load. They are written without being read back, unlike the
// setting registers.
Transfers Register3Pulses() {
    Transfers words;
    for (int i = 0; i < 15; ++i)
        words.insert(words.end(), {"W3=0f", "W3=00"});
    return words;
}

// Enabled is 0, so switching the override on with these values switches the output off. Brightness
// is 69 (0x45) and output control 3.
constexpr TvSettings kOverrideDefaults = {0, 0, 1, 0, 69, 3, {0, 0}, 0, 0};

// Gives each test an initialised board with an empty trace. Tests with several cases call Open
// again to get a fresh board, so that one case cannot affect the next.
class TvControlTest : public BoardTest {
  protected:
    void SetUp() override { Open(); }

    void Open(board::BoardOptions options = {}) {
        MakeInitialised(std::move(options));
        // Without this the encoder traffic of Initialise, such as its detection reads, would stay
        // in the trace.
        board().trace().clear();
    }

    // Turns what f does on the board into words of the form the helpers above build, with the
    // delays included, so both sides compare directly.
    Transfers Accesses(const std::function<void()>& f) {
        return EncoderAccesses(BusSteps(Record(f)), true);
    }

    // Puts the encoder's register 8 at a known value without going through the library.
    void SetOutputRegister(uint8_t value) { board().encoder().set_register(8, value); }
};

// The override starts out filled with defaults but not in force.
TEST_F(TvControlTest, InitialiseFindsTheEncoderAndSetsTheOverrideDefaults) {
    EXPECT_EQ(context()->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER, RUZIRU_DISPLAY_TV_ENCODER);
    // Compares the whole block, including the two bytes in braces, which must be 0.
    EXPECT_EQ(std::memcmp(&context()->TvOverride, &kOverrideDefaults, sizeof(TvSettings)), 0);
    EXPECT_EQ(context()->TvOverrideActive, 0u);
}

// Covers both ways of loading. A full load re-centres, steps from (0, 0) and pulses register 3; a
// keep-position load steps from the place last applied and leaves out the pulses.
TEST_F(TvControlTest, ApplyTvSettingsLoadsTheRegistersAndMovesThePicture) {
    struct Case {
        const char* name;
        TvSettings settings;
        // The place an earlier load is taken to have left the picture at. Only the context is
        // told; the encoder model is not moved there.
        int32_t applied_x, applied_y;
        uint32_t keep_position;
        Transfers accesses;
    };
    // The applied place of (7, 7) must not count here, as re-centring makes (0, 0) the start. From
    // there to (2, -1) takes one step on both axes (FA) and one on x alone (FB).
    const TvSettings at_2_minus1 = {1, 2, 1, 0, 0x45, 0x03, {0, 0}, 2, -1};
    const TvSettings at_2_2 = {1, 0, 3, 0, 0x50, 0x81, {0, 0}, 2, 2};
    // From (3, 3) the centre could be reached in three steps, but a target of (0, 0) is reached by
    // re-centring instead.
    const TvSettings at_0_0 = {1, 6, 0, 0, 0x33, 0x82, {0, 0}, 0, 0};
    // From (0, 0) both axes move twice (FA, FA), then x takes its third step alone (FB).
    const TvSettings at_3_minus2 = {1, 1, 1, 0, 0x45, 0x83, {0, 0}, 3, -2};
    // From (-1, 2) the move is +2 in x and -3 in y: two steps on both axes, then one on y alone
    // (FE).
    const TvSettings at_1_minus1 = {1, 1, 1, 0, 0x45, 0x83, {0, 0}, 1, -1};
    const Case cases[] = {
        {"full load: re-centre, step, pulse register 3", at_2_minus1, 7, 7, ruziru::kFullLoad,
         Join(
             {SettingRegisters(at_2_minus1), Recentre(2), Steps({0xFA, 0xFB}), Register3Pulses()})},
        {"keep position at the target: registers only", at_2_2, 2, 2, ruziru::kKeepPosition,
         SettingRegisters(at_2_2)},
        {"keep position with target (0, 0): re-centred, not stepped", at_0_0, 3, 3,
         ruziru::kKeepPosition, Join({SettingRegisters(at_0_0), Recentre(6)})},
        {"keep position steps from the applied place", at_3_minus2, 0, 0, ruziru::kKeepPosition,
         Join({SettingRegisters(at_3_minus2), Steps({0xFA, 0xFA, 0xFB})})},
        {"keep position across the centre: the shorter axis ends first", at_1_minus1, -1, 2,
         ruziru::kKeepPosition, Join({SettingRegisters(at_1_minus1), Steps({0xFA, 0xFA, 0xFE})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        context()->TvAppliedX = c.applied_x;
        context()->TvAppliedY = c.applied_y;
        EXPECT_SAME_SEQUENCE(
            Accesses([&] { ruziru::ApplyTvSettings(context(), c.settings, c.keep_position); }),
            c.accesses);
        // The target becomes the applied place in both kinds of load; the next keep-position load
        // counts its steps from it.
        EXPECT_EQ(context()->TvAppliedX, c.settings.PositionX);
        EXPECT_EQ(context()->TvAppliedY, c.settings.PositionY);
    }
    // After a full load the encoder's own picture position is where the library thinks it is.
    Open();
    // This comparison needs a full load: re-centring brings the encoder to a known place, whereas
    // the cases above set the applied place in the context alone.
    ruziru::ApplyTvSettings(context(), at_3_minus2, ruziru::kFullLoad);
    EXPECT_EQ(board().encoder().position_x(), 3);
    EXPECT_EQ(board().encoder().position_y(), -2);
}

TEST_F(TvControlTest, ApplyTvSettingsWithTheOutputOffTouchesOnlyRegister8) {
    // Switching off sets the low two bits to 01 and keeps the rest, so 0x86 becomes 0x85. The
    // block's own output control of 0x03 is not written.
    SetOutputRegister(0x86);
    context()->TvAppliedX = 4;
    TvSettings off = {0, 2, 1, 0, 0x45, 0x03, {0, 0}, 9, 9};
    EXPECT_SAME_SEQUENCE(
        Accesses([&] { ruziru::ApplyTvSettings(context(), off, ruziru::kFullLoad); }),
        (Transfers{"R8=86", "W8=85", "R8=85"}));
    // The picture was not moved to (9, 9), so the applied place must stay as it was, or later
    // steps would be counted from the wrong start.
    EXPECT_EQ(context()->TvAppliedX, 4);
}

// A register that does not keep its value costs 256 attempts and the load goes on.
TEST_F(TvControlTest, ApplyTvSettingsGoesOnPastARegisterThatDoesNotTakeItsValue) {
    // Register 1 drops what is written to it. The value loaded there below is 2, so the read-back
    // keeps failing.
    Open(tv_support::WithFault(board::TvFaultKind::Forget, 1));
    Transfers accesses = Accesses([&] {
        ruziru::ApplyTvSettings(context(), {1, 0, 2, 0, 0x45, 3, {0, 0}, 0, 0}, ruziru::kFullLoad);
    });
    size_t register1 = 0;
    // Tests for the prefix with the equals sign, so that writes to a register such as 11 would not
    // be counted.
    for (const auto& word : accesses)
        register1 += word.rfind("W1=", 0) == 0;
    EXPECT_EQ(register1, 256u);
    // The last pulse of register 3 ends a full load, so the load did reach its end; register 4,
    // loaded after register 1, has its value too.
    EXPECT_EQ(accesses.back(), "W3=00");
    EXPECT_EQ(board().encoder().registers()[4], 0x45);
}

// The first monitor row, or the first TV row whose format code is not 0.
uint32_t FirstRow(bool tv) {
    // Returns kModeRows when no row fits, which is not a valid index, so callers can check for it.
    // TV rows with format 0 are passed over because a format left at 0 could not be told from one
    // taken from the row.
    for (uint32_t row = 0; row < ruziru::kModeRows; ++row) {
        const ruziru::ModeEntry& entry = ruziru::ModeTable[row];
        if (ruziru::IsTvRow(entry) == tv && (!tv || ruziru::TvFormatCode(entry) != 0)) return row;
    }
    return ruziru::kModeRows;
}

TEST_F(TvControlTest, MonitorModeSwitchesTheOutputOffAndKeepsThePosition) {
    const uint32_t row = FirstRow(false);
    ASSERT_LT(row, ruziru::kModeRows);
    // Starts with the TV enabled and every compared field non-zero, so that a block cleared as a
    // whole would be noticed.
    context()->Tv = {1, 3, 1, 0, 0x45, 0x03, {0, 0}, 4, 5};
    SetOutputRegister(0x03);
    EXPECT_SAME_SEQUENCE(Accesses([&] { ruziru::UpdateTvForMode(context(), row); }),
                         (Transfers{"R8=03", "W8=01", "R8=01"}));
    const TvSettings& tv = context()->Tv;
    EXPECT_EQ(tv.Enabled, 0);
    EXPECT_EQ(tv.FormatCode, 3);
    EXPECT_EQ(tv.PositionX, 4);
    EXPECT_EQ(tv.PositionY, 5);
}

// "TvPos" is read without a bound; a stored position is clamped to the property's ranges
// (-25 to 25, -20 to 20) so that it cannot hold the driver in minutes of stepping.
TEST_F(TvControlTest, TvModeTakesFormatAndStoredPositionAndLoadsTheEncoder) {
    const uint32_t row = FirstRow(true);
    ASSERT_LT(row, ruziru::kModeRows);
    const ruziru::ModeEntry& entry = ruziru::ModeTable[row];
    // The name carries the mode's size: a 640 by 480 row would look up "TvPos640x480x8".
    const std::string name =
        "TvPos" + std::to_string(entry.Width) + "x" + std::to_string(entry.Height) + "x8";
    struct Case {
        std::optional<std::string> stored;
        int32_t x, y;
    };
    // The text is a hex number with x in the low 16 bits and y in the high 16, both signed.
    // "fffe0003" is x = 3, y = -2; "0013ffe9" is x = -23, y = 19. "ffe7ffe7" is -25 twice, of
    // which y is clamped to -20.
    const Case cases[] = {
        {std::nullopt, 0, 0},  {"", 0, 0},           {"fffe0003", 3, -2},    {"5", 5, 0},
        {"0013ffe9", -23, 19}, {"7fff7fff", 25, 20}, {"80008000", -25, -20}, {"ffe7ffe7", -25, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(missing)"));
        board::BoardOptions options;
        if (c.stored) options.texts = {{name, *c.stored}};
        Open(options);
        Transfers accesses = Accesses([&] { ruziru::UpdateTvForMode(context(), row); });
        const TvSettings& tv = context()->Tv;
        EXPECT_EQ(tv.Enabled, 1);
        // The low three bits of the row's flags are the format code.
        EXPECT_EQ(tv.FormatCode, entry.Flags & 7);
        EXPECT_EQ(tv.PositionX, c.x);
        EXPECT_EQ(tv.PositionY, c.y);
        EXPECT_EQ(board().encoder().position_x(), c.x);
        EXPECT_EQ(board().encoder().position_y(), c.y);
        size_t pulses = 0;
        // Step codes print as "W5=f." while the idle value prints as "W5=0f", so this prefix
        // counts one word for each step.
        for (const auto& word : accesses)
            pulses += word.rfind("W5=f", 0) == 0;
        // Both axes move together while they can, so the longer one sets the count: (25, 20) takes
        // 25 pulses, not 45.
        EXPECT_EQ(pulses, static_cast<size_t>(std::max(std::abs(c.x), std::abs(c.y))));
        // One case is compared word by word; the register 3 pulses at its end show that a mode
        // change does a full load.
        if (c.stored == "fffe0003") {
            EXPECT_SAME_SEQUENCE(accesses, Join({SettingRegisters(tv), Recentre(tv.FormatCode),
                                                 Steps({0xFA, 0xFA, 0xFB}), Register3Pulses()}));
        }
    }
}

// While the override is in force the mode's settings are still noted in Tv, ready for when it is
// switched off, but the board is left alone.
TEST_F(TvControlTest, ModeUnderTheOverrideChangesTvOnly) {
    const uint32_t row = FirstRow(true);
    context()->TvOverrideActive = 1;
    auto accesses = Record([&] { ruziru::UpdateTvForMode(context(), row); });
    EXPECT_TRUE(accesses.empty());
    EXPECT_EQ(context()->Tv.Enabled, 1);
    // The first index past the table must cause no board access.
    EXPECT_TRUE(Record([&] { ruziru::UpdateTvForMode(context(), ruziru::kModeRows); }).empty());
}

// TvControl through RUZIRU2, with the result word pre-filled 0xCDCD.
class TvControlCallTest : public TvControlTest {
  protected:
    // A word that still holds this value after a call was not written. None of the cases expects
    // it as a real answer.
    static constexpr uint16_t kUntouched = 0xCDCD;
    // A positive 65535 in the 32-bit result, not -1.
    static constexpr int32_t kRefused = 0xFFFF;

    // Operation 0 is a get, which writes its answer through word, and 1 is a set, which takes
    // value. The request holds pointers to locals, which is enough because they are used within
    // the call.
    int32_t Control(uint32_t code, uint16_t operation, uint16_t value, uint16_t* word) {
        TvControlInput input{0xFFFFFFFF, operation, value};
        TvControlRequest request{&input, word};
        return Call(RuziruTvControl, code, &request);
    }
};

// Runs every row on a board of its own and checks four things: the result, the result word, the
// context afterwards and whether the board was accessed. The last row shows that the code is not
// cut to 16 bits, since 0x10002 would then be answered like 2.
TEST_F(TvControlCallTest, EveryCodeAndItsRefusals) {
    using Setup = std::function<void(TimingContext&)>;
    using Check = std::function<void(const TimingContext&)>;
    struct Case {
        const char* name;
        uint32_t code;
        uint16_t operation, value;
        // Changes the context after Initialise and before the call.
        Setup setup;
        int32_t result;
        uint16_t word;
        Check check;
        // Without the override in force, sets of the picture values stay in the context. Traffic
        // is expected for code 3, which senses, for code 11 set on or off, and for code 1 set
        // while the override is active.
        bool touches_encoder;
    };
    const Setup none = [](TimingContext&) {};
    const Check nothing = [](const TimingContext&) {};
    const Setup active = [](TimingContext& c) { c.TvOverrideActive = 1; };
    // On-off values are reduced to 0 or 1: Enabled 7 reads as 1, and setting 5 stores 1. Code 7
    // works on bit 7 of the output control alone, so a non-zero value turns 3 into 0x83 and 0
    // turns 0x82 into 0x02.
    const Case cases[] = {
        {"0 get: version", 0, 0, 0, none, 1, 2, nothing, false},
        {"0 set refused", 0, 1, 0, none, kRefused, kUntouched, nothing, false},
        {"0 other operation refused", 0, 2, 0, none, kRefused, kUntouched, nothing, false},
        {"1 get", 1, 0, 0, [](TimingContext& c) { c.TvOverride.Enabled = 7; }, 1, 1, nothing,
         false},
        {"1 set without the override: TvOverride only", 1, 1, 5, none, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverride.Enabled, 1); }, false},
        {"1 set under the override loads it", 1, 1, 1, active, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverride.Enabled, 1); }, true},
        {"2 get", 2, 0, 0, none, 1, 0, nothing, false},
        {"2 set refused", 2, 1, 0, none, kRefused, kUntouched, nothing, false},
        {"3 get senses", 3, 0, 0, none, 1, 3, nothing, true},
        {"3 set refused", 3, 1, 0, none, kRefused, kUntouched, nothing, false},
        {"4 get: monitor sensed", 4, 0, 0, [](TimingContext& c) { c.DisplayFlags |= 1; }, 1, 1,
         nothing, false},
        {"4 get: no monitor", 4, 0, 0, [](TimingContext& c) { c.DisplayFlags &= ~1u; }, 1, 0,
         nothing, false},
        {"4 set refused", 4, 1, 0, none, kRefused, kUntouched, nothing, false},
        {"5 get", 5, 0, 0, none, 1, 69, nothing, false},
        {"5 set: low byte, no range check, encoder untouched", 5, 1, 0x1FF, none, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverride.Brightness, 0xFF); }, false},
        {"5 other operation: done, nothing changed", 5, 2, 0x10, none, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverride.Brightness, 69); }, false},
        {"6 get", 6, 0, 0, [](TimingContext& c) { c.TvOverride.Flicker = 3; }, 1, 1, nothing,
         false},
        {"6 set non-zero is 1", 6, 1, 0x300, none, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverride.Flicker, 1); }, false},
        {"6 set 0", 6, 1, 0, none, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverride.Flicker, 0); }, false},
        {"7 get", 7, 0, 0, [](TimingContext& c) { c.TvOverride.OutputControl = 0x81; }, 1, 1,
         nothing, false},
        {"7 set keeps the port bits", 7, 1, 2, none, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverride.OutputControl, 0x83); }, false},
        {"7 set 0 clears bit 7", 7, 1, 0,
         [](TimingContext& c) { c.TvOverride.OutputControl = 0x82; }, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverride.OutputControl, 0x02); }, false},
        {"8 get", 8, 0, 0, [](TimingContext& c) { c.TvOverride.FormatCode = 4; }, 1, 4, nothing,
         false},
        {"8 set low byte", 8, 1, 0x105, none, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverride.FormatCode, 5); }, false},
        {"9 get packs two 8-bit numbers", 9, 0, 0,
         [](TimingContext& c) {
             // x goes into the low byte and y into the high byte: -3 is 0xFD and 2 is 0x02, which
             // gives 0x02FD.
             c.TvOverride.PositionX = -3;
             c.TvOverride.PositionY = 2;
         },
         1, 0x02FD, nothing, false},
        {"9 set sign-extends", 9, 1, 0xFE05, none, 1, kUntouched,
         [](const TimingContext& c) {
             // The reverse of the get: low byte 0x05 is 5, and high byte 0xFE is -2 once its sign
             // is extended.
             EXPECT_EQ(c.TvOverride.PositionX, 5);
             EXPECT_EQ(c.TvOverride.PositionY, -2);
         },
         false},
        {"10 get refused", 10, 0, 0, none, kRefused, kUntouched, nothing, false},
        {"10 set refused", 10, 1, 0, none, kRefused, kUntouched, nothing, false},
        {"11 get", 11, 0, 0, active, 1, 1, nothing, false},
        {"11 set on loads the override", 11, 1, 3, none, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverrideActive, 1u); }, true},
        {"11 set off loads Tv", 11, 1, 0, active, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverrideActive, 0u); }, true},
        {"11 other operation: done, nothing changed", 11, 7, 1, none, 1, kUntouched,
         [](const TimingContext& c) { EXPECT_EQ(c.TvOverrideActive, 0u); }, false},
        {"12 refused", 12, 0, 0, none, kRefused, kUntouched, nothing, false},
        {"0x10002 refused", 0x10002, 0, 0, none, kRefused, kUntouched, nothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        c.setup(*context());
        uint16_t word = kUntouched;
        int32_t result = 0;
        auto accesses = Record([&] { result = Control(c.code, c.operation, c.value, &word); });
        EXPECT_EQ(result, c.result);
        // Sets and refused calls must leave the word alone, so their rows expect kUntouched.
        EXPECT_EQ(word, c.word);
        c.check(*context());
        EXPECT_EQ(!accesses.empty(), c.touches_encoder);
    }
}

// Follows one override through being switched on, changed and switched off; the steps depend on
// each other, so their order must stay.
TEST_F(TvControlCallTest, OverrideChangesAreProgrammedOnlyWhileItIsInForce) {
    uint16_t word = 0;
    ASSERT_EQ(Control(11, 1, 1, &word), 1);  // on: TvOverride (output off) loaded
    // Enabling the output is a full load with the register 3 pulses. The target is (0, 0), so no
    // steps follow the re-centring.
    EXPECT_SAME_SEQUENCE(Accesses([&] { Control(1, 1, 1, &word); }),
                         Join({SettingRegisters({1, 0, 1, 0, 69, 3, {0, 0}, 0, 0}), Recentre(0),
                               Register3Pulses()}));
    // A brightness change keeps the position: no pulses, but the target is still (0, 0), so the
    // picture is re-centred.
    EXPECT_SAME_SEQUENCE(
        Accesses([&] { Control(5, 1, 0x50, &word); }),
        Join({SettingRegisters({1, 0, 1, 0, 0x50, 3, {0, 0}, 0, 0}), Recentre(0)}));
    // 0xFF02 is x = 2 and y = -1. The picture is stepped there from (0, 0) without re-centring.
    EXPECT_SAME_SEQUENCE(
        Accesses([&] { Control(9, 1, 0xFF02, &word); }),
        Join({SettingRegisters({1, 0, 1, 0, 0x50, 3, {0, 0}, 2, -1}), Steps({0xFA, 0xFB})}));
    EXPECT_EQ(board().encoder().position_x(), 2);
    EXPECT_EQ(board().encoder().position_y(), -1);

    // Off: the mode's Tv (output off after Initialise) is loaded, and sets no longer program.
    SetOutputRegister(0x83);
    EXPECT_SAME_SEQUENCE(Accesses([&] { Control(11, 1, 0, &word); }),
                         (Transfers{"R8=83", "W8=81", "R8=81"}));
    // The override is no longer in force, so the new brightness is stored without any board
    // access.
    EXPECT_TRUE(Record([&] { Control(5, 1, 0x40, &word); }).empty());
}

TEST_F(TvControlCallTest, RefusesMissingBuffersAndAMissingEncoder) {
    uint16_t word = kUntouched;
    // All zero is a get of code 0, which succeeds with complete buffers, so the refusals below
    // come from what is missing.
    TvControlInput input{0, 0, 0};
    TvControlRequest no_input{nullptr, &word};
    TvControlRequest no_result{&input, nullptr};
    EXPECT_EQ(Call(RuziruTvControl, 0, nullptr), kRefused);
    EXPECT_EQ(Call(RuziruTvControl, 0, &no_input), kRefused);
    EXPECT_EQ(Call(RuziruTvControl, 0, &no_result), kRefused);  // a get needs the result word
    EXPECT_EQ(testing_support::CallLibrary(nullptr, RuziruTvControl, 0, &no_result), kRefused);

    // A set has no answer to return, so it works without a result word.
    TvControlInput set_brightness{0, 1, 0x30};
    TvControlRequest set_without_result{&set_brightness, nullptr};
    EXPECT_EQ(Call(RuziruTvControl, 5, &set_without_result), 1);
    EXPECT_EQ(context()->TvOverride.Brightness, 0x30);

    Open(tv_support::WithoutEncoder());
    // Without an encoder even the version query of code 0 is refused, for gets and sets alike.
    for (uint32_t code : {0u, 1u, 11u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Control(code, 0, 0, &word), kRefused);
        EXPECT_EQ(Control(code, 1, 1, &word), kRefused);
    }
    EXPECT_EQ(word, kUntouched);
}

// The waveform of `tv 11 1 1` and `tv 1 1 1` in a script, decoded by sigrok-cli: Initialise's
// detection reads, the output-off change of register 8, then the full load of the override
// defaults, every transfer at address 0x75 and acknowledged as I2C wants it.
TEST(TvWaveform, FullLoadDecodesAsI2c) {
    // Status 127 is the shell's answer for a command that was not found; the test is then skipped,
    // not failed.
    if (testing_support::RunSubprocess({"sigrok-cli", "--version"}).status == 127)
        GTEST_SKIP() << "sigrok-cli is not installed";
    tool_support::ScratchDir dir;
    auto vcd = dir / "bus.vcd";
    auto run =
        tool_support::RunTool({"--json", "--vcd", vcd.string(), "script"}, "tv 11 1 1\ntv 1 1 1\n");
    ASSERT_EQ(run.status, 0) << run.err;

    const testing_support::Subprocess decoder =
        testing_support::RunSubprocess({"sigrok-cli", "-I", "vcd", "-i", vcd.string(), "-P",
                                        "i2c:scl=scl:sda=sda", "-A", "i2c=addr-data"});
    ASSERT_EQ(decoder.status, 0) << decoder.err;

    // One transfer per start, up to its stop: "W<reg>=<value>" or "R<reg>=<value>".
    Transfers transfers;
    std::vector<std::string> problems;
    std::vector<std::string> bytes;
    // Direction given by the latest address byte; it decides both the acknowledge expected after a
    // data byte and the letter of the finished transfer.
    bool reading = false;
    std::string expect_ack;  // what must follow the byte just seen
    std::istringstream decoded(decoder.out);
    for (std::string line; std::getline(decoded, line);) {
        // Cuts at the first ": ", which ends the decoder's own label, so "Data write: 45" keeps
        // its second colon.
        std::string what = line.substr(line.find(": ") + 2);
        // Anything but an acknowledge after a byte is noted as a problem; clearing the expectation
        // keeps it from being reported again on the next line.
        if (!expect_ack.empty() && what != "ACK" && what != "NACK") {
            problems.push_back("no acknowledge bit before '" + what + "'");
            expect_ack.clear();
        }
        // The exact comparison matters: a repeated start is labelled "Start repeat" and must not
        // clear the register number already sent in a read.
        if (what == "Start") {
            bytes.clear();
        } else if (what.rfind("Address ", 0) == 0) {
            reading = what.rfind("Address read", 0) == 0;
            if (what.substr(what.size() - 2) != "75") problems.push_back(what);
            expect_ack = "ACK";
        } else if (what.rfind("Data write: ", 0) == 0 || what.rfind("Data read: ", 0) == 0) {
            std::string hex = what.substr(what.size() - 2);
            // The decoder prints hex in upper case, while the expected words use lower case.
            for (char& ch : hex)
                ch = static_cast<char>(std::tolower(ch));
            bytes.push_back(hex);
            // In I2C the receiver leaves the last byte it wants unacknowledged. A read here
            // fetches a single byte, so that byte must be followed by NACK.
            expect_ack = reading ? "NACK" : "ACK";
        } else if (what == "ACK" || what == "NACK") {
            if (what != expect_ack) problems.push_back(what + " where " + expect_ack + " belongs");
            expect_ack.clear();
        } else if (what == "Stop") {
            // A whole transfer is a register number and a value. The number is turned from hex to
            // decimal to match the expected words: bytes "0b" and "07" of a read become "R11=07".
            if (bytes.size() == 2 && reading)
                transfers.push_back("R" + std::to_string(std::stoi(bytes[0], nullptr, 16)) + "=" +
                                    bytes[1]);
            else if (bytes.size() == 2)
                transfers.push_back("W" + std::to_string(std::stoi(bytes[0], nullptr, 16)) + "=" +
                                    bytes[1]);
            else
                problems.push_back("a transfer of " + std::to_string(bytes.size()) + " bytes");
        }
    }
    EXPECT_SAME_SEQUENCE(problems, Transfers{});
    // The second command changes Enabled alone, so the rest of the loaded block is still the
    // defaults.
    TvSettings loaded = kOverrideDefaults;
    loaded.Enabled = 1;
    // The waveform is decoded into transfers without delay words, hence the re-centring without
    // its wait.
    EXPECT_SAME_SEQUENCE(transfers, Join({{"R7=00", "R11=07"},          // Initialise's detection
                                          {"R8=00", "W8=01", "R8=01"},  // tv 11 1 1: output off
                                          SettingRegisters(loaded),
                                          Recentre(0, false),  // tv 1 1 1: full load
                                          Register3Pulses()}));
}

}  // namespace
