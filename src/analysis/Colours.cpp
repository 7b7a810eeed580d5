/*
 * Blends colours one component at a time and builds a station's ten-step level palette, which
 * fades from white to the colour and then towards black.
 */
#include "analysis/Colours.h"

namespace {

int Component(int a, int b, double x) { return int(a * (1 - x)) + int(b * x); }

}  // namespace

COLORREF BlendColour(COLORREF a, COLORREF b, double x) {
  return MakeRgb(Component(RedOf(a), RedOf(b), x), Component(GreenOf(a), GreenOf(b), x),
                 Component(BlueOf(a), BlueOf(b), x));
}

std::array<COLORREF, 10> LevelColoursFor(COLORREF colour) {
  constexpr COLORREF kWhite = 0xFFFFFF;
  constexpr COLORREF kBlack = 0x000000;
  std::array<COLORREF, 10> colours{};
  for (int i = 0; i < 5; ++i) colours[size_t(i)] = BlendColour(colour, kWhite, 1 - i / 5.0);
  // For i = 5..9, x runs 0, 0.12, 0.24, 0.36, 0.48, so each step darkens the colour by a further
  // 12 %.
  for (int i = 5; i < 10; ++i) colours[size_t(i)] = BlendColour(colour, kBlack, 0.6 - 1.2 * (1 - i / 10.0));
  return colours;
}
