// A drawing of a display timing for a person: for each axis one bar split into the active
// picture, the front porch, the sync pulse and the back porch, drawn to scale, each part
// labelled with its length.
#pragma once

#include <cstdint>
#include <string>

namespace tool {

struct TimingAxis {
    std::string heading;  // "Horizontal: 1056 pixels per line, 37.89 kHz"
    std::string unit;     // "pixel" or "line"; the labels add the plural
    // Lengths in the axis' unit; a timing whose sync overlaps the picture or runs past the
    // total has a negative porch, drawn with no width but labelled as it is.
    int64_t active = 0;
    int64_t front_porch = 0;
    int64_t sync = 0;
    int64_t back_porch = 0;
};

// "front porch 40 pixels", as the drawing labels a part.
std::string PartLabel(const std::string& part, int64_t length, const std::string& unit);

// A standalone SVG document.
std::string TimingDiagramSvg(const std::string& title, const TimingAxis& horizontal,
                             const TimingAxis& vertical);

}  // namespace tool
