#include "loader/hosted_library.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "loader/pe_image.h"

#if defined(__i386__) && defined(__linux__)

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "board/board.h"
#include "loader/call_guard.h"
#include "loader/code_reading.h"
#include "loader/engine_services.h"
#include "loader/patched_access.h"
#include "loader/pe_binding.h"
#include "loader/port_instruction.h"
#include "platform/platform.h"
#include "ruziru/ruziru.h"

namespace loader {

namespace {

// The board the platform functions reach now; an empty slot reads as an open bus, as the
// board's own platform functions answer.
class AttachedBoard final : public PortBus {
  public:
    // Inlined into the functions patched sites call, as the platform functions are for the
    // built-in library.
    [[gnu::always_inline]] uint32_t In(uint16_t port, unsigned bits) override {
        if (board::Board* board = board::Board::attached_untraced()) [[likely]]
            return board->untraced_in(port, bits);
        board::Board* board = board::Board::attached();
        return board != nullptr ? board->in_any_way(port, bits) : PortMask(bits);
    }
    [[gnu::always_inline]] void Out(uint16_t port, unsigned bits, uint32_t value) override {
        if (board::Board* board = board::Board::attached_untraced()) [[likely]]
            return board->untraced_out(port, bits, value);
        if (board::Board* board = board::Board::attached()) board->out_any_way(port, bits, value);
    }
    const PatchedAccessTable& patched_access() const override {
        return PatchedAccessFor<AttachedBoard>();
    }
};
AttachedBoard g_attached_board;

int Protection(uint32_t characteristics) {
    int prot = PROT_NONE;
    if (characteristics & PeSection::kRead) prot |= PROT_READ;
    if (characteristics & PeSection::kWrite) prot |= PROT_WRITE;
    if (characteristics & PeSection::kExecute) prot |= PROT_EXEC;
    return prot;
}

// What this loader refuses before it maps anything, beyond what PeImage refuses: sections that
// this host's pages cannot protect one by one, and what the engine's loader refuses (imports
// it does not provide, RUZIRU2 missing or not code), as the QEMU kernel's loader does. Returns
// RUZIRU2's RVA.
uint32_t Check(const PeImage& pe, const std::string& path, size_t page) {
    if (pe.section_alignment == 0 || pe.section_alignment % page != 0)
        throw std::runtime_error(path + ": its sections are not aligned to pages");
    uint32_t entry_rva = 0;
    if (const pe::Error e = pe::CheckBindings(pe.reader, &entry_rva); !e.ok()) {
        char reason[pe::kMaxDescription];
        pe::Describe(e, reason, sizeof reason);
        throw std::runtime_error(path + ": " + reason);
    }
    return entry_rva;
}

// Anonymous memory for the image anywhere but at its preferred base, so that the relocations
// are always applied, as the engine may place it anywhere.
uintptr_t MapAwayFrom(uint32_t preferred, size_t size) {
    void* first = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (first == MAP_FAILED) throw std::runtime_error("no memory for the image");
    if (reinterpret_cast<uintptr_t>(first) != preferred) return reinterpret_cast<uintptr_t>(first);
    void* second = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    munmap(first, size);
    if (second == MAP_FAILED) throw std::runtime_error("no memory for the image");
    return reinterpret_cast<uintptr_t>(second);
}

}  // namespace

const bool HostedLibrary::kSupported = true;

std::unique_ptr<HostedLibrary> HostedLibrary::Load(const std::string& path, PortSites sites,
                                                   PortBus* bus, size_t stack_bytes) {
    if (loaded_ != nullptr) throw std::logic_error("a library is hosted already");
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    PeImage pe = PeImage::Read(path);
    const uint32_t entry_rva = Check(pe, path, page);

    std::unique_ptr<HostedLibrary> library(new HostedLibrary);
    library->path_ = path;
    library->size_ = (pe.image.size() + page - 1) / page * page;
    library->preferred_base_ = pe.image_base;
    library->base_ = MapAwayFrom(pe.image_base, library->size_);
    auto* base = reinterpret_cast<uint8_t*>(library->base_);
    uint32_t services[pe::kEngineServiceCount];
    for (uint32_t s = 0; s < pe::kEngineServiceCount; ++s)
        services[s] = static_cast<uint32_t>(
            reinterpret_cast<uintptr_t>(EngineServiceEntry(pe::kEngineServiceNames[s])));
    pe::Place(pe.reader, base, static_cast<uint32_t>(library->base_), services);

    // Headers read-only, each section as its flags say, page by page.
    mprotect(base, library->size_, PROT_READ);
    std::vector<CodeRegion> code;
    std::vector<CodeSpan> code_spans;
    bool unread_code = false;  // code the direction flag's walk cannot read or trust
    for (const PeSection& s : pe.sections) {
        const size_t length = (std::max<size_t>(s.virtual_size, 1) + page - 1) / page * page;
        const int protection = Protection(s.characteristics);
        if (mprotect(base + s.virtual_address, length, protection) != 0)
            throw std::runtime_error(path + ": " + s.label + " cannot be protected (" +
                                     std::strerror(errno) + ")");
        if ((protection & PROT_EXEC) != 0 && s.virtual_size != 0 &&
            ((protection & PROT_READ) == 0 || (protection & PROT_WRITE) != 0))
            unread_code = true;
        if ((protection & PROT_EXEC) != 0 && (protection & PROT_READ) != 0 && s.virtual_size != 0) {
            code.push_back({library->base_ + s.virtual_address,
                            library->base_ + s.virtual_address + s.virtual_size, protection});
            code_spans.push_back({s.virtual_address, s.virtual_size});
        }
        if ((protection & PROT_WRITE) != 0)
            library->writable_.push_back(
                {library->base_ + s.virtual_address, library->base_ + s.virtual_address + length});
    }
    library->entry_ = library->base_ + entry_rva;
    PortBus& port_bus = bus != nullptr ? *bus : g_attached_board;
    std::unique_ptr<PortPatcher> patcher;
    if (sites == PortSites::kPatched) {
        BranchLandings landings(pe.image.data(), pe.image.size(), pe.image_base, code_spans,
                                pe.relocations);
        CodeReading reading =
            ReadCode(pe.image.data(), pe.image.size(), pe.image_base, code_spans, pe.relocations);
        if (unread_code) reading = CodeReading{};
        library->may_set_direction_ = reading.may_set_direction;
        patcher = std::make_unique<PortPatcher>(port_bus, library->base_, std::move(landings),
                                                std::move(reading));
    }
    library->stack_ = std::make_unique<CallStack>(stack_bytes);
    library->trap_ =
        std::make_unique<PortTrap>(library->base_, library->base_ + library->size_, std::move(code),
                                   port_bus, std::move(patcher), *library->stack_);
    library->trap_->set_limit_ms(DefaultCallLimitMs());
    library->trap_->set_name(path);
    loaded_ = library.get();
    return library;
}

HostedLibrary::~HostedLibrary() {
    if (loaded_ == this) loaded_ = nullptr;
    trap_.reset();
    if (base_ != 0) munmap(reinterpret_cast<void*>(base_), size_);
}

int32_t HostedLibrary::Call(TimingContext* context, uint32_t function, uint32_t argument,
                            void* buffer) {
    const uint32_t arguments[4] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)),
                                   function, argument,
                                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer))};
    std::string broken;
    int32_t result;
    stack_->Paint();
    try {
        result = trap_->Run([&] { return GuardedCall(entry_, arguments, stack_->top(), broken); });
    } catch (const std::runtime_error& e) {
        deepest_stack_ = std::max(deepest_stack_, stack_->Used());
        throw std::runtime_error(path_ + ": " + e.what());
    }
    deepest_stack_ = std::max(deepest_stack_, stack_->Used());
    if (!broken.empty()) throw std::runtime_error(path_ + ": " + broken);
    // A display driver allocates the context from its own pool, a few pages at most.
    // A size: unsigned, so that 2^31 is not taken for a negative number below any record.
    if (function == RuziruGetContextSize && static_cast<uint32_t>(result) > kMaxContextSize)
        throw std::runtime_error(path_ + ": RUZIRU2 asks for a context of " +
                                 std::to_string(static_cast<uint32_t>(result)) +
                                 " bytes, more than the " + std::to_string(kMaxContextSize / 1024) +
                                 " KiB a display driver allocates");
    return result;
}

