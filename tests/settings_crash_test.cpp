// The settings store loses nothing when the tool dies: a script stores TV and refresh settings
// through property calls into a .reg file, the tool is killed with SIGKILL at a random moment
// (from a fixed seed), and then the file must still read and hold every write the tool had
// reported as done. The next run starts from that file, so the kills pile up on one store.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "board/reg_file.h"
#include "board/settings_store.h"
#include "stored_values.h"
#include "subprocess.h"
#include "tool_support.h"

namespace {

using board::ValueBytes;
using board::ValueMap;
using Clock = std::chrono::steady_clock;

constexpr unsigned kRounds = 60;
constexpr unsigned kLinesPerRound = 120;
// A kill comes at least this many lines before the end of the script.
constexpr unsigned kLinesLeftAfterKill = 20;

// One script line and the value it stores.
struct Write {
    std::string line;
    std::u16string name;
    ValueBytes bytes;
};

using stored_values::Number;
using stored_values::Text;

// Start-up values of the TV properties (stored as numbers) and per-mode refresh rates (stored
// as decimal text, none for a rate of 0).
std::vector<Write> MakeScript(std::mt19937& rng) {
    static const char* const kModes[] = {"640 480 8", "800 600 16", "1024 768 32"};
    static const char* const kModeNames[] = {"640x480x8", "800x600x16", "1024x768x32"};
    static const uint32_t kRates[] = {0, 60, 72, 75, 85};
    std::vector<Write> script;
    for (unsigned i = 0; i < kLinesPerRound; ++i) {
        const uint32_t pick = rng() % 3;
        if (pick == 0) {
            const uint32_t level = rng() % 30;
            script.push_back({"prop 8 33 " + std::to_string(level),
                              board::SettingsStore::name("TvBrightness"), Number(level + 51)});
        } else if (pick == 1) {
            const uint32_t level = rng() % 4;
            script.push_back({"prop 4 33 " + std::to_string(level),
                              board::SettingsStore::name("TvFlickerFilter"), Number(level)});
        } else {
            const uint32_t mode = rng() % 3;
            const uint32_t rate = kRates[rng() % 5];
            script.push_back(
                {std::string("prop 14 1 ") + kModes[mode] + " 0 " + std::to_string(rate),
                 board::SettingsStore::name(std::string("RefreshRate") + kModeNames[mode]),
                 Text(rate == 0 ? "" : std::to_string(rate))});
        }
    }
    return script;
}

struct ToolRun {
    std::string out;
    bool killed = false;
    int exit_status = -1;
    Clock::duration took{};
};

// Runs the tool and kills it once it has reported `lines` lines and the delay has passed since;
// what it wrote to stdout by then is kept.
ToolRun RunAndKill(const std::vector<std::string>& args, std::optional<size_t> lines,
                   Clock::duration delay) {
    std::vector<std::string> argv{RUZIRU_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    testing_support::SubprocessOptions options;
    options.time_limit = delay;
    options.time_limit_after_lines = lines;
    const Clock::time_point start = Clock::now();
    const testing_support::Subprocess done = testing_support::RunSubprocess(argv, options);
    ToolRun run;
    run.took = Clock::now() - start;
    run.out = done.out;
    run.killed = done.signal_number == SIGKILL;
    run.exit_status = done.status;
    return run;
}

// The script lines the tool reported as done: the complete JSON lines it printed, in order.
size_t ReportedLines(const std::string& out, const std::vector<Write>& script) {
    size_t reported = 0;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const nlohmann::json line = nlohmann::json::parse(out.substr(start, end - start));
        EXPECT_LT(reported, script.size());
        if (reported >= script.size()) break;
        EXPECT_EQ(line.at("command"), script[reported].line);
        EXPECT_EQ(line.at("result"), 1) << script[reported].line;
        ++reported;
    }
    return reported;
}

std::optional<ValueBytes> Find(const ValueMap& values, const std::u16string& name) {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// Every name holds the value of its last write among the reported lines (or what it held
// before the run), or that of the first unreported line, which may have finished unreported.
void ExpectNothingLost(const ValueMap& before, const std::vector<Write>& script, size_t reported,
                       const ValueMap& after) {
    std::vector<std::u16string> names;
    for (const auto& [name, bytes] : before)
        names.push_back(name);
    for (const Write& w : script)
        names.push_back(w.name);
    for (const std::u16string& name : names) {
        std::optional<ValueBytes> last = Find(before, name);
        for (size_t i = 0; i < reported; ++i)
            if (script[i].name == name) last = script[i].bytes;
        std::optional<ValueBytes> unreported;
        if (reported < script.size() && script[reported].name == name)
            unreported = script[reported].bytes;
        const std::optional<ValueBytes> held = Find(after, name);
        EXPECT_TRUE(held == last || (unreported && held == unreported))
            << std::string(name.begin(), name.end()) << " lost a write after line " << reported;
    }
    for (const auto& [name, bytes] : after) {
        const bool known = Find(before, name) ||
                           std::any_of(script.begin(), script.end(),
                                       [&](const Write& w) { return w.name == name; }) ||
                           name == board::SettingsStore::name("HardwareInformation.MemorySize");
        EXPECT_TRUE(known) << std::string(name.begin(), name.end()) << " appeared from nowhere";
    }
}

ValueMap ReadStore(const std::filesystem::path& file) {
    try {
        std::optional<board::RegFile> contents = board::ReadRegFile(file.string());
        return contents ? contents->values : ValueMap{};
    } catch (const board::RegFileError& e) {
        ADD_FAILURE() << "the settings file no longer reads: " << e.what();
        return {};
    }
}

TEST(SettingsCrash, KilledToolLosesNoReportedWrite) {
    tool_support::ScratchDir dir;
    const std::filesystem::path store = dir / "settings.reg";
    std::mt19937 rng(9);
    ValueMap values;
    Clock::duration line_time{};
    unsigned kills = 0;
    unsigned most_temporaries = 0;

    for (unsigned round = 0; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<Write> script = MakeScript(rng);
        std::string text;
        for (const Write& w : script)
            text += w.line + "\n";
        const std::filesystem::path script_file = dir / ("script" + std::to_string(round));
        tool_support::WriteFile(script_file, text);

        // Round 0 runs to the end and times a line; the others die after a random line, within
        // the next line's time. Counting from a reported line, not from the start, keeps
        // the kills inside the run however slowly a loaded machine starts the tool.
        std::optional<size_t> after_line;
        Clock::duration delay = std::chrono::seconds(120);
        if (round > 0) {
            after_line = rng() % (kLinesPerRound - kLinesLeftAfterKill);
            delay = std::chrono::duration_cast<Clock::duration>(line_time * (rng() % 1000) / 1000);
        }
        const ToolRun run =
            RunAndKill({"--json", "--registry", store.string(), "script", script_file.string()},
                       after_line, delay);
        if (round == 0) line_time = run.took / kLinesPerRound;
        if (run.killed) {
            ++kills;
        } else {
            EXPECT_EQ(run.exit_status, 0) << "the tool refused its own settings file";
        }

        const size_t reported = ReportedLines(run.out, script);
        if (!run.killed) {
            EXPECT_EQ(reported, script.size());
        }
        const ValueMap after = ReadStore(store);
        ExpectNothingLost(values, script, reported, after);
        values = after;
        // A kill leaves at most its own temporary: the next run removes it under the lock.
        unsigned temporaries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with(".settings.reg.tmp-")) ++temporaries;
        EXPECT_LE(temporaries, 1u);
        most_temporaries = std::max(most_temporaries, temporaries);
    }
    EXPECT_GE(kills, kRounds / 2) << "too few runs were killed before they ended";
    RecordProperty("kills", static_cast<int>(kills));
    RecordProperty("most_temporaries_left", static_cast<int>(most_temporaries));
}

}  // namespace
