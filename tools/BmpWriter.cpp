/*
 * Writes uncompressed 24-bit and 8-bit palette BMP files into byte vectors, using one shared
 * header writer and CByteWriter. It also makes synthetic rasters (fields, a town with houses and
 * roads, a floor plan, an indexed gradient) whose grain and layout come from a seeded xorshift
 * sequence. Because of that, a given seed always yields the same image.
 */
#include "tools/BmpWriter.h"

#include <algorithm>
#include <cmath>

#include "model/ByteIo.h"

namespace {

void FileAndInfoHeader(CByteWriter& w, int32_t width, int32_t height, uint16_t bits, uint32_t paletteEntries,
                       uint32_t imageSize) {
  // A 14-byte file header and a 40-byte info header come first, then 4 bytes per palette entry;
  // 256 entries put the pixels at 1078.
  const uint32_t pixelOffset = 14 + 40 + 4 * paletteEntries;
  w.U8('B');
  w.U8('M');
  w.U32(pixelOffset + imageSize);
  w.U16(0);
  w.U16(0);
  w.U32(pixelOffset);
  w.U32(40);
  w.I32(width);
  // A negative height marks rows stored top-down.
  w.I32(height);
  w.U16(1);
  w.U16(bits);
  w.U32(0);  // uncompressed
  w.U32(imageSize);
  w.I32(3780);  // 96 dpi in pixels per metre
  w.I32(3780);
  // Zero entries for 24-bit images; 386 leaves "important colours" at zero.
  w.U32(paletteEntries);
  w.U32(0);
}

// A small, fixed pseudo-random sequence (the fixtures must not depend on the library).
uint32_t Next(uint32_t& state) {
  // A zero state stays zero forever, which is why the callers map seed 0 to 1.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(const CRaster& image, bool topDown) {
  // Rows are padded to a multiple of 4 bytes; width 5 gives 15 bytes, rounded up to 16.
  const uint32_t stride = (uint32_t(image.width) * 3 + 3) & ~3u;
  CByteWriter w;
  FileAndInfoHeader(w, image.width, topDown ? -image.height : image.height, 24, 0, stride * uint32_t(image.height));
  for (int32_t r = 0; r < image.height; ++r) {
    // Bottom-up files store the last image row first.
    const int32_t y = topDown ? r : image.height - 1 - r;
    for (int32_t x = 0; x < image.width; ++x) {
      // As Rgb builds it, a COLORREF holds red in its low byte, so these shifts emit blue, green,
      // red in BMP order.
      const COLORREF c = image.At(x, y);
      w.U8(uint8_t(c >> 16));  // blue
      w.U8(uint8_t(c >> 8));   // green
      w.U8(uint8_t(c));        // red
    }
    w.Zeros(stride - uint32_t(image.width) * 3);
  }
  return w.bytes;
}

std::vector<uint8_t> EncodeBmp8(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                                const std::vector<uint8_t>& indices) {
  // Width 10 gives a stride of 12.
  const uint32_t stride = (uint32_t(width) + 3) & ~3u;
  CByteWriter w;
  // The 8-bit form is always bottom-up.
  FileAndInfoHeader(w, width, height, 8, uint32_t(palette.size()), stride * uint32_t(height));
  // Each entry is written as blue, green, red and a zero byte.
  for (uint32_t c : palette) {
    w.U8(uint8_t(c >> 16));
    w.U8(uint8_t(c >> 8));
    w.U8(uint8_t(c));
    w.U8(0);
  }
  for (int32_t r = 0; r < height; ++r) {
    const int32_t y = height - 1 - r;
    // Indices are row-major with the top row first, so they must hold width·height entries.
    for (int32_t x = 0; x < width; ++x) w.U8(indices[size_t(y) * size_t(width) + size_t(x)]);
    w.Zeros(stride - uint32_t(width));
  }
  return w.bytes;
}

namespace {

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
COLORREF Rgb(int r, int g, int b) { return COLORREF(Clamp255(r) | Clamp255(g) << 8 | Clamp255(b) << 16); }

// Fields from a few waves, grain from the noise. Returns the noise for further use.
int FieldPixel(int32_t x, int32_t y, uint32_t& state, COLORREF& colour) {
  // Field lies in [-2, 2]; out-of-range channels are clamped by Rgb.
  const double field = std::sin(x * 0.05) * std::cos(y * 0.043) + std::sin((x + y) * 0.011);
  // Noise ranges from -12 to 11.
  const int noise = int(Next(state) % 24) - 12;
  colour = Rgb(90 + int(field * 40) + noise, 110 + int(field * 30) + noise, 70 + int(field * 20) + noise / 2);
  return noise;
}

double DistanceToSegment(double px, double py, const CRoadSegment& s) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double length2 = dx * dx + dy * dy;
  // Projects the point onto the segment; a zero-length segment falls back to its start point.
  double t = length2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / length2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

}  // namespace

CRaster MakeAerialImage(int32_t width, int32_t height, uint32_t seed) {
  CRaster image(width, height);
  uint32_t state = seed ? seed : 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      COLORREF colour = 0;
      const int noise = FieldPixel(x, y, state, colour);
      // Diagonal grey stripes where (x/7 + y/5) is a multiple of 41.
      if ((x / 7 + y / 5) % 41 == 0) colour = Rgb(150 + noise, 150 + noise, 150 + noise);  // a road
      image.At(x, y) = colour;
    }
  }
  return image;
}