uint64_t HostedLibrary::trapped_accesses() const {
    return trap_->trapped_accesses();
}

std::vector<uint32_t> HostedLibrary::patched_sites() const {
    std::vector<uint32_t> sites;
    if (const PortPatcher* patcher = trap_->patcher())
        for (size_t i = 0; i < patcher->patched(); ++i)
            sites.push_back(static_cast<uint32_t>(patcher->site(i) - base_));
    return sites;
}

std::vector<uint32_t> HostedLibrary::redirected_branches() const {
    std::vector<uint32_t> sites;
    if (const PortPatcher* patcher = trap_->patcher())
        for (size_t i = 0; i < patcher->redirected(); ++i)
            sites.push_back(patcher->redirected_branch(i));
    return sites;
}

bool HostedLibrary::Contains(const void* address, size_t size) const {
    const auto at = reinterpret_cast<uintptr_t>(address);
    return at >= base_ && size <= size_ && at - base_ <= size_ - size;
}

bool HostedLibrary::MayWrite(const void* address, size_t size) const {
    const auto at = reinterpret_cast<uintptr_t>(address);
    if (stack_->Holds(at, size)) return true;
    for (const Range& r : writable_)
        if (at >= r.begin && size <= r.end - r.begin && at - r.begin <= r.end - r.begin - size)
            return true;
    return false;
}

