// A port access with the trace on (--trace FILE): the access, its line formatted and written to
// a file in the temporary directory. The file is started afresh outside the timed region every
// 2^20 accesses (about 21 MB), so that a long run does not fill the disk.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "platform/platform.h"

namespace {

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ruziru-bench-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The CRTC index write of CrtcIndexWrite, traced: the two figures side by side give what the
// trace adds to an access.
void TracedCrtcIndexWrite(benchmark::State& state) {
    ScratchDir dir;
    const std::string path = dir.file("trace");
    board::BoardOptions options;
    options.trace_path = path;
    bench_support::InitialisedBoard b(options);
    uint64_t iteration = 0;
    for (auto _ : state) {
        PortWrite8(0x3D4, 0x11);
        if ((++iteration & 0xFFFFF) == 0) {
            state.PauseTiming();
            b.board().trace().close_file();
            b.board().trace().open_file(path);
            state.ResumeTiming();
        }
    }
    b.board().trace().close_file();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TracedCrtcIndexWrite);

}  // namespace
