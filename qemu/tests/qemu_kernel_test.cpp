// The kernel booted under QEMU: every call of the script ends with a documented result, the
// run repeats exactly, and its port trace agrees with the virtual board's wherever both
// machines model the same hardware, or differs only where a verdict explains why.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <set>

#include "board_script.h"
#include "comparison_report.h"
#include "kernel_output.h"
#include "qemu_run.h"

namespace {

using nlohmann::json;
using ruziru_qemu::KernelOutput;

// A run takes about a second here; the bound leaves room for a slow, shared CI machine.
constexpr int kQemuSeconds = 120;
constexpr int kExitCodeZero = 1;  // isa-debug-exit: (0 << 1) | 1

class QemuKernel : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        run_ = new ruziru_qemu::QemuRun(
            ruziru_qemu::RunKernel(RUZIRU_QEMU_SYSTEM, RUZIRU_QEMU_KERNEL, kQemuSeconds));
        output_ = new KernelOutput(ruziru_qemu::ParseKernelOutput(run_->output));
    }
    static void TearDownTestSuite() {
        delete output_;
        delete run_;
    }

    static ruziru_qemu::QemuRun* run_;
    static KernelOutput* output_;
};

ruziru_qemu::QemuRun* QemuKernel::run_ = nullptr;
KernelOutput* QemuKernel::output_ = nullptr;

TEST_F(QemuKernel, RunsToItsEndAndExitsThroughTheExitDevice) {
    ASSERT_FALSE(run_->timed_out);
    EXPECT_EQ(run_->status, kExitCodeZero) << run_->errors;
    EXPECT_TRUE(output_->started);
    EXPECT_TRUE(output_->finished);
    EXPECT_EQ(output_->dropped, 0u);
    EXPECT_EQ(output_->accesses, output_->run.accesses.size());
    EXPECT_EQ(output_->steps, output_->run.lines.size());
    EXPECT_GT(output_->steps, 20u);
}

// The results each function may return.
bool Documented(uint32_t function, int64_t result) {
    switch (function) {
        case 0:
            return result == 228;  // the 32-bit target's context
        case 1:
            return result == 8208;
        case 2:
        case 3:
        case 4:
            return result == 0 || result == -2;
        case 5:
        case 6:
            return result == 0 || result == 1 || result == -2;
        case 7:
            return result == 0 || result == -2;
        case 8:
            return result == 0 || result == -2;
        case 10:
            return result >= 0 || result == -2;
        case 0x1001:
            return result >= 0 && result <= 6;
        case 0x1002:
            return result == 1 || result == 0xFFFF;
        default:
            return false;
    }
}

TEST_F(QemuKernel, EveryCallEndsWithADocumentedResult) {
    ASSERT_TRUE(output_->finished);
    std::set<std::string> calls;
    uint32_t mode_sets = 0;
    for (const std::string& line : output_->run.lines) {
        SCOPED_TRACE(line.substr(0, 160));
        const json step = json::parse(line);
        calls.insert(step["call"].get<std::string>());
        if (step["call"] == "SetMode" && step["result"] >= 0) ++mode_sets;
        EXPECT_TRUE(Documented(step["function"], step["result"]));
        if (step["call"] == "Initialise") {
            EXPECT_EQ(step["result"], 8208);
        }
    }
    EXPECT_EQ(calls,
              (std::set<std::string>{"GetContextSize", "Initialise", "GetAdapterInfo",
                                     "EnumerateModes", "ValidateMode", "SetMode", "ReapplyMode",
                                     "DisableMode", "PropertyCall", "TvControl"}));
}

// -icount ties QEMU's clock to the instructions run: the timer reads the same every time.
TEST_F(QemuKernel, RepeatsExactly) {
    const ruziru_qemu::QemuRun again =
        ruziru_qemu::RunKernel(RUZIRU_QEMU_SYSTEM, RUZIRU_QEMU_KERNEL, kQemuSeconds);
    ASSERT_FALSE(again.timed_out);
    EXPECT_TRUE(again.output == run_->output);
}

TEST_F(QemuKernel, TraceAgreesWithTheBoardOrIsJudged) {
    ASSERT_TRUE(output_->finished);
    const ruziru_qemu::ScriptRun board =
        ruziru_qemu::RunScriptOnBoard(ruziru_qemu::QemuLikeBoard());
    const ruziru_qemu::TraceComparison comparison = ruziru_qemu::CompareRuns(board, output_->run);
    const ruziru_qemu::ComparisonReport report = ruziru_qemu::ReportComparison(comparison);
    EXPECT_TRUE(report.holds) << report.text;
    EXPECT_TRUE(comparison.results.empty());
    std::cout << report.text;
}

}  // namespace
