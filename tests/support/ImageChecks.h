// Checks on painted pictures that several widget tests share.
#pragma once

#include <QImage>

// Whether a picture holds nothing but white (every third pixel each way is enough for a
// plot, whose lines are wider than that).
inline bool AllWhite(const QImage& image) {
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
  return true;
}
