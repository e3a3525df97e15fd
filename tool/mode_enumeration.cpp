/*
 * Asks the library for its modes in two calls, the first with no buffer for the count and the
 * second with room for that many descriptors.
 */
#include "mode_enumeration.h"

#include <fmt/format.h>

#include <stdexcept>

namespace tool {

Enumeration EnumerateModes(Session& session) {
    Enumeration e;
    e.result = session.Call(RuziruEnumerateModes, 0, nullptr);
    if (e.result <= 0) return e;
    if (static_cast<size_t>(e.result) > kMaxModes)
        throw std::runtime_error(
            fmt::format("EnumerateModes reports {} modes, more than the {} the tool accepts",
                        e.result, kMaxModes));
    e.modes.resize(static_cast<size_t>(e.result));
    e.result = session.Call(RuziruEnumerateModes,
                            static_cast<uint32_t>(e.modes.size() * sizeof(ModeDescriptor)),
                            e.modes.data());
    // A failed second call leaves no descriptors; one that returns fewer than the count, say 30 of
    // 40, cuts the list to 30.
    if (e.result < 0) e.modes.clear();
    if (e.result >= 0 && static_cast<size_t>(e.result) < e.modes.size())
        e.modes.resize(static_cast<size_t>(e.result));
    return e;
}

}  // namespace tool
