/*
 * Turns mouse positions into world coordinates, station hits and hover texts, and moves the
 * visible window for click zoom, wheel zoom and the scroll bars. The window is kept as fractions
 * of the world window, and the scroll positions run from 0 to 1000. ScrollPositionsAfterZoom
 * derives the bars from a zoomed window, while the scroll routines derive the window from the
 * bars, so a zoom is followed by that call to keep the two in step. The readout, ruler and
 * information texts only read the document's grids, path points and stations.
 */
#include "render/GraphInteraction.h"

#include <algorithm>
#include <cmath>

#include "document/TesselDoc.h"
#include "mapping/Coordinates.h"
#include "analysis/Reliability.h"
#include "mapping/GroundDistance.h"

// Rounds up only when the fraction exceeds 0.4: 2.41 snaps to 3, 2.4 to 2, and -1.5 (floor -2,
// fraction 0.5) to -1.
int PixelSnap(double v) {
  const double f = std::floor(v);
  return TruncToPixel(v - f > 0.4 ? f + 1 : f);
}

CDataGeo ClientToWorld(const CGraphFrame& frame, int mx, int my) {
  // Pixel width - 1 is the far edge of the span: with width 101 and spanX 500, mx 50 gives originX
  // + 250. Row 0 is the top, so y counts up from the bottom row, and a target one pixel wide or
  // high maps to the origin on that axis.
  const double x = frame.width > 1 ? mx * frame.spanX / (frame.width - 1) : 0.0;
  const double y = frame.height > 1 ? (frame.height - my - 1) * frame.spanY / (frame.height - 1) : 0.0;
  return CDataGeo(y + frame.originY, x + frame.originX);
}

int HitTestStation(const CTesselData& doc, const CGraphFrame& frame, int mx, int my) {
  if (!frame.Valid()) return -1;
  int best = -1;
  int bestDistance = 0;
  // Only selected stations count, and only within 3 pixels on each axis; the smallest dx + dy
  // wins, and an equal distance keeps the earlier station.
  for (size_t i = 0; i < doc.baseStations.size(); ++i) {
    const CAPInfo& bs = doc.baseStations[i];
    if (!bs.isSelected) continue;
    const int px = PixelSnap((bs.position.x - frame.originX) * (frame.width - 1) / frame.spanX);
    const int py = PixelSnap((frame.height - 1) - (bs.position.y - frame.originY) * (frame.height - 1) / frame.spanY);
    const int dx = std::abs(px - mx);
    const int dy = std::abs(py - my);
    if (dx >= 4 || dy >= 4) continue;
    if (best < 0 || dx + dy < bestDistance) {
      best = int(i);
      bestDistance = dx + dy;
    }
  }
  return best;
}

namespace {

// One axis of a zoom: the new half size around the centre, kept inside [low, high].
void ZoomAxis(double& a0, double& a1, double centre, double half, double low, double high, bool keepInside) {
  // Zooming in keeps the new window inside the old one: from 0..1 with centre 0.9 and half 0.4,
  // the right edge 1.3 would pass 1, so a0 becomes 0.2 and a1 stays 1. low and high are not used
  // here.
  if (keepInside) {
    if (centre + half > a1) {
      a0 = a1 - 2 * half;
    } else if (centre - half < a0) {
      a1 = a0 + 2 * half;
    } else {
      a0 = centre - half;
      a1 = centre + half;
    }
    return;
  }
  // A window wider than the whole range would leave it on the other side: it is the range.
  if (2 * half >= high - low) {
    a0 = low;
    a1 = high;
  } else if (centre + half > high) {
    a0 = high - 2 * half;
    a1 = high;
  } else if (centre - half < low) {
    a0 = low;
    a1 = low + 2 * half;
  } else {
    a0 = centre - half;
    a1 = centre + half;
  }
}

// Steps of 0.8 and 1.25 come back to the whole extent only up to rounding: an extent that
// close to 1 is 1, or the view would keep its scroll bars at full size.
void SnapWholeExtent(double& a0, double& a1) {
  if (std::fabs((a1 - a0) - 1) < 1e-9) a1 = a0 + 1;
}

constexpr double kZoomOutLow = -2.4802;
constexpr double kZoomOutHigh = 3.4802;

}  // namespace

