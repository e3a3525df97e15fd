// The nt build's DLL hosted in this process with its port sites patched: each site faults once,
// on its first access, and jumps to its thunk after that; the trap alone (the switch) takes
// every access. The mapped image is the file but for what the loader must change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/board.h"
#include "first_difference.h"
#include "loader/hosted_library.h"
#include "loader/patched_access.h"
#include "loader/pe_image.h"
#include "ruziru/ruziru.h"
#include "tool_support.h"

namespace {

using loader::HostedLibrary;

#define SKIP_WITHOUT_DLL()                                                                \
    do {                                                                                  \
        if (!RUZIRU_32BIT) GTEST_SKIP() << "only the i386 build hosts the DLL";           \
        if (!std::filesystem::exists(RUZIRU_NT_LIBRARY))                                  \
            GTEST_SKIP() << RUZIRU_NT_LIBRARY << " is absent: build the nt preset first"; \
    } while (0)

// The board's ports as the DLL reaches them, counted.
class CountingBus final : public loader::PortBus {
  public:
    explicit CountingBus(board::Board& board) : board_(board) {}
    uint32_t In(uint16_t port, unsigned bits) override {
        ++accesses;
        return board_.in(port, bits);
    }
    void Out(uint16_t port, unsigned bits, uint32_t value) override {
        ++accesses;
        board_.out(port, bits, value);
    }
    uint64_t accesses = 0;

  private:
    board::Board& board_;
};

// The DLL on a board of its own, initialised as the tool does it.
struct HostedSession {
    explicit HostedSession(HostedLibrary::PortSites sites)
        : board(board::BoardOptions{}),
          attachment(board),
          bus(board),
          dll(HostedLibrary::Load(RUZIRU_NT_LIBRARY, sites, &bus)) {
        context.assign(static_cast<size_t>(dll->Call(nullptr, RuziruGetContextSize, 0, nullptr)),
                       0);
        InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
        initialised = Call(RuziruInitialise, 0, &init);
    }
    int32_t Call(uint32_t function, uint32_t argument, void* buffer) {
        return dll->Call(reinterpret_cast<TimingContext*>(context.data()), function, argument,
                         buffer);
    }
    int32_t SetMode(uint32_t width, uint32_t height, uint32_t depth, uint32_t refresh) {
        ModeRequest request{width, height, depth, 0, 0, 0, refresh, 0};
        return Call(RuziruSetMode, 0, &request);
    }

