#include "session.h"

#include <fmt/format.h>

#include <cstddef>
#include <stdexcept>

namespace tool {

namespace {
// The storage comes from operator new, which aligns for any ordinary record.
static_assert(alignof(TimingContext) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

// The words the display driver passes besides the miniport's handle: kept, never interpreted.
constexpr uint32_t kInitWord0 = 0;
constexpr uint32_t kInitWord1 = 0;
constexpr uint32_t kInitWord3 = 0;

}  // namespace

Session::Session(board::BoardOptions options, bool json_lines,
                 const std::optional<std::string>& library, size_t library_stack)
    : library_(loader::OpenLibrary(library, library_stack)),
      board_(std::make_unique<board::Board>(std::move(options))),
      attachment_(*board_),
      json_(json_lines) {
    // A size, so unsigned: a DLL's -1 is 4294967295 bytes, never a small number.
    const auto size = static_cast<uint32_t>(Entry(nullptr, RuziruGetContextSize, 0, nullptr));
    if (size < sizeof(TimingContext))
        throw std::runtime_error(fmt::format(
            "the library reports a context of {} bytes, smaller than the record", size));
    storage_.assign(size, 0);
}

Session::~Session() = default;

TimingContext* Session::context() {
    return reinterpret_cast<TimingContext*>(storage_.data());
}

int32_t Session::Call(uint32_t function, uint32_t argument, void* buffer) {
    return Entry(context(), function, argument, buffer);
}

int32_t Session::Entry(TimingContext* context, uint32_t function, uint32_t argument, void* buffer) {
    return library_->Call(context, function, argument, buffer);
}

void Session::EnsureInitialised() {
    if (!initialised_) Initialise();
}

int32_t Session::Initialise() {
    InitRecord init{kInitWord0, kInitWord1, board::Board::kMiniportHandle, kInitWord3};
    int32_t result = Call(RuziruInitialise, 0, &init);
    // Set whatever the result, so EnsureInitialised does not try again after a failure; a direct
    // call to Initialise still runs.
    initialised_ = true;
    return result;
}

}  // namespace tool
