/*
 * Prepares a work directory with Bochs's configuration and debugger commands, runs Bochs there
 * through script under a time limit, and gathers what the run left. The serial text and the log
 * are read back from files, not from the output RunBounded collects. An input file that cannot be
 * opened for writing throws, while a timeout is returned in the result.
 */
#include "bochs_run.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bochs_clock.h"
#include "bounded_run.h"

namespace ruziru_qemu {

namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string, so a run that never created its log still returns a
// result.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A word for sh -c: in single quotes, each quote closed, escaped and opened again.
std::string Quoted(const std::string& word) {
    // The word a'b becomes 'a'\''b', which the shell reads back as one word.
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

BochsRun RunBochs(const std::string& iso, const std::string& work_directory, int seconds) {
    const fs::path work = fs::absolute(work_directory);
    fs::create_directories(work);
    const fs::path config = work / "bochsrc", commands = work / "debugger-commands";
    const fs::path serial = work / "serial.txt", log = work / "bochs.log";
    // Outputs of an earlier run in this directory would otherwise pass for this run's if Bochs
    // failed to start.
    fs::remove(serial);
    fs::remove(log);
    WriteAll(config,
             fmt::format(R"(megs: 64
cpu: ips={}
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
vga: extension=vbe, update_freq=5, realtime=0
ata0-master: type=cdrom, path="{}", status=inserted
boot: cdrom
clock: sync=none, time0=946684800
display_library: term
com1: enabled=1, mode=file, dev="{}"
mouse: enabled=0
log: "{}"
panic: action=fatal
error: action=report
info: action=report
debug: action=ignore
)",
                         kBochsIps, fs::absolute(iso).string(), serial.string(), log.string()));
    WriteAll(commands, "c\nq\n");
    const std::string bochs = fmt::format("bochs-bin -q -f {} -rc {}", Quoted(config.string()),
                                          Quoted(commands.string()));
    // With -e, script exits with its command's status, so run.status is that of Bochs.
    const BoundedRun run =
        RunBounded({"script", "-qfec", bochs, (work / "terminal.txt").string()}, seconds);
    return {run.timed_out, run.status, ReadAll(serial), ReadAll(log)};
}

}  // namespace ruziru_qemu