void ZoomInAt(CVisibleWindow& w, int width, int height, int mx, int my) {
  const double xExt = w.x1 - w.x0;
  const double yExt = w.y1 - w.y0;
  // A window already narrower than 0.1 on either axis, or a target of no pixels, resets to the
  // whole world instead of zooming further.
  if (xExt < 0.1 || yExt < 0.1 || width <= 0 || height <= 0) {
    w = CVisibleWindow();
    return;
  }
  // The centre is the mouse's position in window fractions, y counted from the bottom: in a 0..1
  // window 200 pixels wide, mx 150 gives 0.75, and a half of 0.4 puts the window at 0.2..1.
  const double cx = mx * xExt / width + w.x0;
  const double cy = (height - my) * yExt / height + w.y0;
  ZoomAxis(w.x0, w.x1, cx, xExt * 0.8 / 2, 0, 0, true);
  ZoomAxis(w.y0, w.y1, cy, yExt * 0.8 / 2, 0, 0, true);
}

void ZoomOutAt(CVisibleWindow& w, int width, int height, int mx, int my) {
  const double xExt = w.x1 - w.x0;
  const double yExt = w.y1 - w.y0;
  // An extent of 5.8 or more on either axis resets the view to the whole world instead of growing.
  if (xExt >= 5.8 || yExt >= 5.8 || width <= 0 || height <= 0) {
    w = CVisibleWindow();
    return;
  }
  const double cx = mx * xExt / width + w.x0;
  const double cy = (height - my) * yExt / height + w.y0;
  // Each click out widens by 1.25 within the fixed bounds: a 0.2..1.0 window with centre 0.6
  // becomes 0.1..1.1, whose extent is then snapped to exactly 1.
  ZoomAxis(w.x0, w.x1, cx, xExt * 1.25 / 2, kZoomOutLow, kZoomOutHigh, false);
  ZoomAxis(w.y0, w.y1, cy, yExt * 1.25 / 2, kZoomOutLow, kZoomOutHigh, false);
  SnapWholeExtent(w.x0, w.x1);
  SnapWholeExtent(w.y0, w.y1);
}

namespace {

constexpr double kWheelSmallestExtent = 0.01;

// One axis of a wheel zoom: the point at fraction f of the visible axis stays at f.
void WheelZoomAxis(double& a0, double& a1, double f, double factor) {
  const double extent = a1 - a0;
  // A non-positive or NaN extent leaves the axis unchanged.
  if (!(extent > 0)) return;
  // A view zoomed out past the window by clicks is not zoomed out further by the wheel.
  const double largest = std::max(extent, 1.0);
  // The extent shrinks to no less than 0.01, or the current extent if that is already smaller. It
  // grows to no more than 1, or the current extent when clicks have zoomed out past the window.
  const double wanted = std::clamp(extent * factor, std::min(kWheelSmallestExtent, extent), largest);
  const double anchor = a0 + f * extent;
  // The anchor keeps its fraction: 0..1 with f 0.25 and factor 0.8 gives wanted 0.8, anchor 0.25
  // and a new window of 0.05..0.85.
  a0 = anchor - f * wanted;
  a1 = a0 + wanted;
  // A window no wider than the world window is pushed back inside 0..1 without changing its size.
  if (wanted <= 1) {
    if (a0 < 0) {
      a0 = 0;
      a1 = wanted;
    }
    if (a1 > 1) {
      a1 = 1;
      a0 = 1 - wanted;
    }
  }
  SnapWholeExtent(a0, a1);
}

}  // namespace

void WheelZoomAt(CVisibleWindow& w, int width, int height, int mx, int my, int angleDelta) {
  if (angleDelta == 0 || width <= 0 || height <= 0) return;
  // One wheel notch of 120 multiplies the extent by 0.8; a delta of -120 gives 1.25 and zooms out.
  const double factor = std::pow(0.8, angleDelta / 120.0);
  // The fractions of the pixel mapping: x = mx * visW / (W - 1), y = (H - my - 1) * visH / (H - 1).
  const double fx = width > 1 ? std::clamp(mx / double(width - 1), 0.0, 1.0) : 0.5;
  const double fy = height > 1 ? std::clamp((height - my - 1) / double(height - 1), 0.0, 1.0) : 0.5;
  WheelZoomAxis(w.x0, w.x1, fx, factor);
  WheelZoomAxis(w.y0, w.y1, fy, factor);
}