    board::Board board;
    board::Board::Attachment attachment;
    CountingBus bus;
    std::unique_ptr<HostedLibrary> dll;
    std::vector<uint64_t> context;
    int32_t initialised = 0;
};

// Once the start-up and a TV mode set have reached every port site of the DLL, no later call
// faults: a monitor mode set, the enumeration and a TV mode set again run through the thunks
// alone, each access reaching the bus. The trap alone takes each access by a fault.
TEST(HostedPatching, AfterTheFirstCallsNoAccessTraps) {
    SKIP_WITHOUT_DLL();
    HostedSession patched(HostedLibrary::PortSites::kPatched);
    ASSERT_EQ(patched.initialised, RuziruInitialised);
    ASSERT_EQ(patched.SetMode(640, 480, 8, 60), 0);
    const std::vector<uint32_t> sites = patched.dll->patched_sites();
    EXPECT_EQ(sites.size(), 5u) << "the DLL's five port functions";
    EXPECT_EQ(patched.dll->trapped_accesses(), sites.size()) << "each site faults once";
    const uint64_t before = patched.bus.accesses;
    ASSERT_EQ(patched.SetMode(1024, 768, 16, 75), 0);
    ASSERT_EQ(patched.SetMode(640, 480, 16, 60), 0);
    EXPECT_GT(patched.bus.accesses - before, 10000u);
    EXPECT_EQ(patched.dll->trapped_accesses(), sites.size());
    EXPECT_SAME_SEQUENCE(patched.dll->patched_sites(), sites);
    patched.dll.reset();

    HostedSession trapped(HostedLibrary::PortSites::kTrapped);
    ASSERT_EQ(trapped.SetMode(1024, 768, 16, 75), 0);
    EXPECT_EQ(trapped.dll->trapped_accesses(), trapped.bus.accesses);
    EXPECT_GT(trapped.bus.accesses, 10000u);
    EXPECT_TRUE(trapped.dll->patched_sites().empty());
}

// The thunks run the tool's code on the tool's stack and put nothing on the DLL's: the stack a
// call reports is the DLL's own, patched or trapped (the trap's handler runs on a stack of its
// own), for the initialisation and for a TV mode set.
TEST(HostedPatching, TheStackACallUsedIsTheDllsOwnWhicheverWay) {
    SKIP_WITHOUT_DLL();
    size_t deepest[2][2] = {};
    for (auto sites : {HostedLibrary::PortSites::kPatched, HostedLibrary::PortSites::kTrapped}) {
        const bool trapped = sites == HostedLibrary::PortSites::kTrapped;
        HostedSession session(sites);
        ASSERT_EQ(session.initialised, RuziruInitialised);
        deepest[trapped][0] = session.dll->TakeDeepestStackUse();
        ASSERT_EQ(session.SetMode(640, 480, 8, 60), 0);
        deepest[trapped][1] = session.dll->TakeDeepestStackUse();
    }
    EXPECT_GT(deepest[0][0], 0u);
    EXPECT_EQ(deepest[0][0], deepest[1][0]) << "the initialisation";
    EXPECT_EQ(deepest[0][1], deepest[1][1]) << "a TV mode set";
}

// The thunks clear the direction flag for the tool's code only where the image's code could set
// it: the project's DLL holds no instruction that can, the probe holds std.
TEST(HostedPatching, TheThunksClearTheDirectionFlagOnlyForCodeThatCanSetIt) {
    SKIP_WITHOUT_DLL();
    {
        HostedSession session(HostedLibrary::PortSites::kPatched);
        EXPECT_FALSE(session.dll->may_set_direction());
    }
    if (std::string(RUZIRU_TRAP_PROBE).empty()) return;
    board::Board board;
    CountingBus bus(board);
    EXPECT_TRUE(HostedLibrary::Load(RUZIRU_TRAP_PROBE, HostedLibrary::PortSites::kPatched, &bus)
                    ->may_set_direction());
}

// The probe DLL's whole port functions (tests/hosted/trap_probe.c): each faults once, on its
// first access, and is entered through its thunk after that. The one that a jump also reaches
// at its second load cannot jump from its entry, whose jump would cover that landing: it jumps
// from the landing, which every way into it passes. Patched or trapped, every access reaches
// the bus and every read answers the same.
TEST(HostedPatching, WholePortFunctionsJumpToTheirThunkFromTheirEntry) {
    if (!RUZIRU_32BIT) GTEST_SKIP() << "only the i386 build hosts the DLL";
    if (std::string(RUZIRU_TRAP_PROBE).empty())
        GTEST_SKIP() << "the probe DLL needs i686-w64-mingw32-gcc (the nt packages)";
    constexpr uint32_t kWholeFunctions = 0x207;
    constexpr uint32_t kReads = 0x04020305;  // the bytes written, read back
    const loader::PeImage probe = loader::PeImage::Read(RUZIRU_TRAP_PROBE);
    std::set<uint32_t> jumps;
    for (const char* name : {"WholeRead8", "WholeRead16", "WholeRead32", "WholeWrite8",
                             "WholeWrite16", "WholeWrite32"}) {
        const loader::PeExport* entry = probe.FindExport(name);
        ASSERT_NE(entry, nullptr) << name;
        jumps.insert(entry->rva);
    }
    const loader::PeExport* reached_inside = probe.FindExport("Whole16ReachedInside");
    ASSERT_NE(reached_inside, nullptr);
    jumps.insert(reached_inside->rva + 4);  // its second load

    for (auto sites : {HostedLibrary::PortSites::kPatched, HostedLibrary::PortSites::kTrapped}) {
        const bool patched = sites == HostedLibrary::PortSites::kPatched;
        SCOPED_TRACE(patched ? "patched" : "trapped");
        board::Board board;
        board::Board::Attachment attachment(board);
        CountingBus bus(board);
        auto dll = HostedLibrary::Load(RUZIRU_TRAP_PROBE, sites, &bus);
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(static_cast<uint32_t>(dll->Call(nullptr, kWholeFunctions, 0x3C4, nullptr)),
                      kReads);
            EXPECT_EQ(bus.accesses, 8u * (call + 1));
            EXPECT_EQ(dll->trapped_accesses(), patched ? jumps.size() : bus.accesses);
        }
        const std::vector<uint32_t> rewritten = dll->patched_sites();
        EXPECT_EQ(std::set<uint32_t>(rewritten.begin(), rewritten.end()),
                  patched ? jumps : std::set<uint32_t>{});
    }
}

