/*
 * Draws two timing axes, one above the other, as an SVG document built up in a string.
 * TimingDiagramSvg writes the frame and title and calls Axis twice at fixed offsets. Axis scales
 * the four parts of its axis to the full bar width, so the two bars have the same length whatever
 * their totals, and labels them through PartLabel.
 */
#include "timing_svg.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tool {

namespace {
constexpr int kWidth = 960;
constexpr int kLeft = 40;
constexpr int kBarWidth = kWidth - 2 * kLeft;
constexpr int kBarHeight = 36;
constexpr int kLabelRow = 20;     // vertical distance between label rows
constexpr int kAxisHeight = 170;  // heading, bar and four label rows
constexpr int kTop = 60;
constexpr int kLabelGap = 6;  // between a part's line and its label

struct Part {
    const char* name;
    const char* colour;
    int64_t length;
};

// Works character by character, so the & of an entity it has just written is not escaped again.
// The apostrophe can stay as it is because the attributes here use double quotes.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The text is escaped, but anchor and weight go into the attributes as given, so callers must pass
// plain words.
std::string Text(int x, int y, const std::string& anchor, int size, const std::string& text,
                 const char* weight = "normal") {
    return fmt::format(
        "  <text x=\"{}\" y=\"{}\" text-anchor=\"{}\" font-size=\"{}\" "
        "font-weight=\"{}\">{}</text>\n",
        x, y, anchor, size, weight, Escaped(text));
}

std::string Axis(const TimingAxis& axis, int top) {
    const std::array<Part, 4> parts = {{{"active", "#66bb6a", axis.active},
                                        {"front porch", "#b0bec5", axis.front_porch},
                                        {"sync", "#e53935", axis.sync},
                                        {"back porch", "#78909c", axis.back_porch}}};
    int64_t drawn = 0;
    // A negative length counts as zero in the drawing, here and in the loop below, while its label
    // still shows the real number.
    for (const Part& p : parts)
        drawn += std::max<int64_t>(p.length, 0);
    // Keeps the divisions below from dividing by zero when no part has a positive length.
    drawn = std::max<int64_t>(drawn, 1);

    std::string svg = Text(kLeft, top, "start", 16, axis.heading, "bold");
    const int bar_top = top + 12;
    const int bar_bottom = bar_top + kBarHeight;
    int64_t start = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        const int64_t length = std::max<int64_t>(p.length, 0);
        // Both edges come from running totals, so neighbouring parts meet exactly and rounding
        // does not add up. For lengths 640, 16, 96 and 48 the total is 800, and the edges fall at
        // 40, 744, 761, 867 and 920. The multiplication comes before the division to keep the
        // fraction until the end.
        const int x0 = kLeft + static_cast<int>(start * kBarWidth / drawn);
        const int x1 = kLeft + static_cast<int>((start + length) * kBarWidth / drawn);
        start += length;
        svg += fmt::format(
            "  <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\" stroke=\"#263238\" "
            "stroke-width=\"0.5\"/>\n",
            x0, bar_top, x1 - x0, kBarHeight, p.colour);

        // Each part's label on a row of its own under the bar, at the end of a line dropped
        // from the part: to the line's left in the right half of the picture, else to its
        // right, so that the lines of the parts further right never cross a label.
        const int centre = (x0 + x1) / 2;
        // The rows lie 20 apart below the bar, so the fourth label's baseline is 128 below top,
        // inside the 170 that an axis takes.
        const int row = bar_bottom + kLabelRow * static_cast<int>(i + 1);
        // The middle of the picture is at 480. In the example above, the active part's centre is
        // 392, so its label starts at 398; the front porch's centre is 752, so its label ends at
        // 746.
        const bool right_half = centre > kLeft + kBarWidth / 2;
        svg += fmt::format(
            "  <line x1=\"{0}\" y1=\"{1}\" x2=\"{0}\" y2=\"{2}\" stroke=\"{3}\" "
            "stroke-width=\"2\"/>\n",
            centre, bar_bottom, row - 4, p.colour);
        svg += Text(right_half ? centre - kLabelGap : centre + kLabelGap, row,
                    right_half ? "end" : "start", 14, PartLabel(p.name, p.length, axis.unit));
    }
    return svg;
}
}  // namespace

// Adds an s for lengths other than 1, zero and negative ones included: unit "line" gives "sync 1
// line" and "sync 2 lines".
std::string PartLabel(const std::string& part, int64_t length, const std::string& unit) {
    return fmt::format("{} {} {}{}", part, length, unit, length == 1 ? "" : "s");
}

std::string TimingDiagramSvg(const std::string& title, const TimingAxis& horizontal,
                             const TimingAxis& vertical) {
    // The height is 60 + 2 * 170 = 400. The axes start at 80 and 250, so the lowest label sits at
    // 378; a further row or a larger offset needs this sum checked again.
    const int height = kTop + 2 * kAxisHeight;
    std::string svg = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" "
        "viewBox=\"0 0 {0} {1}\" font-family=\"sans-serif\">\n"
        "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n",
        kWidth, height);
    svg += Text(kWidth / 2, 32, "middle", 20, title, "bold");
    svg += Axis(horizontal, kTop + 20);
    svg += Axis(vertical, kTop + 20 + kAxisHeight);
    svg += "</svg>\n";
    return svg;
}

}  // namespace tool
