// The graph's own pictures, drawn in code: the base-station marker icons and the logo.
#pragma once

#include <QImage>

// Marker icon ids a station may carry; 185 is every station's first icon.
constexpr int kDefaultMarkerIcon = 185;
constexpr int kMarkerIconIds[] = {185, 257, 258, 259, 260, 261};
constexpr int kMarkerIconSize = 32;
constexpr int kLogoWidth = 203;
constexpr int kLogoHeight = 50;

// A 32 x 32 icon with a transparent background; an unknown id gives the default icon.
const QImage& MarkerIcon(int id);
// The 203 x 50 opaque logo stamped in the lower-right corner of every graph.
const QImage& LogoImage();