// A call that is slow only because every access is trapped is not ended by the call limit: the
// limit counts the call's own work, not the kernel's cost of the trap (a TV mode set, about
// 80,000 trapped accesses, takes most of a second of system time).
TEST(HostedPatching, TheTrapsCostDoesNotCountAgainstTheCallLimit) {
    SKIP_WITHOUT_DLL();
    board::BoardOptions no_monitor;  // every mode goes to the TV: a whole encoder load
    no_monitor.monitor = false;
    board::Board board(no_monitor);
    board::Board::Attachment attachment(board);
    CountingBus bus(board);
    auto dll = HostedLibrary::Load(RUZIRU_NT_LIBRARY, HostedLibrary::PortSites::kTrapped, &bus);
    std::vector<uint64_t> context(
        static_cast<size_t>(dll->Call(nullptr, RuziruGetContextSize, 0, nullptr)), 0);
    auto* timing = reinterpret_cast<TimingContext*>(context.data());
    InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
    ASSERT_EQ(dll->Call(timing, RuziruInitialise, 0, &init), RuziruInitialised);
    dll->set_call_limit_ms(300);
    const auto start = std::chrono::steady_clock::now();
    ModeRequest request{640, 480, 16, 0, 0, 0, 60, 0};
    EXPECT_GE(dll->Call(timing, RuziruSetMode, 0, &request), 0);
    EXPECT_GT(bus.accesses, 50000u);
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300))
        GTEST_SKIP() << "the trap was faster than the limit here; nothing shown";
}

// A bus that breaks at one access, reached from the patched sites without a virtual call.
class BreakingBus final : public loader::PortBus {
  public:
    explicit BreakingBus(board::Board& board) : board_(board) {}
    uint32_t In(uint16_t port, unsigned bits) override {
        Count();
        return board_.in(port, bits);
    }
    void Out(uint16_t port, unsigned bits, uint32_t value) override {
        Count();
        board_.out(port, bits, value);
    }
    const loader::PatchedAccessTable& patched_access() const override {
        return loader::PatchedAccessFor<BreakingBus>();
    }
    uint64_t accesses = 0;
    uint64_t breaks_at = UINT64_MAX;

  private:
    void Count() {
        if (++accesses == breaks_at) throw std::runtime_error("the bus broke");
    }
    board::Board& board_;
};

