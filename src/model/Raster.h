// A plain pixel buffer: what the computations produce where the system draws a bitmap.
// Pixels are COLORREF values (red in the lowest byte), rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

#include "model/Records.h"

struct CRaster {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<COLORREF> pixels;

  CRaster() = default;
  CRaster(int32_t w, int32_t h, COLORREF fill = 0)
      : width(w), height(h), pixels(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0), fill) {}
  COLORREF& At(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  COLORREF At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool Empty() const { return pixels.empty(); }
  bool operator==(const CRaster&) const = default;
};
