#include "loader/library.h"

#include "loader/hosted_library.h"
#include "ruziru/ruziru.h"

namespace loader {

namespace {

class BuiltInLibrary final : public Library {
  public:
    int32_t Call(TimingContext* context, uint32_t function, uint32_t argument,
                 void* buffer) override {
        return RUZIRU2(context, function, argument, buffer);
    }
};

class HostedDll final : public Library {
  public:
    explicit HostedDll(std::unique_ptr<HostedLibrary> dll) : dll_(std::move(dll)) {}

    int32_t Call(TimingContext* context, uint32_t function, uint32_t argument,
                 void* buffer) override {
        return dll_->Call(context, function, argument, buffer);
    }
    const HostedLibrary* hosted() const override { return dll_.get(); }
    std::optional<size_t> TakeDeepestStackUse() override { return dll_->TakeDeepestStackUse(); }

  private:
    std::unique_ptr<HostedLibrary> dll_;
};

}  // namespace

std::unique_ptr<Library> OpenLibrary(const std::optional<std::string>& dll_path,
                                     size_t stack_bytes) {
    if (!dll_path) return std::make_unique<BuiltInLibrary>();
    return std::make_unique<HostedDll>(
        HostedLibrary::Load(*dll_path, HostedLibrary::DefaultPortSites(), nullptr,
                            stack_bytes != 0 ? stack_bytes : CallStack::kDefaultBytes));
}

}  // namespace loader