CRaster MakeTownImage(int32_t width, int32_t height, uint32_t seed, const std::vector<CRoadSegment>& roads,
                      double roadWidthPx) {
  CRaster image(width, height);
  uint32_t state = seed ? seed : 1;
  // The noise is kept per pixel so that road pixels can reuse a third of it later.
  std::vector<int> grain(image.pixels.size());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) grain[size_t(y) * size_t(width) + size_t(x)] = FieldPixel(x, y, state, image.At(x, y));
  const double half = roadWidthPx / 2;
  // Houses along both sides of every road, some plots empty; the roads are painted over
  // them where roads cross.
  for (const CRoadSegment& road : roads) {
    const double length = std::hypot(road.x1 - road.x0, road.y1 - road.y0);
    // Zero-length roads get no houses, but the second pass still paints them as a disc.
    if (length <= 0) continue;
    const double ux = (road.x1 - road.x0) / length, uy = (road.y1 - road.y0) / length;
    // With roadWidthPx 4, plots are 20 apart and houses 8 wide, centred 7.2 from the centreline,
    // which leaves a gap to the 2-pixel half-width.
    const double step = 5 * roadWidthPx, side = 2 * roadWidthPx, offset = 1.8 * roadWidthPx;
    for (double along = step / 2; along < length; along += step) {
      for (int sign : {-1, 1}) {
        // A quarter of the plots stay empty; the colour is drawn only for built plots, so
        // reordering these draws changes every later image.
        if (Next(state) % 4 == 0) continue;
        const bool red = Next(state) % 3 != 0;
        // (-uy, ux) is the road's normal, so sign picks the side.
        const double cx = road.x0 + ux * along - uy * offset * sign;
        const double cy = road.y0 + uy * along + ux * offset * sign;
        for (int32_t y = std::max(0, int32_t(cy - side / 2)); y < std::min(height, int32_t(cy + side / 2)); ++y)
          for (int32_t x = std::max(0, int32_t(cx - side / 2)); x < std::min(width, int32_t(cx + side / 2)); ++x)
            image.At(x, y) = red ? Rgb(165, 88, 66) : Rgb(104, 84, 72);
      }
    }
  }
  // A separate pass, so that roads overwrite any house they cross.
  for (const CRoadSegment& road : roads) {
    // The bounding box is widened by half plus 1 and clamped to the image.
    const int32_t x0 = std::max(0, int32_t(std::floor(std::min(road.x0, road.x1) - half - 1)));
    const int32_t x1 = std::min(width - 1, int32_t(std::ceil(std::max(road.x0, road.x1) + half + 1)));
    const int32_t y0 = std::max(0, int32_t(std::floor(std::min(road.y0, road.y1) - half - 1)));
    const int32_t y1 = std::min(height - 1, int32_t(std::ceil(std::max(road.y0, road.y1) + half + 1)));
    for (int32_t y = y0; y <= y1; ++y) {
      for (int32_t x = x0; x <= x1; ++x) {
        const double d = DistanceToSegment(x + 0.5, y + 0.5, road);
        // Pixel centres within half + 0.5 count as road.
        if (d > half + 0.5) continue;
        const int noise = grain[size_t(y) * size_t(width) + size_t(x)] / 3;
        // A pale kerb around darker asphalt.
        const int shade = d > half - 0.5 && roadWidthPx >= 3 ? 190 : 150;
        image.At(x, y) = Rgb(shade + noise, shade + noise, shade - 5 + noise);
      }
    }
  }
  return image;
}

CRaster MakeFloorPlanImage(int32_t width, int32_t height, uint32_t seed) {
  CRaster image(width, height, 0xFFFFFF);
  uint32_t state = seed ? seed : 1;
  // Walls every so many pixels, with doors.
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Walls are 2 pixels thick every 97 columns and 83 rows, plus the right and bottom edges.
      const bool wall = x % 97 < 2 || y % 83 < 2 || x == width - 1 || y == height - 1;
      // Door gaps span rows 31–44 in vertical walls and columns 41–54 in horizontal ones.
      const bool door = (x % 97 < 2 && y % 83 > 30 && y % 83 < 45) || (y % 83 < 2 && x % 97 > 40 && x % 97 < 55);
      if (wall && !door) image.At(x, y) = 0x000000;
    }
  }
  // A few tinted rooms.
  for (int k = 0; k < 4; ++k) {
    // Picks a cell column and starts just inside its wall; a width of 400 gives 4 columns, and
    // widths up to 97 give only column 0.
    const int32_t rx = int32_t(Next(state) % uint32_t(width > 97 ? width / 97 : 1)) * 97 + 2;
    const int32_t ry = int32_t(Next(state) % uint32_t(height > 83 ? height / 83 : 1)) * 83 + 2;
    // Fills the 95×81 interior, stopping before the border wall.
    for (int32_t y = ry; y < ry + 81 && y < height - 1; ++y)
      for (int32_t x = rx; x < rx + 95 && x < width - 1; ++x) image.At(x, y) = 0xE0F0FF;
  }
  return image;
}

CRaster MakeIndexedImage(int32_t width, int32_t height) {
  CRaster image(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) image.At(x, y) = COLORREF((x & 0xFF) | (y & 0xFF) << 8 | 0x80 << 16);
  return image;
}
