// The one reader of whole input files: what each kind of file gives, what is refused, and that
// no open waits and no read runs past its cap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "file_cases.h"
#include "files/bounded_read.h"
#include "loader/pe_image.h"
#include "tool_support.h"

namespace {

namespace fs = std::filesystem;
using files::Kinds;
using tool_support::ScratchDir;
using tool_support::WriteFile;

// The error the read throws, or "= BYTES" when it succeeded.
std::string Outcome(const fs::path& path, size_t limit, Kinds kinds) {
    try {
        return "= " + files::ReadBounded(path.string(), limit, kinds);
    } catch (const files::FileError& e) {
        EXPECT_EQ(e.path(), path.string());
        return e.reason();
    }
}

TEST(BoundedRead, EachKindOfFileIsReadOrRefusedAtOnce) {
    ScratchDir dir;
    WriteFile(dir / "small", "0123456789abcdef");
    WriteFile(dir / "large", "0123456789abcdefX");
    fs::create_symlink("small", dir / "link");
    fs::create_directory(dir / "directory");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const bool devices = file_cases::MakeCharDevice(dir / "zero", 5);
    const std::string too_large = "is larger than 16 bytes, more than any such file holds";
    struct Case {
        const char* name;
        Kinds kinds;
        std::string outcome;
        bool device = false;
    };
    const Case kCases[] = {
        {"small", Kinds::Regular, "= 0123456789abcdef"},
        {"link", Kinds::Regular, "= 0123456789abcdef"},
        {"large", Kinds::Regular, too_large},
        {"large", Kinds::RegularOrPipe, too_large},
        {"absent", Kinds::Regular, "cannot be read: No such file or directory"},
        {"directory", Kinds::Regular, "is a directory"},
        {"directory", Kinds::RegularOrPipe, "is a directory"},
        // Refused, or read as empty, at once: no writer is waited for.
        {"fifo", Kinds::Regular, "is not a regular file"},
        {"fifo", Kinds::RegularOrPipe, "= "},
        {"zero", Kinds::Regular, "is not a regular file", true},
        {"zero", Kinds::RegularOrPipe, "is a character device, not a file or a pipe", true},
    };
    for (const Case& c : kCases) {
        if (c.device && !devices) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Outcome(dir / c.name, 16, c.kinds), c.outcome);
    }
    EXPECT_EQ(files::ReadBoundedIfPresent((dir / "absent").string(), 16), std::nullopt);
    EXPECT_EQ(files::ReadBoundedIfPresent((dir / "small").string(), 16), "0123456789abcdef");
}

// A FIFO's writer that goes on for ever is cut off at the cap; one that stops is read whole.
TEST(BoundedRead, APipeIsReadToItsEndOrToTheCap) {
    ScratchDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The endless writer learns of the reader's going by EPIPE.
    const auto old_handler = ::signal(SIGPIPE, SIG_IGN);
    for (const size_t written : {size_t{100}, size_t{1} << 20}) {
        SCOPED_TRACE(written);
        // The writer is there before the read starts, as in a shell's pipeline.
        const int reader_end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        std::thread writer([&] {
            const std::string chunk(100, 'y');
            for (size_t done = 0; done < written; done += chunk.size())
                if (::write(fd, chunk.data(), chunk.size()) < 0) break;  // the reader went
            ::close(fd);
        });
        const std::string outcome = Outcome(fifo, 4096, Kinds::RegularOrPipe);
        ::close(reader_end);
        writer.join();
        EXPECT_EQ(outcome, written == 100
                               ? "= " + std::string(100, 'y')
                               : "is larger than 4096 bytes, more than any such file holds");
    }
    ::signal(SIGPIPE, old_handler);
}

// The DLL's file goes through the same reader: a FIFO with no writer and an endless device are
// refused at once rather than waited for or read until the memory runs out.
TEST(BoundedRead, TheDllFileIsReadWithinItsCap) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const bool devices = file_cases::MakeCharDevice(dir / "zero", 5);
    struct Case {
        const char* name;
        std::string error;
        bool device = false;
    };
    const Case kCases[] = {
        {"fifo", ": not a PE image (no MZ header)"},  // read as empty, at once
        {"zero", ": is a character device, not a file or a pipe", true},
        {"absent", ": cannot be read: No such file or directory"},
    };
    for (const Case& c : kCases) {
        if (c.device && !devices) continue;
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        try {
            loader::PeImage::Read(path);
            ADD_FAILURE() << "read";
        } catch (const loader::PeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
