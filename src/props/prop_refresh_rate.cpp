// PropRefreshRate (14): the refresh rate kept per mode under "RefreshRate". A set only stores
// it for the next mode set without a rate; a get tells the rate such a mode set would grant.
#include "miniport/number_text.h"
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "props/property_handlers.h"
#include "props/property_io.h"

namespace ruziru {

namespace {

// The eight words of the input record and of the answer.
constexpr unsigned kWords = 8;
constexpr unsigned kWidthWord = 2;
constexpr unsigned kHeightWord = 3;
constexpr unsigned kDepthWord = 4;
constexpr unsigned kMaskWord = 5;
constexpr unsigned kRateWord = 6;

struct RefreshWords {
    uint32_t word[kWords];
};

// The input words, with the current mode's width, height and depth where they are 0.
RefreshWords ReadWords(const TimingContext* context, const void* input) {
    RefreshWords words;
    for (unsigned i = 0; i < kWords; ++i)
        words.word[i] = InputWord(input, i);
    const ModeRequest& current = context->CurrentRequest;
    if (words.word[kWidthWord] == 0) words.word[kWidthWord] = current.Width;
    if (words.word[kHeightWord] == 0) words.word[kHeightWord] = current.Height;
    if (words.word[kDepthWord] == 0) words.word[kDepthWord] = current.BitsPerPixel;
    return words;
}

// The rate is stored as asked, without a look at the mode table; 0 stores the empty text.
uint32_t StoreRate(TimingContext* context, const RefreshWords& words) {
    if (words.word[kMaskWord] != 0) return ResultOutOfRange;
    char text[kNumberTextBytes] = "";
    if (words.word[kRateWord] != 0) FormatNumber(text, words.word[kRateWord], 10);
    WriteModeText(context, kValueRefreshRate, text, words.word[kWidthWord], words.word[kHeightWord],
                  words.word[kDepthWord], 0);
    return ResultDone;
}

uint32_t AnswerRate(TimingContext* context, RefreshWords words, void* output, uint32_t outputSize) {
    if (output == nullptr) return ResultNotAvailable;
    if (!AnswerFits(outputSize, sizeof words)) return ResultOutOfRange;
    ModeRequest request{};
    request.Width = words.word[kWidthWord];
    request.Height = words.word[kHeightWord];
    request.BitsPerPixel = words.word[kDepthWord];
    int32_t row = -1;
    if (MatchMode(context, row, request) != RuziruDone) return ResultOutOfRange;

    const uint32_t stored = StoredRefresh(context, request);
    const uint32_t granted =
        ChooseRefresh(context, static_cast<uint32_t>(row), request.BitsPerPixel, stored);
    words.word[kRateWord] = ModeTable[granted].Refresh;
    words.word[kMaskWord] = ResolutionMask(request.Width, request.Height);
    for (unsigned i = 0; i < kWords; ++i)
        OutputWord(output, i, words.word[i]);
    return ResultDone;
}

}  // namespace

uint32_t PropRefreshRate(TimingContext* context, const void* input, void* output,
                         uint32_t outputSize) {
    if (input == nullptr) return ResultNotAvailable;
    switch (InputOperation(input)) {
        case OpQuery:
            return ResultDone;
        case OpSet:
            return StoreRate(context, ReadWords(context, input));
        case OpGet:
            return AnswerRate(context, ReadWords(context, input), output, outputSize);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
