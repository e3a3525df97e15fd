// Text joined by appending its parts. GCC 12 at -O3 warns (-Wrestrict, a false alarm) on
// `"literal" + std::string`, which inserts at the front; appending says the same thing.
#pragma once

#include <string>
#include <string_view>

template <typename... Parts>
std::string Concat(const Parts&... parts) {
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}