void ScrollPositionsAfterZoom(CGraphViewState& view) {
  const CVisibleWindow& w = view.visibleWindow;
  const double xExt = w.x1 - w.x0;
  const double yExt = w.y1 - w.y0;
  // Left of or below the world window the positions would be negative: the bars stop at 0.
  if (xExt < 1) view.hScrollPos = std::clamp(TruncToPixel(w.x0 * 1000 / (1 - xExt)), 0, 1000);
  if (yExt < 1) view.vScrollPos = std::clamp(TruncToPixel(1000 - w.y0 * 1000 / (1 - yExt)), 0, 1000);
}

int ScrollLineStep(int clientSize, double extent, int textHeight) {
  // overflow is the pixels of the whole world beyond the client area: a client of 500 at extent
  // 0.5 overflows by 500, so a text height of 16 steps 32 of the 1000 units. With nothing to
  // scroll, the step is 1.
  const double overflow = extent > 0 ? clientSize / extent - clientSize : 0;
  if (!(overflow > 0)) return 1;
  return std::max(1, PixelSnap(textHeight * 1000.0 / overflow));
}

int ScrollPageStep(int clientSize, double extent) {
  const double overflow = extent > 0 ? clientSize / extent - clientSize : 0;
  if (!(overflow > 0)) return 1;
  // A page is one client's worth of pixels in the same units: 1000 in that example, the whole bar.
  return std::max(1, PixelSnap(clientSize * 1000.0 / overflow));
}

namespace {

// Steps past either end are clamped to 0..1000; Track takes the dragged position as given.
int MoveBar(int pos, ScrollAction action, int position, int line, int page) {
  switch (action) {
    case ScrollAction::LineUp: pos -= line; break;
    case ScrollAction::LineDown: pos += line; break;
    case ScrollAction::PageUp: pos -= page; break;
    case ScrollAction::PageDown: pos += page; break;
    case ScrollAction::Track: pos = position; break;
    case ScrollAction::Top: pos = 0; break;
    case ScrollAction::Bottom: pos = 1000; break;
  }
  return std::clamp(pos, 0, 1000);
}

}  // namespace

void ScrollVertical(CGraphViewState& view, ScrollAction action, int position, int clientHeight, int textHeight) {
  CVisibleWindow& w = view.visibleWindow;
  const double yExt = w.y1 - w.y0;
  view.vScrollPos = MoveBar(view.vScrollPos, action, position, ScrollLineStep(clientHeight, yExt, textHeight),
                            ScrollPageStep(clientHeight, yExt));
  // Position 0 puts the window at the top (y0 = 1 - yExt) and 1000 at the bottom (y0 = 0). At an
  // extent of 1 or more, the bar moves but the window does not.
  if (yExt < 1) {
    w.y0 = (1000 - view.vScrollPos) * (1 - yExt) / 1000;
    w.y1 = w.y0 + yExt;
  }
}

void ScrollHorizontal(CGraphViewState& view, ScrollAction action, int position, int clientWidth, int textHeight) {
  CVisibleWindow& w = view.visibleWindow;
  const double xExt = w.x1 - w.x0;
  view.hScrollPos = MoveBar(view.hScrollPos, action, position, ScrollLineStep(clientWidth, xExt, textHeight),
                            ScrollPageStep(clientWidth, xExt));
  if (xExt < 1) {
    // Position 0 is the left end of the world window, and 1000 puts the window's right edge at 1.
    w.x0 = view.hScrollPos * (1 - xExt) / 1000;
    w.x1 = w.x0 + xExt;
  }
}

