// Every value name the library keeps in the settings store. Per-mode values are the base names
// followed by the mode's numbers (BuildModeValueName).
#pragma once

#include <cstdint>

namespace ruziru {

inline constexpr char kValueMemorySize[] = "HardwareInformation.MemorySize";
inline constexpr char kValueTimingGroup[] = "TimingGroup";
inline constexpr uint32_t kDefaultTimingGroup = 3;  // both monitor groups
inline constexpr char kValueTimingMask[] = "TimingMask";
inline constexpr char kValueTvTimingGroup[] = "TvTimingGroup";
inline constexpr char kValueHiColor[] = "HiColor";
inline constexpr char kValueTvFlickerFilter[] = "TvFlickerFilter";
inline constexpr char kValueTvBrightness[] = "TvBrightness";
inline constexpr char kValueTvOutputPort[] = "TvOutputPort";
inline constexpr char kValueTvContrast[] = "TvContrast";
inline constexpr char kValueFastRam[] = "FastRam";
inline constexpr char kValueAgpSideband[] = "AGPSideband";
inline constexpr char kValueAgp2xMode[] = "AGP2XMode";

// Per-mode bases.
inline constexpr char kValueTvPos[] = "TvPos";              // width, height, 8
inline constexpr char kValueAdjust[] = "Adjust";            // width, height, 8, refresh rate
inline constexpr char kValueRefreshRate[] = "RefreshRate";  // width, height, bits per pixel
inline constexpr char kValueModesUsed[] = "MODES_USED\\";   // width, height, bits per pixel

// "TvPos" and "Adjust" name every depth of a resolution with this third number.
inline constexpr unsigned kSharedDepthField = 8;

}  // namespace ruziru
