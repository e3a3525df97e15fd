#include "board/trace.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace board {

void Trace::open_file(const std::string& path) {
    file_ = std::make_unique<files::OutputFile>(path);
    set_active(true);
}

void Trace::close_file() {
    if (!file_) return;
    std::unique_ptr<files::OutputFile> file = std::move(file_);
    set_active(recording_);
    file->close();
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
    if (file_) {
        std::string line = format(access);
        line.push_back('\n');
        file_->write(line);
    }
}

}  // namespace board
