// The library links against nothing but the platform functions and the compiler's memory
// helpers: what a kernel-mode driver may import.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.h"

namespace {

// The symbols nm lists with the given option, over every member of the archive.
std::set<std::string> Symbols(const std::string& option, const std::string& archive) {
    std::set<std::string> symbols;
    const testing_support::Subprocess nm = testing_support::RunSubprocess({"nm", option, archive});
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        // "[address] <kind> <name>"; member headers ("file.o:") and blank lines have fewer.
        std::istringstream words(line);
        std::vector<std::string> fields{std::istream_iterator<std::string>(words), {}};
        if (fields.size() >= 2) symbols.insert(fields.back());
    }
    return symbols;
}

// What the archive needs from outside: undefined in some member and defined in none.
std::set<std::string> ImportedSymbols(const std::string& archive) {
    const std::set<std::string> defined = Symbols("--defined-only", archive);
    std::set<std::string> imported;
    for (const std::string& symbol : Symbols("-u", archive))
        if (defined.count(symbol) == 0) imported.insert(symbol);
    return imported;
}

TEST(LibrarySymbolsTest, OnlyPlatformFunctionsAndMemoryHelpersAreUndefined) {
    if (RUZIRU_SANITIZED) GTEST_SKIP() << "sanitizer runtimes add their own imports";
    std::set<std::string> allowed = {
        "PortRead8",
        "PortWrite8",
        "PortWrite16",
        "PortRead32",
        "PortWrite32",
        "EngDeviceIoControl",
        "EngMultiByteToUnicodeN",
        "memcpy",
        "memset",
        "memmove",
        // Defined by the linker itself for position-independent code.
        "_GLOBAL_OFFSET_TABLE_",
    };
    if (RUZIRU_32BIT) {
        // 64-bit division on a 32-bit target.
        allowed.insert({"__udivdi3", "__umoddi3", "__divdi3", "__moddi3"});
    }
    const std::set<std::string> undefined = ImportedSymbols(RUZIRU_LIBRARY_PATH);
    ASSERT_FALSE(undefined.empty()) << "nm found no undefined symbol in " << RUZIRU_LIBRARY_PATH;
    for (const std::string& symbol : undefined)
        EXPECT_TRUE(allowed.count(symbol) != 0) << "the library imports " << symbol;
}

}  // namespace
