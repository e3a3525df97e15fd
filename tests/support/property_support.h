// Helpers for the property tests: a PropertyCall with the input record and output area the
// display driver would pass, the settings the call wrote, and the encoder transfers it made.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/miniport.h"
#include "fixture.h"
#include "tv_support.h"

namespace property_support {

// An output word the handler did not write.
inline constexpr uint32_t U = 0xCDCDCDCD;

using Words = std::array<uint32_t, 8>;
using Transfers = std::vector<std::string>;
using Numbers = std::vector<std::pair<std::string, uint32_t>>;

struct Answer {
    uint32_t result;
    Words output;
};

// The expected output: the words given from word 0 on, the rest untouched.
inline Words Output(std::vector<uint32_t> words) {
    Words out;
    out.fill(U);
    for (size_t i = 0; i < words.size(); ++i)
        out[i] = words[i];
    return out;
}

inline uint32_t Neg(int32_t value) {
    return static_cast<uint32_t>(value);
}

class PropertyTest : public testing_support::BoardTest {
  protected:
    // PropertyCall(number) with a 32-byte input record: the size word, the operation, the values
    // from byte 8; the output area pre-filled with U.
    Answer Prop(uint32_t number, uint16_t operation, std::vector<uint32_t> values = {},
                uint16_t inputSize = 20, uint32_t outputSize = 32) {
        std::array<uint32_t, 8> input{};
        PropertyInput header{};
        header.Size = inputSize;
        header.Operation = operation;
        std::memcpy(input.data(), &header, 8);
        for (size_t i = 0; i < values.size(); ++i)
            input[2 + i] = values[i];
        Answer answer{};
        answer.output.fill(U);
        PropertyRequest request{input.data(), answer.output.data(), outputSize};
        answer.result = static_cast<uint32_t>(Call(RuziruPropertyCall, number, &request));
        return answer;
    }

    // SetMode of width x height x bpp at refresh (0: no wish); the SetMode result.
    int32_t SetMode(uint32_t width, uint32_t height, uint32_t bpp, uint32_t refresh = 0) {
        ModeRequest request{width, height, bpp, 0, 0, 0, refresh, 0};
        return Call(RuziruSetMode, 0, &request);
    }

    int32_t TvOverride(uint16_t on) {
        TvControlInput input{0, 1, on};
        uint16_t word = 0;
        TvControlRequest request{&input, &word};
        return Call(RuziruTvControl, 11, &request);
    }

    board::SettingsStore& store() { return board().miniport().store(); }

    std::optional<std::string> StoredText(const std::string& name) {
        auto bytes = store().bytes(name);
        if (!bytes || bytes->empty() || bytes->back() != 0) return std::nullopt;
        return std::string(bytes->begin(), bytes->end() - 1);
    }

    // The names of the values written through the miniport since the log was cleared, leaving
    // out the record of the modes used that every mode set writes.
    std::vector<std::string> WrittenNames() {
        std::vector<std::string> names;
        for (const auto& request : board().miniport().requests()) {
            if (request.code != board::Miniport::kWriteValue) continue;
            std::string name(request.name.begin(), request.name.end());
            if (name.rfind("MODES_USED", 0) != 0) names.push_back(name);
        }
        return names;
    }

    // The encoder transfers f makes, decoded from the bus ("W4=50", "R8=83").
    template <typename F>
    Transfers EncoderTransfers(F&& f) {
        return tv_support::EncoderAccesses(tv_support::BusSteps(Record(std::forward<F>(f))));
    }
};

}  // namespace property_support