// A failure on the bus during a patched access, and during a trapped one, ends the call with its
// error, past the image's frames, with the bus's exception done with; the next call runs the
// same way.
TEST(HostedPatching, AFailureOnTheBusEndsThePatchedCall) {
    SKIP_WITHOUT_DLL();
    for (auto sites : {HostedLibrary::PortSites::kPatched, HostedLibrary::PortSites::kTrapped}) {
        const bool patched = sites == HostedLibrary::PortSites::kPatched;
        SCOPED_TRACE(patched ? "patched" : "trapped");
        board::Board board;
        board::Board::Attachment attachment(board);
        BreakingBus bus(board);
        auto dll = HostedLibrary::Load(RUZIRU_NT_LIBRARY, sites, &bus);
        std::vector<uint64_t> context(
            static_cast<size_t>(dll->Call(nullptr, RuziruGetContextSize, 0, nullptr)), 0);
        auto call = [&](uint32_t function, void* buffer) {
            return dll->Call(reinterpret_cast<TimingContext*>(context.data()), function, 0, buffer);
        };
        InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
        ASSERT_EQ(call(RuziruInitialise, &init), RuziruInitialised);
        ModeRequest request{640, 480, 8, 0, 0, 0, 60, 0};
        ASSERT_EQ(call(RuziruSetMode, &request), 0);
        const uint64_t trapped = dll->trapped_accesses();

        bus.breaks_at = bus.accesses + 1000;
        try {
            call(RuziruSetMode, &request);
            ADD_FAILURE() << "the call returned";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("the bus broke"), std::string::npos) << e.what();
        }
        EXPECT_EQ(std::current_exception(), nullptr) << "the bus's exception is still caught";
        EXPECT_EQ(bus.accesses, bus.breaks_at);
        if (patched) {
            EXPECT_EQ(dll->trapped_accesses(), trapped) << "the failing access did not trap";
        }
        EXPECT_EQ(call(RuziruSetMode, &request), 0);
    }
}

// The permissions ("r-xp" and the like) of the mapping that holds `address`, from the process's
// own map; empty when nothing holds it.
std::string MappingOf(uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long begin = 0, end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &begin, &end, permissions) == 3 &&
            address >= begin && address < end)
            return permissions;
    }
    return "";
}

// Every thunk lies on a page that can be run but not written, and the page goes with the image.
TEST(HostedPatching, TheThunkPageIsReadExecuteAndGoesWithTheImage) {
    SKIP_WITHOUT_DLL();
    HostedSession session(HostedLibrary::PortSites::kPatched);
    ASSERT_EQ(session.SetMode(640, 480, 8, 60), 0);
    const std::vector<uint32_t> sites = session.dll->patched_sites();
    ASSERT_FALSE(sites.empty());
    std::set<uintptr_t> thunks;
    for (uint32_t site : sites) {
        const auto* at = reinterpret_cast<const uint8_t*>(session.dll->base() + site);
        ASSERT_EQ(at[0], 0xE9);
        uint32_t rel;
        std::memcpy(&rel, at + 1, 4);
        const uintptr_t thunk = session.dll->base() + site + 5 + rel;
        EXPECT_EQ(MappingOf(thunk), "r-xp") << "the thunk of site " << site;
        EXPECT_EQ(MappingOf(session.dll->base() + site), "r-xp") << "the site " << site;
        thunks.insert(thunk);
    }
    session.dll.reset();
    for (uintptr_t thunk : thunks)
        EXPECT_EQ(MappingOf(thunk), "") << "the thunk page is still mapped";
}

uint32_t Word(const std::string& file, size_t at) {
    uint32_t value = 0;
    if (at + 4 <= file.size()) std::memcpy(&value, file.data() + at, 4);
    return value;
}

