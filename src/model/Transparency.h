// The overlay alpha (0 .. 255) as the transparency control shows it, in whole percent, and
// back. Every percent 0 .. 100 goes to an alpha that shows as the same percent again, so
// releasing the control where it stands never drifts.
#pragma once

inline int AlphaPercent(int alpha) { return (alpha * 100 + 127) / 255; }
inline int PercentAlpha(int percent) { return percent * 255 / 100; }
