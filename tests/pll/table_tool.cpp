// ruziru-pll-table: makes the synthesiser search's table of winning multipliers from the plain
// search, and checks the library's search against the plain one at every frequency.
//
//   ruziru-pll-table > src/timing/pll_winning_multipliers.h   the table, run at every frequency
//   ruziru-pll-table --check                                  every frequency of the range and
//                                                             1,000 Hz past each end; exit 1 on
//                                                             the first difference
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "pll/plain_search.h"
#include "timing/pll.h"

namespace {

using pll_reference::ByPlainDivisions;
using pll_reference::Search;

constexpr uint32_t kFirst = ruziru::kPllMinimumHz - 1000;
constexpr uint32_t kLast = ruziru::kPllMaximumHz + 1000;

// Runs work(from, to) over [kFirst, kLast] in slices on every core.
template <typename Work>
void OverTheRange(Work work) {
    const unsigned threads =
        std::clamp(std::thread::hardware_concurrency(), 1u, 6u);  // a shared machine
    constexpr uint32_t kSlice = 1 << 20;
    std::atomic<uint32_t> next{kFirst};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (;;) {
                const uint32_t from = next.fetch_add(kSlice);
                if (from > kLast) return;
                work(from, std::min(kLast, from + (kSlice - 1)));
            }
        });
    for (std::thread& thread : pool)
        thread.join();
}

int Check() {
    std::atomic<uint64_t> differences{0};
    std::atomic<uint64_t> checked{0};
    OverTheRange([&](uint32_t from, uint32_t to) {
        for (uint32_t f = from;; ++f) {
            Search found{0, f, 0, 0, 0};
            found.result =
                ruziru::SearchPllCoefficients(found.frequency, found.m, found.n, found.p);
            Search expected = ByPlainDivisions(f);
            if (expected.result != 0) expected = {1, f, 0, 0, 0};
            if (!(found == expected) && differences++ == 0)
                std::fprintf(stderr, "%u Hz: M %u N %u P %u, the plain search M %u N %u P %u\n", f,
                             found.m, found.n, found.p, expected.m, expected.n, expected.p);
            if (f == to) break;
        }
        checked += to - from + 1;
    });
    std::printf("%llu frequencies from %u to %u Hz, %llu differences\n",
                static_cast<unsigned long long>(checked.load()), kFirst, kLast,
                static_cast<unsigned long long>(differences.load()));
    return differences == 0 ? 0 : 1;
}

// Blocks of 2^14 Hz of f x D: about two values of M each, 35 KB in all.
constexpr unsigned kPllWinnerShift = 14;
// The lowest f x D is the bottom of the lowest band times its divider of 16.
constexpr uint32_t kPllWinnerFirstBlock = (ruziru::kPllMinimumHz << 4) >> kPllWinnerShift;

int Generate() {
    constexpr uint32_t kBlocks =
        (ruziru::kPllMaximumHz >> kPllWinnerShift) - kPllWinnerFirstBlock + 1;
    std::vector<std::atomic<uint32_t>> masks(kBlocks);
    OverTheRange([&](uint32_t from, uint32_t to) {
        for (uint32_t f = std::max(from, ruziru::kPllMinimumHz);
             f <= std::min(to, ruziru::kPllMaximumHz); ++f) {
            const Search s = ByPlainDivisions(f);
            masks.at(((f << s.p) >> kPllWinnerShift) - kPllWinnerFirstBlock) |= 1u << (s.m - 15);
        }
    });
    std::printf(
        "// Made by ruziru-pll-table (tests/pll/table_tool.cpp) from the plain search at every\n"
        "// frequency: do not edit.\n"
        "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace ruziru {\n\n"
        "// The values of M that give the nearest candidate for some frequency f of a block of\n"
        "// 2^%u Hz of f x D, in any band (bit M - 15): the search tries only those.\n"
        "inline constexpr unsigned kPllWinnerShift = %u;\n"
        "inline constexpr uint32_t kPllWinnerFirstBlock = %u;\n"
        "// clang-format off\n"
        "inline constexpr std::array<uint32_t, %u> kPllWinningMultipliers = {\n",
        kPllWinnerShift, kPllWinnerShift, kPllWinnerFirstBlock, kBlocks);
    for (uint32_t i = 0; i < kBlocks; ++i)
        std::printf("%s0x%08x,%s", i % 8 == 0 ? "    " : " ", masks[i].load(),
                    i % 8 == 7 || i + 1 == kBlocks ? "\n" : "");
    std::printf("};\n// clang-format on\n\n}  // namespace ruziru\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0) return Check();
    if (argc == 1) return Generate();
    std::fprintf(stderr, "usage: ruziru-pll-table [--check]\n");
    return 2;
}
