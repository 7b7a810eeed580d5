/*
 * Parses the `--image-size` and `--view` arguments and paints the document's graph into a PNG or
 * BMP file. ParseViewFlags checks each name against ViewFlagNames, which is built from the kFlags
 * and kPathModes tables plus "map", "axes" and "compass". WriteGraphImage applies the parsed pairs
 * in order to the document, sizes the graph window to the picture, paints it, encodes it in memory
 * and hands the bytes to WriteWholeFile. The view flags are set on the document itself, so they
 * remain set after the call.
 */
#include "cli/GraphImage.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "document/TesselDoc.h"
#include "mapping/WorldWindow.h"
#include "model/BinaryFile.h"
#include "render/ColourPaths.h"
#include "render/GraphPainter.h"
#include "render/GraphPictures.h"
#include "render/Legend.h"
#include "picture/Headless.h"

namespace {

// The pixel cap is 67,108,864. A 16384 x 16384 picture passes the side limit but fails this one,
// while 8192 x 8192 sits exactly at the cap and is accepted.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// The member pointer lets one loop set any int32_t flag of the document by name.
struct CViewFlag {
  const char* name;
  int32_t CTesselData::*member;
};

// Flags that are one document member each; "map", "axes", "compass" and the colour-path
// modes have rules of their own below.
const CViewFlag kFlags[] = {
    {"raw-readings", &CTesselData::showRawReadings},
    {"walk-path", &CTesselData::showWalkPath},
    {"fix-quality", &CTesselData::showFixQuality},
    {"markers", &CTesselData::showBsMarkers},
    {"station-coverage", &CTesselData::showChannelCoverage},
    {"cell-radius", &CTesselData::showCellRadius},
    {"overlay", &CTesselData::showCoverageOverlay},
    {"multiple-contours", &CTesselData::showMultipleContours},
    {"legend", &CTesselData::showLegend},
    {"x-grid", &CTesselData::showXGrid},
    {"y-grid", &CTesselData::showYGrid},
    {"lat-lon-axes", &CTesselData::latLonAxes},
};

const CViewFlag kPathModes[] = {
    {"colour-path", &CTesselData::pathModeColour},
    {"averaged-path", &CTesselData::pathModeAveraged},
    {"points-path", &CTesselData::pathModePoints},
    {"reliability-path", &CTesselData::pathModeReliability},
    {"margin-path", &CTesselData::pathModeMargin},
};

bool ParsePositive(const std::string& text, int& value) {
  // from_chars accepts a leading minus but no plus sign or whitespace. Requiring ptr to reach the
  // end refuses "12px", and value > 0 refuses zero and negatives.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && !text.empty() && value > 0;
}

std::string Lower(std::string text) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const std::vector<std::string>& ViewFlagNames() {
  // The list is built once, on the first call. Its order is kFlags, then the three special names,
  // then the path modes.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& f : kFlags) n.push_back(f.name);
    n.push_back("map");
    n.push_back("axes");
    n.push_back("compass");
    for (const auto& f : kPathModes) n.push_back(f.name);
    return n;
  }();
  return names;
}

bool ParseImageSize(const std::string& text, int& width, int& height) {
  // Lowering the text only matters for the search, so "800X600" is accepted. The length is
  // unchanged, so the index still fits the original text. The split is at the first x, so in
  // "10x20x30" the part "20x30" fails ParsePositive.
  const size_t x = Lower(text).find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!ParsePositive(text.substr(0, x), w) || !ParsePositive(text.substr(x + 1), h)) return false;
  // The product is taken in long long so that two sides of up to 16384 cannot overflow int.
  if (w > kMaxSide || h > kMaxSide || (long long)w * h > kMaxPixels) return false;
  width = w;
  height = h;
  return true;
}

bool ParseViewFlags(const std::string& text, std::vector<std::pair<std::string, bool>>& views, std::string& bad) {
  std::istringstream in(text);
  std::string part;
  // An empty part, as in "a,,b", matches no name and is refused with an empty `bad`. An empty text
  // yields no parts and succeeds with nothing added.
  while (std::getline(in, part, ',')) {
    // "no-legend" gives the name "legend" turned off. `bad` keeps the part with its prefix.
    const bool on = part.rfind("no-", 0) != 0;
    const std::string name = on ? part : part.substr(3);
    const auto& names = ViewFlagNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      bad = part;
      return false;
    }
    views.emplace_back(name, on);
  }
  return true;
}

bool IsImageFileName(const std::string& path) {
  const std::string lower = Lower(path);
  return EndsWith(lower, ".png") || EndsWith(lower, ".bmp");
}

bool WriteGraphImage(CTesselDoc& doc, const CGraphImageOptions& options, std::string& error, std::string* note) {
  EnsureHeadlessGui();
  CGraphViewState view;
  // Pairs are applied in order, so "legend,no-legend" ends with the legend off.
  for (const auto& [name, on] : options.views) {
    const int32_t value = on ? 1 : 0;
    if (name == "map") doc.graph.showMap = value;
    // "axes" sets both grid flags, just as "x-grid" and "y-grid" set one each, so whichever comes
    // last wins.
    if (name == "axes") doc.showXGrid = doc.showYGrid = value;
    if (name == "compass") view.showDirections = value;
    for (const auto& f : kFlags)
      if (name == f.name) doc.*f.member = value;
    for (const auto& f : kPathModes) {
      if (name != f.name) continue;
      // The panel keeps at most one colour-path mode on.
      if (on) doc.ClearPathModes();
      doc.*f.member = value;
    }
  }
  // The graph window is the picture.
  doc.graph.clientWidth = options.width;
  doc.graph.clientHeight = options.height;
  // The world window is fitted to the picture's width and height only for planar positions with
  // the map shown.
  if (doc.planarPositions && doc.graph.showMap) FitWorldWindowToAspect(doc, options.width, options.height);
  if (view.showDirections) view.compassBitmap = BuildCompass(doc);

  const QImage image = PaintGraphImage(doc, view, options.width, options.height);
  if (note) {
    // The legend counts only when it is shown. For example, with the legend off, the picture needs
    // 3 * kLogoWidth by kLogoHeight to avoid the note.
    const QSize legend = doc.showLegend ? GetLegendSize(UpdateLegend(doc)) : QSize(0, 0);
    const int width = std::max(legend.width(), 3 * kLogoWidth);
    const int height = legend.height() + kLogoHeight;
    note->clear();
    if (options.width < width || options.height < height)
      *note = "The picture is " + std::to_string(options.width) + " x " + std::to_string(options.height) +
              ": the legend and the logo are painted at their own size and cover part of the graph; they fit from " +
              std::to_string(width) + " x " + std::to_string(height) + ".";
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Any name not ending in .bmp is encoded as PNG.
  const bool bmp = EndsWith(Lower(options.path), ".bmp");
  if (!image.save(&buffer, bmp ? "BMP" : "PNG")) {
    error = "the picture could not be encoded";
    return false;
  }
  // WriteWholeFile fills `error` when the write fails.
  return WriteWholeFile(options.path, bytes.constData(), size_t(bytes.size()), &error);
}