namespace {

// The coverage value under the mouse, or false when the grid has no entry there.
bool CoverageValue(const CTesselDoc& doc, const CGraphFrame& frame, int mx, int my, int& value) {
  // Index i runs along x over gridRows and j along y over gridCols, stored as i * gridCols + j:
  // with the data rectangle from pixel 0 to 100 and 11 rows, mx 50 gives i = 5.
  const int left = frame.ToPixelX(doc.dataOrigin.x);
  const int right = frame.ToPixelX(doc.dataOrigin.x + doc.dataExtent.x);
  const int bottom = frame.ToPixelY(doc.dataOrigin.y);
  const int top = frame.ToPixelY(doc.dataOrigin.y + doc.dataExtent.y);
  if (mx < left || mx > right || my < top || my > bottom) return false;
  // A grid of no cells or a rectangle of no pixels has no entry to read.
  if (doc.gridRows <= 0 || doc.gridCols <= 0 || right == left || bottom == top) return false;
  const int i = PixelSnap(double(mx - left) * (doc.gridRows - 1) / (right - left));
  const int j = PixelSnap(double(bottom - my) * (doc.gridCols - 1) / (bottom - top));
  if (i < 0 || j < 0 || i >= doc.gridRows || j >= doc.gridCols) return false;
  const size_t at = size_t(i) * size_t(doc.gridCols) + size_t(j);
  switch (doc.coverageKind) {
    case kCoveragePower: {
      // Power reads the levelled grid for GPS data, for latitude-longitude axes or when there are
      // no combined values, and reads the combined values otherwise.
      const bool gpsGrid = doc.latLonAxes || doc.dataKind == kDataGps;
      const std::vector<double>& grid = gpsGrid || doc.combinedValues.empty() ? doc.gridLevels : doc.combinedValues;
      if (at >= grid.size()) return false;
      value = TruncToPixel(grid[at]);
      return true;
    }
    case kCoverageSnr:
      if (at >= doc.gridSnr.size()) return false;
      value = TruncToPixel(doc.gridSnr[at]);
      return true;
    case kCoverageOverlap:
      if (at >= doc.gridOverlap.size()) return false;
      value = doc.gridOverlap[at];
      return true;
    default: return false;
  }
}

}  // namespace

QString PositionReadout(const CTesselDoc& doc, const CGraphFrame& frame, int mx, int my, bool inside) {
  if (!inside) return {};
  // Without results or raw readings shown, the text is only the client pixel position.
  if (!doc.resultsValid && !doc.showRawReadings) return QString::asprintf("(X = %d, Y =  %d)", mx, my);
  CDataGeo p = ClientToWorld(frame, mx, my);
  double x = p.x;
  double y = p.y;
  // Geographic positions without latitude-longitude axes are shown as ground distances from the
  // frame's origin, with x measured along the origin's latitude and y along its longitude. Planar
  // positions on latitude-longitude axes are converted to longitude and latitude, with conversion
  // messages suppressed.
  if (!doc.planarPositions && !doc.latLonAxes) {
    x = GroundDistance(frame.originY, p.x, frame.originY, frame.originX);
    y = GroundDistance(p.y, frame.originX, frame.originY, frame.originX);
  } else if (doc.planarPositions && doc.latLonAxes) {
    CSilentFeedback quiet;
    LocalToGeo(doc, p.x, p.y, x, y, quiet);
  }
  const bool degrees = doc.latLonAxes != 0;
  // Distances are divided into the project's unit; degrees are shown as they are.
  if (!degrees && doc.metresPerUnit > 0) {
    x /= doc.metresPerUnit;
    y /= doc.metresPerUnit;
  }
  const QString where = degrees ? QString::asprintf("Lon = %3.5f, Lat = %3.5f", x, y)
                                : QString::asprintf("X = %5.3f, Y = %5.3f", x, y);
  // The coverage value is added only once coverage is ready; a point with no grid entry is
  // reported as having no coverage.
  if (!doc.coverageReady) return "(" + where + ")";
  int value = 0;
  if (!CoverageValue(doc, frame, mx, my, value)) return "No coverage! (" + where + ")";
  switch (doc.coverageKind) {
    case kCoverageSnr: return "(" + where + QString::asprintf(", SNR = %d dB)", value);
    case kCoverageOverlap: return "(" + where + QString::asprintf(", %d APs)", value);
    default: return "(" + where + QString::asprintf(", Power = %d dBm)", value);
  }
}

