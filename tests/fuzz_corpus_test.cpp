// The committed fuzz corpora replayed through the fuzz targets' own checks, in every build: each
// input the fuzzer ever found a fault with stays a regression test here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entry_run.h"
#include "fuzz/pe_reader_check.h"
#include "fuzz/reg_file_check.h"
#include "test_library.h"

namespace {

namespace fs = std::filesystem;

// Lists the regular files directly inside the target's corpus directory, without descending into
// subdirectories. A missing directory makes the iterator throw, so the test fails instead of
// getting an empty list.
std::vector<fs::path> CorpusFiles(const std::string& target) {
    std::vector<fs::path> files;
    for (const auto& entry :
         fs::directory_iterator(fs::path(RUZIRU_SOURCE_DIR) / "fuzz" / "corpus" / target))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no specified order; sorting keeps the replay and its failures in the
    // same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode and unformatted iterators keep whitespace, line endings and zero bytes as stored. An
// empty file gives an empty vector, so the check runs with size 0.
std::vector<uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzCorpus, EntryInputsKeepEveryRule) {
    const std::vector<fs::path> files = CorpusFiles("entry");
    // With no files the loop would pass without having checked anything.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = Bytes(file);
        const fuzz::EntryOutcome outcome =
            fuzz::RunEntryInput(bytes.data(), bytes.size(), testing_support::TestLibrary());
        // An empty failure text means the input passed; EXPECT rather than ASSERT lets the
        // remaining files run too.
        EXPECT_EQ(outcome.failure, "");
    }
}

TEST(FuzzCorpus, RegFileInputsAreRefusedOrWrittenBackAlike) {
    const std::vector<fs::path> files = CorpusFiles("reg_file");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = Bytes(file);
        // The check returns its complaint as text, printed beside the file name from the trace.
        EXPECT_EQ(fuzz::CheckRegFileInput(bytes.data(), bytes.size()), "");
    }
}

TEST(FuzzCorpus, PeReaderInputsAreRefusedOrReadWithinTheImage) {
    const std::vector<fs::path> files = CorpusFiles("pe_reader");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = Bytes(file);
        EXPECT_EQ(fuzz::CheckPeReaderInput(bytes.data(), bytes.size()), "");
    }
}

}  // namespace