// Every byte of the mapped image against the file, read here from the section table: only the
// relocated addresses (moved by the distance from the preferred base), the import addresses the
// loader bound, the patched sites (a jump out of the image) and the displacements of the calls
// and jumps redirected to the thunks differ. With `data_written`, the
// writable sections, which the library's calls change, are left out.
void ExpectTheFileButForTheLoadersChanges(const HostedLibrary& dll, bool data_written) {
    const std::string file = tool_support::ReadFile(RUZIRU_NT_LIBRARY);
    const loader::PeImage pe = loader::PeImage::Read(RUZIRU_NT_LIBRARY);
    const auto* mapped = reinterpret_cast<const uint8_t*>(dll.base());

    // What each byte of the image holds in the file (0 beyond a section's raw data).
    std::vector<uint8_t> expected(dll.size(), 0);
    const uint32_t pe_at = Word(file, 0x3C);
    const auto sections = static_cast<uint16_t>(Word(file, pe_at + 6));
    const auto optional_size = static_cast<uint16_t>(Word(file, pe_at + 20));
    const uint32_t headers = Word(file, pe_at + 24 + 60);
    std::memcpy(expected.data(), file.data(), headers);
    for (uint32_t i = 0; i < sections; ++i) {
        const size_t header = pe_at + 24 + optional_size + 40 * i;
        const uint32_t virtual_size = Word(file, header + 8), rva = Word(file, header + 12);
        const uint32_t raw_size = Word(file, header + 16), raw = Word(file, header + 20);
        const uint32_t copied = std::min(raw_size, virtual_size);
        ASSERT_TRUE(size_t{rva} + copied <= expected.size() && size_t{raw} + copied <= file.size());
        std::memcpy(expected.data() + rva, file.data() + raw, copied);
    }

    std::vector<bool> changed(dll.size(), false);
    if (data_written)
        for (const loader::PeSection& s : pe.sections)
            if ((s.characteristics & loader::PeSection::kWrite) != 0)
                for (uint32_t i = 0; i < s.virtual_size; ++i)
                    changed[s.virtual_address + i] = true;
    const uint32_t delta = static_cast<uint32_t>(dll.base()) - pe.image_base;
    for (uint32_t rva : pe.relocations) {
        uint32_t word;
        std::memcpy(&word, expected.data() + rva, 4);
        word += delta;
        std::memcpy(expected.data() + rva, &word, 4);
    }
    for (const loader::PeImport& import : pe.imports)
        for (uint32_t i = 0; i < 4; ++i)
            changed[import.iat_rva + i] = true;
    // A call or jump redirected to a thunk: its displacement, after 0F of a conditional jump.
    for (uint32_t branch : dll.redirected_branches()) {
        const uint32_t displacement = branch + (expected[branch] == 0x0F ? 2 : 1);
        uint32_t rel;
        std::memcpy(&rel, mapped + displacement, 4);
        const uintptr_t target = dll.base() + displacement + 4 + rel;
        EXPECT_FALSE(dll.Contains(reinterpret_cast<const void*>(target), 1))
            << "the branch at " << branch << " leads to a thunk";
        for (uint32_t i = 0; i < 4; ++i)
            changed[displacement + i] = true;
    }
    const std::vector<uint32_t> sites = dll.patched_sites();
    for (uint32_t site : sites) {
        EXPECT_EQ(mapped[site], 0xE9) << "jmp rel32 at " << site;
        uint32_t rel;
        std::memcpy(&rel, mapped + site + 1, 4);
        const uintptr_t target = dll.base() + site + 5 + rel;
        EXPECT_FALSE(dll.Contains(reinterpret_cast<const void*>(target), 1))
            << "the thunk lies outside the image";
        for (uint32_t i = 0; i < 5; ++i)
            changed[site + i] = true;
    }
    size_t differences = 0;
    for (size_t i = 0; i < dll.size(); ++i)
        if (!changed[i] && mapped[i] != expected[i] && ++differences <= 5)
            ADD_FAILURE() << "offset " << i << ": mapped " << int{mapped[i]} << ", file "
                          << int{expected[i]};
    EXPECT_EQ(differences, 0u);
}

// Just loaded, nothing has run: every section as in the file. After a TV mode set, which
// patched every site, the code and constant sections still are.
TEST(HostedPatching, TheMappedImageIsTheFileButForRelocationsImportsAndPatchedSites) {
    SKIP_WITHOUT_DLL();
    board::Board board;
    board::Board::Attachment attachment(board);
    auto dll = HostedLibrary::Load(RUZIRU_NT_LIBRARY, HostedLibrary::PortSites::kPatched);
    ExpectTheFileButForTheLoadersChanges(*dll, false);
    dll.reset();

    HostedSession session(HostedLibrary::PortSites::kPatched);
    ASSERT_EQ(session.SetMode(640, 480, 8, 60), 0);
    ASSERT_EQ(session.dll->patched_sites().size(), 5u);
    EXPECT_GT(session.dll->redirected_branches().size(), 5u) << "the port functions' callers";
    ExpectTheFileButForTheLoadersChanges(*session.dll, true);
}

}  // namespace
