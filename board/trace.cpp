#include "board/trace.h"

#include <cinttypes>
#include <stdexcept>

namespace board {

Trace::~Trace() {
    if (file_ != nullptr) std::fclose(file_);
}

void Trace::open_file(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) throw std::runtime_error("cannot write the trace file " + path);
    if (file_ != nullptr) std::fclose(file_);
    file_ = file;
    active_ = true;
}

std::string Trace::format(const PortAccess& access) {
    char line[80];
    std::snprintf(line, sizeof line, "%" PRIu64 " %s%u %x %x", access.ns,
                  access.write ? "out" : "in", unsigned{access.bits}, unsigned{access.port},
                  access.value);
    return line;
}

void Trace::log(const PortAccess& access) {
    if (recording_) recorded_.push_back(access);
    if (file_ != nullptr) {
        std::fputs(format(access).c_str(), file_);
        std::fputc('\n', file_);
    }
}

}  // namespace board