CRulerReading MeasureRuler(const CTesselData& doc, const CDataGeo& first, const CDataGeo& second) {
  CRulerReading r;
  r.planar = doc.planarPositions != 0;
  const double unit = doc.metresPerUnit > 0 ? doc.metresPerUnit : 1.0;
  // Planar rulers show coordinates in project units and the straight-line distance; geographic
  // ones show degrees and the ground distance.
  if (r.planar) {
    r.firstY = QString::asprintf("%5.3f", first.y / unit);
    r.firstX = QString::asprintf("%5.3f", first.x / unit);
    r.secondY = QString::asprintf("%5.3f", second.y / unit);
    r.secondX = QString::asprintf("%5.3f", second.x / unit);
    r.xLabel = "   X";
    r.yLabel = "   Y";
  } else {
    r.firstY = QString::asprintf("%4.6f", first.y);
    r.firstX = QString::asprintf("%4.6f", first.x);
    r.secondY = QString::asprintf("%4.6f", second.y);
    r.secondX = QString::asprintf("%4.6f", second.x);
    r.xLabel = "Lon";
    r.yLabel = "Lat";
  }
  double distance = r.planar ? std::hypot(first.y - second.y, first.x - second.x)
                             : GroundDistance(first.y, first.x, second.y, second.x);
  distance /= unit;
  // Below 0.5 metres per unit the distance is in feet, switching to miles above 5280, so 6000 feet
  // reads 1.136 miles. Otherwise it is in metres, switching to kilometres above 1000.
  if (doc.metresPerUnit < 0.5) {
    r.caption = "Distance (Feet)";
    if (distance > 5280) {
      r.caption = "Distance (Miles)";
      distance /= 5280;
    }
  } else {
    r.caption = "Distance (Meter)";
    if (distance > 1000) {
      r.caption = "Distance (KMs)";
      distance /= 1000;
    }
  }
  r.distance = QString::asprintf("%4.3f", distance);
  return r;
}

double RulerDistance(bool planar, float y1, float x1, float y2, float x2) {
  // Planar points give the straight-line distance; otherwise the result is the haversine distance
  // on a sphere of radius 6378137 m, with latitudes passed as y and longitudes as x.
  if (planar) return std::sqrt(double(y2 - y1) * (y2 - y1) + double(x2 - x1) * (x2 - x1));
  const double toRadians = 3.14159265 / 180;
  const double la1 = y1 * toRadians;
  const double la2 = y2 * toRadians;
  const double sy = std::sin((la2 - la1) / 2);
  const double sx = std::sin((x2 * toRadians - x1 * toRadians) / 2);
  const double a = sy * sy + std::cos(la1) * std::cos(la2) * sx * sx;
  return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * 6378137.0;
}

namespace {

// point stays null when nothing is found; kind records which list the point came from.
struct CFound {
  const CData* point = nullptr;
  size_t index = 0;
  int kind = 0;
};

CFound FindNear(const std::vector<CData>& list, double x, double y, double tx, double ty, int kind) {
  // The first point within the tolerance on both axes is returned, not the nearest, so list order
  // decides between close neighbours.
  for (size_t k = 0; k < list.size(); ++k)
    if (std::fabs(y - list[k].y) < ty && std::fabs(x - list[k].x) < tx) return {&list[k], k, kind};
  return {};
}

}  // namespace