bool HostedLibrary::MayRead(const void* address, size_t size) const {
    return Contains(address, size) || stack_->Holds(reinterpret_cast<uintptr_t>(address), size);
}

size_t HostedLibrary::TakeDeepestStackUse() {
    const size_t deepest = deepest_stack_;
    deepest_stack_ = 0;
    return deepest;
}

size_t HostedLibrary::stack_bytes() const {
    return stack_->bytes();
}

}  // namespace loader

#else

namespace loader {

const bool HostedLibrary::kSupported = false;

std::unique_ptr<HostedLibrary> HostedLibrary::Load(const std::string& path, PortSites, PortBus*,
                                                   size_t) {
    throw std::runtime_error(path + ": only the i386 build can host the library's DLL");
}
HostedLibrary::~HostedLibrary() = default;
int32_t HostedLibrary::Call(TimingContext*, uint32_t, uint32_t, void*) {
    return -1;
}
bool HostedLibrary::Contains(const void*, size_t) const {
    return false;
}
bool HostedLibrary::MayWrite(const void*, size_t) const {
    return false;
}
bool HostedLibrary::MayRead(const void*, size_t) const {
    return false;
}
size_t HostedLibrary::TakeDeepestStackUse() {
    return 0;
}
size_t HostedLibrary::stack_bytes() const {
    return 0;
}
uint64_t HostedLibrary::trapped_accesses() const {
    return 0;
}
std::vector<uint32_t> HostedLibrary::patched_sites() const {
    return {};
}
std::vector<uint32_t> HostedLibrary::redirected_branches() const {
    return {};
}

}  // namespace loader

#endif

namespace loader {

unsigned HostedLibrary::DefaultCallLimitMs() {
    constexpr unsigned long kMaxMs = 3600000;
    const char* text = std::getenv("RUZIRU_CALL_LIMIT_MS");
    if (text == nullptr || *text == '\0') return CallWatchdog::kDefaultLimitMs;
    char* end = nullptr;
    const unsigned long ms = std::strtoul(text, &end, 10);
    if (*end != '\0' || ms == 0 || ms > kMaxMs) return CallWatchdog::kDefaultLimitMs;
    return static_cast<unsigned>(ms);
}

HostedLibrary::PortSites HostedLibrary::DefaultPortSites() {
    const char* trap_only = std::getenv("RUZIRU_PORT_TRAP_ONLY");
    return trap_only != nullptr && *trap_only != '\0' && std::strcmp(trap_only, "0") != 0
               ? PortSites::kTrapped
               : PortSites::kPatched;
}

}  // namespace loader
