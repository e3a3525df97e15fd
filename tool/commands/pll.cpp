// pll: the synthesiser's coefficients for a frequency, held against the best an exhaustive
// search over every coefficient finds. Needs no board.
#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "arg_parser.h"
#include "base/distance.h"
#include "board/register_window.h"
#include "board/synthesiser_search.h"
#include "command.h"
#include "timing/pll.h"

namespace {

using json = nlohmann::ordered_json;

struct Coefficients {
    uint32_t m = 0, n = 0, p = 0;
    uint32_t hz = 0;
};

// What the synthesiser makes of a setting, as the board decodes its register word.
uint32_t Output(uint32_t m, uint32_t n, uint32_t p) {
    return board::RegisterWindow::decode_synthesiser(ruziru::PllWord(m, n, p));
}

uint32_t Clamp(uint32_t hz) {
    if (hz < ruziru::kPllMinimumHz) return ruziru::kPllMinimumHz;
    if (hz > ruziru::kPllMaximumHz) return ruziru::kPllMaximumHz;
    return hz;
}

double PartsPerMillion(uint32_t hz, uint32_t reference) {
    return static_cast<double>(ruziru::Distance(hz, reference)) * 1e6 / reference;
}

double Rounded2(double value) {
    return static_cast<double>(static_cast<int64_t>(value * 100 + 0.5)) / 100;
}

tool::CommandResult RunPll(tool::Session&, const uint32_t& wanted) {
    Coefficients chosen;
    chosen.hz = wanted;
    const uint32_t result = ruziru::SearchPllCoefficients(chosen.hz, chosen.m, chosen.n, chosen.p);
    TimingContext context{};
    const uint32_t achievable = ruziru::AchievableClock(&context, wanted);
    // The synthesiser's own choice for the clamped frequency, AchievableClock's, by the
    // frequency its coefficients really make (the library counts in truncated 10 Hz steps).
    const uint32_t clamped = Clamp(wanted);
    Coefficients own;
    own.hz = clamped;
    ruziru::SearchPllCoefficients(own.hz, own.m, own.n, own.p);
    const uint32_t ownOutput = Output(own.m, own.n, own.p);
    // The best of every M 15..45, N 1..255, P 0..4 within the output range (ties: the smaller M,
    // then N, then P): the board's own search, which gives what a look at every setting gives.
    const board::SynthesiserSetting nearest = board::nearest_synthesiser_setting(clamped);
    const Coefficients best = {nearest.m, nearest.n, nearest.p, nearest.hz};
    const double fromBest = Rounded2(PartsPerMillion(ownOutput, best.hz));

    json out = {{"wanted", wanted}, {"result", result}};
    std::string text = fmt::format("SearchPllCoefficients {} Hz: {}\n", wanted, result);
    if (result == 0) {
        const uint32_t word = ruziru::PllWord(chosen.m, chosen.n, chosen.p);
        out.update({{"M", chosen.m},
                    {"N", chosen.n},
                    {"P", chosen.p},
                    {"achieved", chosen.hz},
                    {"PllWord", word}});
        text += fmt::format("  M {} N {} P {}, achieved {} Hz, PllWord {:#08x}\n", chosen.m,
                            chosen.n, chosen.p, chosen.hz, word);
    } else {
        out.update({{"M", nullptr},
                    {"N", nullptr},
                    {"P", nullptr},
                    {"achieved", nullptr},
                    {"PllWord", nullptr}});
        text += fmt::format("  outside {} to {} Hz: nothing chosen\n", ruziru::kPllMinimumHz,
                            ruziru::kPllMaximumHz);
    }
    out["achievable"] = achievable;
    out["best"] = {{"M", best.m}, {"N", best.n}, {"P", best.p}, {"achieved", best.hz}};
    out["from_best_ppm"] = fromBest;
    text += fmt::format("AchievableClock: {} Hz\n", achievable);
    text += fmt::format("best of every M, N, P for {} Hz: M {} N {} P {}, {} Hz\n", clamped, best.m,
                        best.n, best.p, best.hz);
    text += fmt::format("the synthesiser's choice makes {} Hz: {:.2f} ppm from it\n", ownOutput,
                        fromBest);
    return {out, text, 0};
}

tool::Invocation ParsePll(tool::ArgParser& parser) {
    uint32_t wanted = 0;
    parser.positional("HZ", wanted, "the wanted pixel clock in Hz");
    parser.done();
    return tool::Invoke(wanted, RunPll);
}

const tool::Registrar kPll({"pll", "pll HZ",
                            "SearchPllCoefficients and AchievableClock, against the best "
                            "coefficients an exhaustive search finds",
                            tool::UsesBoard::No, tool::Where::Everywhere, tool::Settings::OnlyRead,
                            ParsePll});

}  // namespace