QString InformationText(const CTesselDoc& doc, const CGraphFrame& frame, int mx, int my) {
  if (!frame.Valid()) return {};
  const CDataGeo p = ClientToWorld(frame, mx, my);
  const double x = p.x;
  const double y = p.y;
  // The tolerance is lineWidth + 1 pixels in world units: a line width of 2 with spanX 300 and
  // width 600 gives 1.5.
  const double tx = (doc.lineWidth + 1) * frame.spanX / frame.width;
  const double ty = (doc.lineWidth + 1) * frame.spanY / frame.height;
  const bool feet = !(doc.metresPerUnit > 0.5);
  const double unit = doc.metresPerUnit > 0 ? doc.metresPerUnit : 1.0;

  // The walk path's point under the mouse.
  CFound path;
  if (doc.showWalkPath || doc.AnyPathMode()) {
    // Mixed data looks in the GPS path first, and in the CSD segment points only when that finds
    // nothing.
    if (doc.dataKind == kDataMixed) {
      path = FindNear(doc.gpsPathPoints, x, y, tx, ty, kDataGps);
      if (!path.point) path = FindNear(doc.csdSegmentPoints, x, y, tx, ty, kDataCsd);
    } else {
      path = FindNear(doc.readingsAll, x, y, tx, ty, doc.dataKind);
    }
  }
  // The channel point under the mouse.
  int channelStation = -1;
  const CData* channel = nullptr;
  // Only path modes look for a channel point; the first selected station with a point in reach
  // supplies it, from its raw readings in colour mode.
  if (doc.AnyPathMode()) {
    for (size_t s = 0; s < doc.baseStations.size() && !channel; ++s) {
      const CAPInfo& bs = doc.baseStations[s];
      if (!bs.isSelected) continue;
      const auto& list = doc.pathModeColour ? bs.rawReadings : bs.points;
      for (const CData& d : list) {
        if (std::fabs(y - d.y) < ty && std::fabs(x - d.x) < tx) {
          channel = &d;
          channelStation = int(s);
          break;
        }
      }
    }
  }

  QString text;
  auto altitudeLine = [&](bool withAltitudeAlways) {
    if (path.kind != kDataGps) return;
    if (path.index >= doc.pathPointHeights.size() || path.index >= doc.pathPointSpeeds.size()) return;
    const double stored = doc.pathPointHeights[path.index];
    // Heights and speeds are stored in hundredths: a height is divided by 100 and by the unit, and
    // a stored speed of 100 is 1 m/s, shown as 3.6 KPH or about 2.24 MPH.
    const double altitude = stored / unit / 100;
    const double speed = feet ? doc.pathPointSpeeds[path.index] / 100.0 * 3600 / 1609.344
                              : doc.pathPointSpeeds[path.index] / 100.0 * 3.6;
    // A stored height below -99999 drops the altitude unless the caller asks for it always.
    if (!withAltitudeAlways && stored < -99999)
      text += QString::asprintf(feet ? "Velocity = %5.1f MPH\n" : "Velocity = %5.1f KPH\n", speed);
    else
      text += QString::asprintf(feet ? "Altitude = %5.0f Ft, Velocity = %5.1f MPH\n"
                                     : "Altitude = %5.0f m, Velocity = %5.1f KPH\n",
                                altitude, speed);
  };
  auto channelLine = [&](bool recompute) {
    if (!channel || doc.pathModeColour) return;
    const int n = channel->count;
    // Worked out for the text only: hovering changes nothing of the project.
    double reliability = channel->reliability;
    if (doc.pathModeReliability) {
      if (recompute) reliability = 1 - ErfComplement(std::sqrt(double(n)) * doc.reliabilityVariationDb / 5.57 / 1.414);
      text += QString::asprintf("N = %d, Reliability = %2.0f%%, Variance = %2.1f dB\n", n, reliability * 100,
                                doc.reliabilityVariationDb);
    } else if (doc.pathModeMargin) {
      // The n > 0 check keeps a zero point count out of the division by sqrt(n).
      if (recompute && n > 0) reliability = 1.414 * InverseErf(doc.marginReliability) * 5.57 / std::sqrt(double(n));
      text += QString::asprintf("N = %d, Variance = %2.1f, Reliability = %2.0f%%\n", n, reliability,
                                doc.marginReliability * 100);
    } else if ((doc.pathModeAveraged || doc.pathModePoints) && doc.dataKind > 0) {
      text += QString::asprintf("N = %d\n", n);
    }
  };

  if (doc.planarPositions) {
    text += QString::asprintf(feet ? "X(Ft) = %3.3f, Y(Ft) = %3.3f \n" : "X(m) = %3.3f, Y(m) = %3.3f \n", x / unit,
                              y / unit);
    if (path.kind == kDataGps) {
      double lon = 0, lat = 0;
      CSilentFeedback quiet;
      LocalToGeo(doc, x, y, lon, lat, quiet);
      text += QString::asprintf("Lon = %3.5f, Lat = %3.5f \n", lon, lat);
      altitudeLine(false);
    } else if (path.kind == kDataCsd && path.index / 2 < doc.csdLocations.size()) {
      // Even points start a walked segment, odd points end it.
      const LOCATIONBLOCK& b = doc.csdLocations[path.index / 2].block;
      const bool end = path.index % 2 == 1;
      auto two = [](int v) { return QString::asprintf(v < 10 ? "0%d" : "%d", v); };
      // Times come from the block's start for even points and from its end for odd ones, each
      // padded to two digits; the year is stored as an offset from 1980.
      text += QString("%1:%2:%3, %4/%5/%6 \n")
                  .arg(two(end ? b.endHour : b.startHour), two(end ? b.endMinute : b.startMinute),
                       two(end ? b.endSecond : b.startSecond), two(b.month), two(b.day),
                       QString::number(b.year + 1980));
    }
    channelLine(true);
    text += "\n  RSSI     CH       FREQ(MHz)     NAME\n";
  } else {
    const double east = GroundDistance(frame.originY, x, frame.originY, frame.originX) / unit;
    const double north = GroundDistance(y, frame.originX, frame.originY, frame.originX) / unit;
    text += QString::asprintf(feet ? "X(Ft) = %3.3f, Y(Ft) = %3.3f \n" : "X(m) = %3.3f, Y(m) = %3.3f \n", east, north);
    text += QString::asprintf("Lon = %3.5f, Lat = %3.5f \n", x, y);
    // Here x and y are longitude and latitude, and the altitude is printed even for a stored
    // height below -99999.
    if (path.point) altitudeLine(true);
    channelLine(false);
    text += "\n  RSSI     CH        FREQ(MHz)     NAME\n";
  }

  // The stations that answer for the point.
  int n = 0;
  // A channel point names only its own station, with that point's RSSI.
  if (channel) {
    const CAPInfo& bs = doc.baseStations[size_t(channelStation)];
    n = 1;
    const size_t s = size_t(channelStation);
    // Without a channel entry, a station is numbered by its position, counting from 1.
    const int number = s < doc.channels.size() ? doc.channels[s].channelIndex : channelStation + 1;
    text += QString::asprintf("\n %2.0f dBm  %2d      %5.4f   %s\n", channel->rssiDbm, number, bs.frequencyMHz,
                              bs.name.c_str());
  } else {
    for (size_t s = 0; s < doc.baseStations.size(); ++s) {
      const CAPInfo& bs = doc.baseStations[s];
      if (!bs.isSelected) continue;
      const int number = s < doc.channels.size() ? doc.channels[s].channelIndex : int(s) + 1;
      // Stations with fewer than 21 points are matched point by point within 6 pixels, so one
      // station can count several times.
      if (bs.points.size() < 21) {
        for (const CData& d : bs.points) {
          if (std::abs(frame.ToPixelX(d.x) - mx) > 6 || std::abs(frame.ToPixelY(d.y) - my) > 6) continue;
          ++n;
          if (bs.isLocated)
            text += QString::asprintf("\n   (BS)     %2d   %5.4f   %s\n", number, bs.frequencyMHz, bs.name.c_str());
          else
            text += QString::asprintf("\n %3.0f dBm %2d   %5.4f MHz, %s\n", d.rssiDbm, number, bs.frequencyMHz,
                                      bs.name.c_str());
        }
        continue;
      }
      // A located station, or one with at least 81 points and a slope below -10, is matched by its
      // marker within 6 pixels.
      const bool marker = bs.isLocated || (bs.points.size() >= 81 && bs.pathLossSlopeDb < -10);
      if (marker && std::abs(frame.ToPixelX(bs.position.x) - mx) <= 6 &&
          std::abs(frame.ToPixelY(bs.position.y) - my) <= 6) {
        ++n;
        text += QString::asprintf("\n   (BS)     %2d   %5.4f  %s\n", number, bs.frequencyMHz, bs.name.c_str());
        continue;
      }
      // The station's own grid over its coverage box.
      const double bx0 = bs.coverageOrigin.x, by0 = bs.coverageOrigin.y;
      const double bw = bs.coverageExtent.x, bh = bs.coverageExtent.y;
      if (!(bw > 0) || !(bh > 0) || x < bx0 || x > bx0 + bw || y < by0 || y > by0 + bh) continue;
      const std::vector<double>& grid =
          doc.dataKind == kDataGps ? bs.workValues : (s < doc.channels.size() ? doc.channels[s].gridValues : bs.workValues);
      if (bs.gridRows <= 0 || bs.gridCols <= 0) continue;
      const int i = PixelSnap((x - bx0) * (bs.gridRows - 1) / bw);
      const int j = PixelSnap((y - by0) * (bs.gridCols - 1) / bh);
      // Negative indices are clamped before the unsigned multiplication; the next line still
      // rejects them.
      const size_t at = size_t(std::max(i, 0)) * size_t(bs.gridCols) + size_t(std::max(j, 0));
      if (i < 0 || j < 0 || i >= bs.gridRows || j >= bs.gridCols || at >= grid.size()) continue;
      const int value = TruncToPixel(grid[at]);
      // Values below -119 count as no coverage.
      if (value < -119) continue;
      ++n;
      text += QString::asprintf("\n %d dBm %2d   %5.4f   %s\n", value, number, bs.frequencyMHz, bs.name.c_str());
    }
  }
  // n counts every matched point, marker or grid value, which drives the wording of the closing
  // line.
  if (n == 0)
    text += "\n No selected channel covers this point\n";
  else if (n == 1)
    text += "\n 1 selected channel covers this point \n";
  else
    text += QString::asprintf("\n %d selected channels cover this point \n", n);
  return text;
}
