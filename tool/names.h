// The names the tool gives the library's numbers: function numbers, property numbers, property
// operations and results, TvControl codes and operations. One table each, used for reading a
// name on the command line, for printing a number's name and for the help.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tool {

struct Named {
    uint32_t number;
    const char* name;
    const char* what;  // a few words for the help
};

using NameTable = std::span<const Named>;

NameTable FunctionNames();        // RUZIRU2 function numbers: GetContextSize, ...
NameTable PropertyNames();        // handlers without "Prop": TvBrightness is 8
NameTable OperationNames();       // property operations without "Op": Set is 1
NameTable PropertyResultNames();  // handler results: ResultDone is 1
NameTable TvCodeNames();          // TvControl codes: brightness is 5
NameTable TvOperationNames();     // get 0, set 1

// The number of a name, ignoring case; nullopt when the table has no such name.
std::optional<uint32_t> NumberOf(NameTable table, const std::string& name);
// The name of a number, or nullptr.
const char* NameOf(NameTable table, uint32_t number);

}  // namespace tool
