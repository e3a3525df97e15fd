/*
 * Writes text to a named file or to stdout, up to a byte limit. Opening fails at once with an
 * exception; after that the first error is kept, later writes are dropped, and close throws it, so
 * a caller learns of a failed write only by calling close.
 */
#include "files/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "files/safe_file.h"

namespace files {

bool NamesStdout(const std::string& path) {
    if (path == "-") return true;
    struct stat out, named;
    if (::fstat(STDOUT_FILENO, &out) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    if (out.st_dev != named.st_dev || out.st_ino != named.st_ino) return false;
    return !S_ISCHR(out.st_mode) || ::isatty(STDOUT_FILENO) == 1;
}

OutputFile::OutputFile(const std::string& path, uint64_t limit)
    : path_(path), is_stdout_(NamesStdout(path)), limit_(limit) {
    file_ = is_stdout_ ? stdout : std::fopen(path.c_str(), "we");
    if (file_ == nullptr)
        throw FileError(path, std::string("cannot be written: ") + std::strerror(errno));
    struct stat info;
    if (is_stdout_ || (::fstat(::fileno(file_), &info) == 0 && !S_ISREG(info.st_mode)))
        limit_ = std::numeric_limits<uint64_t>::max();
}

OutputFile::~OutputFile() {
    if (file_ != nullptr && !is_stdout_) std::fclose(file_);
}

void OutputFile::failed(const char* what) {
    // errno is read here, so this must directly follow the call that failed.
    if (!error_) error_ = std::string(what) + ": " + std::strerror(errno);
}

void OutputFile::write(std::string_view text) {
    if (file_ == nullptr || error_) return;
    // written_ never passes limit_, so the subtraction cannot wrap. With a limit of 10 and 8
    // written, 2 bytes fit, while 3 are refused whole.
    if (text.size() > limit_ - written_) {
        error_ = "cannot write it: it would grow past " + std::to_string(limit_) +
                 " bytes, more than any run should write";
        return;
    }
    written_ += text.size();
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed("cannot write it");
}

void OutputFile::close() {
    if (file_ != nullptr) {
        if (!error_ && std::fflush(file_) != 0) failed("cannot write it");
        if (!is_stdout_ && std::fclose(file_) != 0) failed("cannot close it");
        // Cleared even after a failure, so that the destructor does not close it again.
        file_ = nullptr;
    }
    if (error_) throw FileError(path_, *error_);
}

}  // namespace files
