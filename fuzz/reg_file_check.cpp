/*
 * Parses the bytes, formats the result, then parses and formats again, returning the first rule
 * broken. A refusal is acceptable only on the first parse; after that a RegFileError is a failure.
 */
#include "fuzz/reg_file_check.h"

#include <algorithm>
#include <string_view>

#include "board/reg_file.h"

namespace fuzz {

std::string CheckRegFileInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const std::string kName = "input.reg";
    board::RegFile parsed;
    try {
        parsed = board::ParseRegFile(bytes, kName);
    } catch (const board::RegFileError& e) {
        // Text after the last newline is a line too: two newlines allow line numbers up to 3.
        const auto newlines = static_cast<unsigned>(std::count(bytes.begin(), bytes.end(), '\n'));
        if (e.file() != kName) return "the error names another file: " + std::string(e.what());
        if (e.line() > newlines + 1) return "the error names no line of the file: " + e.file();
        return "";
    }

    std::string written;
    try {
        written = board::FormatRegFile(parsed, kName);
    } catch (const board::RegFileError& e) {
        return "values read from a file cannot be written back: " + std::string(e.what());
    }
    board::RegFile again;
    try {
        again = board::ParseRegFile(written, "written.reg");
    } catch (const board::RegFileError& e) {
        return "the written file does not read back: " + std::string(e.what());
    }
    if (again.values != parsed.values) return "the values changed through the written file";
    // An input that gave no key sets no expectation for the one read back.
    if (!parsed.key.empty() && again.key != parsed.key)
        return "the key changed through the written file";
    // Equal values could still be formatted differently, so the text is compared too.
    if (board::FormatRegFile(again, kName) != written)
        return "the written file is not written the same way again";
    return "";
}

}  // namespace fuzz
