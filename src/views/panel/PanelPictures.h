// The panel's pictures, painted in code: check-button strips (unchecked, checked,
// disabled side by side), push-button faces and the tree's icon masks.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace PanelPictures {

// What a 32 x 32 check-button face shows.
enum class Glyph {
  Footprints,   // walk path
  Satellite,    // path without GPS
  Flag,         // BS markers
  Axes,         // Y over X (Lat over Lon when checked)
  GridX,        // vertical grid lines
  GridY,        // horizontal grid lines
  PathColour,   // colour path
  PathAverage,  // colour path for averaged readings
  PathPoints,   // number of points
  PathReliability,
  PathRange,    // dB range
  Rings,        // multiple contours
  Circles,      // coverage overlay
};

// A 96 x 32 strip of three 32 x 32 frames: unchecked, checked, disabled.
QPixmap CheckStrip(Glyph glyph);
// A section header face, 210 x 20, with a down (closed) or up (open) arrow.
QPixmap SectionHeader(bool open, bool pressed);
// A push-button face of the size; accent is the arrow or mark colour (green arrow for
// "Plot Contour"), none drawn when invalid.
QPixmap ButtonFace(int width, int height, bool pressed, const QColor& accent = QColor());
// The line-width button's face for width 1..3.
QPixmap LineWidthFace(int width, bool pressed);
// 16 x 16 masks of the tree icons: star-burst and dot; opaque where drawn.
QImage StarMask();
QImage DotMask();
// A 16 x 16 icon: the colour through the mask (an invalid mask gives a full square).
QPixmap MaskedIcon(const QColor& colour, const QImage& mask);

}  // namespace PanelPictures
