/*
 * Text passes from write() through stdio's buffer to the file, and the first failure along the way
 * is stored in error_. From then on write() does nothing, and close() releases the handle before
 * it throws that error.
 */
#include "files/output_file.h"

#include <cerrno>
#include <cstring>

#include "files/safe_file.h"

namespace files {

OutputFile::OutputFile(const std::string& path, uint64_t limit)
    : path_(path), is_stdout_(path == "-"), limit_(limit) {
    file_ = is_stdout_ ? stdout : std::fopen(path.c_str(), "we");
    if (file_ == nullptr)
        throw FileError(path, std::string("cannot be written: ") + std::strerror(errno));
}

OutputFile::~OutputFile() {
    if (file_ != nullptr && !is_stdout_) std::fclose(file_);
}

void OutputFile::failed(const char* what) {
    if (!error_) error_ = std::string(what) + ": " + std::strerror(errno);
}

void OutputFile::write(std::string_view text) {
    if (file_ == nullptr || error_) return;
    // With a limit of 10 and 8 bytes written, a text of 2 is taken but one of 3 is refused whole.
    if (!is_stdout_ && written_ + text.size() > limit_) {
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
        // Keeps the destructor from closing the handle again.
        file_ = nullptr;
    }
    if (error_) throw FileError(path_, *error_);
}

}  // namespace files
