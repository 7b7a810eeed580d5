// The report's pictures: the survey and channel sections with their maps and legends,
// and the swatches and logo they are drawn from.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "analysis/CombinedCoverage.h"
#include "analysis/StationGrids.h"
#include "export/ReportWriter.h"
#include "model/ScopeGuards.h"
#include "picture/Colour.h"
#include "render/GraphFrame.h"
#include "render/ReportRenderers.h"

// The file-name row and the path-line swatches under a path picture.
void CReportWriter::PathLegend() {
  // Two rows: the names of the used data files, then one line swatch per path colour. The swatches
  // are pictures 3 onward, following the survey path's picture 2.
  Put("\n <table border=\"1\">");
  Put("\n <tr>");
  for (const CDataFile& f : doc_.dataFiles)
    if (f.isUsed) Put(PrintfText("\n <td class=\"legendText\" align =\"Center\">%s</td>", PlainText(f.fileName).c_str()));
  Put("\n </tr>");
  Put("\n <tr>");
  // The swatches share about 800 pixels, at most 60 each: 6 colours give 800 / 8 = 100, capped at
  // 60, and 18 colours give 800 / 20 = 40.
  const int cell = std::min(60, 800 / int(doc_.pathColours.size() + 2));
  for (size_t j = 0; j < doc_.pathColours.size(); ++j) {
    const std::string ref = Picture(int(j) + 3, PathLineSwatch(doc_.pathColours[j]));
    Put("\n <td class=\"legendLine\">");
    Put(PrintfText("\n <img height=\"18\" src=\"%s\" width=\"%d\"/>", ref.c_str(), cell));
    Put("\n </td>");
  }
  Put("\n </tr>");
  Put("\n </table>");
  Put("\n <p/>");
  Put("\n <p/>");
}

void CReportWriter::SurveyPath() {
  Text("Draw Measurement Path and Selected BSs...");
  Put("\n <h3>Walk/Drive Path and Base Station Location</h3>");
  const std::string ref =
      Picture(2, RenderSurveyPicture(doc_, kCoveragePower, doc_.mapLoaded != 0, false, false, true));
  PictureTable("0", ref, kSurveyPictureHeight, kSurveyPictureWidth);
  PathLegend();
}

void CReportWriter::RebuildStationBitmaps() {
  // The third group collection is filled by no operation, so per-group colours rebuild nothing.
  if (doc_.treeColourMode == 1) return;
  for (CAPInfo& bs : doc_.baseStations) {
    // Only selected stations with at least 21 points get a coverage bitmap. Colour mode 0 shades
    // each in its own colour; any other mode reaching here uses the shared dot colour.
    if (!bs.isSelected || bs.points.size() < 21) continue;
    const COLORREF colour = doc_.treeColourMode == 0 ? bs.colour : doc_.dotColour;
    // A station without its grid values (ShadeGrid gives nothing) is left without a picture.
    CRaster raster = ShadeGrid(bs.workValues, bs.gridRows, bs.gridCols, colour, doc_.plotMinDbm, doc_.plotMaxDbm);
    // The previous bitmap is replaced either way, so an old one never stays.
    bs.coverageBitmap = raster.Empty() ? nullptr : std::make_unique<CRaster>(std::move(raster));
  }
}

void CReportWriter::SurveyCoverage() {
  Text("Draw Coverage of Selected BSs...");
  // Numbering continues after the path legend's pictures, which end at the colour count plus 2.
  n_ = int(doc_.pathColours.size()) + 3;
  RebuildStationBitmaps();
  QImage picture;
  {
    // The picture shows each station's own coverage; the project's flag comes back
    // however the painting ends.
    CRestoreOnExit<int32_t> notReady(doc_.coverageReady, 0);
    picture = RenderSurveyPicture(doc_, kCoveragePower, doc_.mapLoaded != 0, true, false, false);
  }
  const std::string ref = Picture(n_, picture);
  Put("\n <h3>Coverage of Channels </h3>");
  PictureTable("0", ref, kSurveyPictureHeight, kSurveyPictureWidth);
  Put("\n <table border=\"1\">");
  // Legend rows follow the colour mode: one shared box for mode 2, a box with frequency and name
  // per station for mode 0, and only a heading for mode 1.
  if (doc_.treeColourMode == 2) {
    const std::string box = Picture(++n_, ColourBoxSwatch(doc_.dotColour));
    Put("<tr>");
    Put(PrintfText("\n <td class=\"legendColor\"> <img height=\"18\" src=\"%s\" width=\"40\"/> </td>", box.c_str()));
    Put("\n <td class=\"legendText\" align =\"Center\">    Combined Mode: For all selected APs</td>");
    Put("\n </tr>");
  } else if (doc_.treeColourMode == 0) {
    Put("<tr>");
    Put("\n <th class=\"legendColor\"> Color </th>");
    Put("\n <th class=\"legendMAC\" align =\"Center\">\tFreq.</th>");
    Put("\n <th class=\"legendSSID\" align =\"Center\">    Name</th>");
    Put("</tr>");
    SurveyStationRows(false);
  } else if (doc_.treeColourMode == 1) {
    Put("<tr>");
    Put("\n <th class=\"legendColor\"> Color </th>");
    Put("\n <th class=\"legendText\" align =\"Center\">    Groups of APs</th>");
    Put("</tr>");
  }
  // Stations with too few points for a bitmap of their own are listed in a separate section below.
  const bool anyFew = std::any_of(doc_.baseStations.begin(), doc_.baseStations.end(),
                                  [](const CAPInfo& bs) { return bs.isSelected && bs.points.size() < 21; });
  if (anyFew) {
    Put("<tr>");
    Put("\n <th class=\"legendColor\"> Color </th>");
    Put("\n <th class=\"legendMAC\" align =\"Center\"> Freq.(MHz) (N &lt; 20) </th>");
    Put("</tr>");
    SurveyStationRows(true);
  }
  Put("\n </table>");
  Put("\n <p/>");
  Put("\n <p/>");
}

// A legend row for each selected station with its own colour: those with too few points for a
// coverage of their own (few) or the others.
void CReportWriter::SurveyStationRows(bool few) {
  for (const CAPInfo& bs : doc_.baseStations) {
    // Each selected station falls into exactly one of the two calls, split at 21 points, and each
    // row takes the next picture number.
    if (!bs.isSelected || (bs.points.size() < 21) != few) continue;
    Put("\n<tr>");
    ColourBoxCell(++n_, bs.colour);
    Put(PrintfText("\n <td class=\"legendMAC\" align =\"Center\">    %5.3f</td>", bs.frequencyMHz));
    Put(PrintfText("\n <td class=\"legendSSID\" align =\"Center\">    %s</td>", PlainText(bs.name).c_str()));
    Put("\n </tr>");
  }
}

// Ten blended boxes as pictures n .. n + 9 in the colours of groups 0 .. 9 (white for a
// group the list does not have).
void CReportWriter::ColourGroupBoxes(const std::vector<CData_Pos>& groups) {
  for (int i = 0; i < 10; ++i) {
    const size_t g = size_t(i);
    // Groups are packed with red in the low byte: red 255, green 128 and blue 0 give 0x0080FF. The
    // boxes take numbers n_ to n_ + 9 without moving n_, so callers advance it.
    COLORREF colour = 0xFFFFFF;
    if (g < groups.size())
      colour = COLORREF(groups[g].red & 0xFF) | COLORREF(groups[g].green & 0xFF) << 8 |
               COLORREF(groups[g].blue & 0xFF) << 16;
    BlendedBoxCell(n_ + i, colour);
  }
}

void CReportWriter::SignalStrength() {
  // The survey picture takes the next number; the ten legend boxes follow it.
  ++n_;
  const std::string ref =
      Picture(n_, RenderSurveyPicture(doc_, kCoveragePower, doc_.mapLoaded != 0, false, true, false));
  Put("\n <h3>Coverage of Signal Strength/RSSI</h3>");
  PictureTable("0", ref, kSurveyPictureHeight, kSurveyPictureWidth,
               "\n <td> The strongest RSSI (dBm) is shown at a location. </td>");
  Put("\n <table border=\"1\">");
  Put("\n <tr>");
  const int m = int(doc_.powerRangeMinDbm);
  // Ten ranges with a whole-dBm step: a minimum of -100 and a maximum of -40 give a step of 6 and
  // labels -100/-94 through -46/-40. The division truncates, so a span not divisible by ten ends
  // short of the maximum.
  const int s = int((doc_.powerRangeMaxDbm - m) / 10);
  for (int i = 0; i < 10; ++i)
    Put(PrintfText("\n <td class=\"legendText\" align =\"Center\">%d/%d</td>", m + i * s, m + (i + 1) * s));
  Put("\n </tr>");
  Put("\n <tr>");
  ++n_;
  ColourGroupBoxes(doc_.powerPositions2);
  // Moves n_ past the ten boxes numbered from it.
  n_ += 10;
  Put("\n </tr>");
  Put("\n </table>");
  Put("\n <p/>");
  Put("\n <p/>");
}

void CReportWriter::Overlap() {
  // The overlap picture takes the current number, the first past the signal-strength boxes; n_
  // then moves on by two, and the boxes below are numbered from there.
  const std::string ref =
      Picture(n_, RenderSurveyPicture(doc_, kCoverageOverlap, doc_.mapLoaded != 0, false, true, false));
  n_ += 2;
  Put("\n <h3>Overlap of Selected BSs</h3>");
  constexpr const char* kOverlapNote =
      "\n <td> Number of the selected available channels is shown at a location, where the signal strength is "
      "larger than %3.0f dBm. </td>";
  PictureTable("0", ref, kSurveyPictureHeight, kSurveyPictureWidth, PrintfText(kOverlapNote, doc_.powerRangeMinDbm));
  Put("\n <table border=\"1\">");
  Put("\n <tr>");
  for (int i = 1; i <= 9; ++i) Put(PrintfText("\n <td class=\"legendLabel\" align =\"Center\">%d</td>", i));
  Put("\n <td class=\"legendLabel\"> &gt;= 10 </td>");
  Put("\n </tr>");
  Put("\n <tr>");
  // The box under "i + 1" is the colour of group i (one station first).
  ColourGroupBoxes(doc_.overlapPositions2);
  Put("\n </tr>");
  Put("\n </table>");
  Put("\n <p/>");
  Put("\n <p/>");
}

void CReportWriter::CwPath() {
  Text("Draw Measurement Path...");
  Position(30);
  Put("\n <h3>Survey Path </h3>");
  // The path picture is number 2, as on the survey side, so PathLegend's swatches from 3 follow
  // it.
  const std::string ref = Picture(2, RenderCwPicture(doc_, doc_.mapLoaded != 0, true, true, true));
  PictureTable("1", ref, kCwPictureHeight, kCwPictureWidth);
  PathLegend();
}

// Every picture takes the counter's number and advances it, so no picture overwrites another.
int CReportWriter::WriteChannelAnalysis(int n) {
  const std::string ref = Picture(n++, RenderCwPicture(doc_, doc_.mapLoaded != 0, false, false, true));
  PictureTable("1", ref, kCwPictureHeight, kCwPictureWidth);
  Put("\n <table border=\"1\">");
  if (doc_.coverageReady) {
    Put("\n <tr>");
    const double b = doc_.plotMinDbm;
    const double s = (doc_.plotMaxDbm - b) / 10;
    // Labels run from the strongest range down: plotMin -100 and plotMax -50 give a step of 5, so
    // the first label is "-55:-50" and the last "-100:-95". The boxes take colourScaleB in reverse
    // so each sits under its range.
    for (int i = 0; i < 10; ++i)
      Put(PrintfText("\n <td class=\"legendText\" align =\"Center\">%2.0f:%2.0f</td>", (9 - i) * s + b, (10 - i) * s + b));
    Put("\n </tr>");
    Put("\n <tr>");
    for (int i = 0; i < 10; ++i) BlendedBoxCell(n + i, doc_.colourScaleB[size_t(9 - i)]);
    n += 10;
    Put("\n </tr>");
    std::string list;
    // The selected frequencies, tab-separated, go into a nested table after the scale.
    for (const CAPInfo& bs : doc_.baseStations)
      if (bs.isSelected) list += PrintfText("\t %3.5f", bs.frequencyMHz);
    Put("\n <table border=\"1\">");
    Put("\n <tr>");
    Put(PrintfText("\n <td class=\"legendText\" align =\"Center\">Selected Channel(s):%s (MHz)</td>", list.c_str()));
    Put("\n </tr>");
    Put("\n  </table>");
  } else if (doc_.treeColourMode == 1) {
    Put("<tr>");
    Put("\n <th class=\"legendColor\"> Color </th>");
    Put("\n <th class=\"legendText\" align =\"Center\">    Groups of Channels</th>");
    Put("</tr>");
    Put("\n <tr>");
    ColourBoxCell(n++, doc_.groupColour);
    Put("\n <td class=\"legendText\" align =\"Center\">Selected Channels</td>");
    Put("\n </tr>");
  } else if (doc_.treeColourMode == 0) {
    Put("<tr>");
    Put("\n <th class=\"legendColor\"> Color </th>");
    Put("\n <th class=\"legendMAC\" align =\"Center\">    Channel Number</th>");
    Put("</tr>");
    for (const CAPInfo& bs : doc_.baseStations) {
      // In per-station colour mode, only selected stations with at least 10 points get a row.
      if (!bs.isSelected || bs.points.size() < 10) continue;
      Put("\n<tr>");
      ColourBoxCell(n++, bs.colour);
      Put(PrintfText("\n <td class=\"legendMAC\" align =\"Center\">    %3.5f</td>", bs.frequencyMHz));
      Put("\n </tr>");
    }
  }
  Put("\n </table>");
  // Returns the next free picture number, which the caller stores back into n_.
  return n;
}

void CReportWriter::CwCoverage() {
  Text("Draw Survey of Selected Channels...");
  Position(35);
  Put("\n <h3>Coverage of Selected Channels </h3>");
  n_ = int(doc_.pathColours.size()) + 3;
  // With a combined coverage ready, one analysis covers all selected channels together after
  // BuildCombinedLevels.
  if (doc_.coverageReady) {
    BuildCombinedLevels(doc_);
    Put("\n <tr>");
    Put("\n <h4> Analysis of CW Signal of Selected Channels. </h4>");
    Put("\n </tr>");
    n_ = WriteChannelAnalysis(n_);
    Put("\n <br>");
    Put("\n <br>");
    Position(80);
    Put("\n <p/>");
    Put("\n <p/>");
    return;
  }
  // One picture per selected channel: the selection changes for the pictures only.
  std::vector<uint8_t> selected;
  // Every station is deselected, so each pass below draws one channel only.
  for (CAPInfo& bs : doc_.baseStations) {
    selected.push_back(bs.isSelected);
    bs.isSelected = 0;
  }
  // The user's selection comes back however the writing ends.
  CScopeExit putBack([this, &selected] {
    for (size_t i = 0; i < doc_.baseStations.size() && i < selected.size(); ++i)
      doc_.baseStations[i].isSelected = selected[i];
  });
  // selected was filled from the same list, so its indices match. Each selected channel is
  // selected alone, written, and deselected again.
  for (size_t i = 0; i < doc_.baseStations.size(); ++i) {
    if (!selected[i]) continue;
    CAPInfo& bs = doc_.baseStations[i];
    bs.isSelected = 1;
    Put("\n <tr>");
    Put(PrintfText("\n <h4> Analysis of CW Signal with Carrier Frequency %3.5f (MHz). </h4>", bs.frequencyMHz));
    Put("\n </tr>");
    n_ = WriteChannelAnalysis(n_);
    Put("\n <br>");
    Put("\n <br>");
    Put("\n <p/>");
    Put("\n <p/>");
    bs.isSelected = 0;
  }
  Position(80);
}

QImage PathLineSwatch(COLORREF colour) {
  // A 40×20 white swatch with a one-pixel line across its middle and a small white-filled circle
  // at its centre, both in the path's colour.
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(QColorOf(colour), 1, Qt::SolidLine));
  painter.setBrush(Qt::white);
  painter.drawLine(0, 10, 40, 10);
  painter.drawEllipse(QRect(18, 8, 4, 4));
  return image;
}

QImage ColourBoxSwatch(COLORREF colour) {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(QColorOf(colour));
  return image;
}

// The box is white blended with the colour at alpha through BlendRect, so a low alpha gives a pale
// box.
QImage BlendedBoxSwatch(COLORREF colour, int alpha) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QImage fill(20, 20, QImage::Format_RGB32);
  fill.fill(QColorOf(colour));
  QPainter painter(&image);
  BlendRect(painter, fill, QRect(0, 0, 20, 20), alpha);
  return image;
}

QImage DrawReportLogo() {
  // A signal mast with three arcs on a blue disc.
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(24, 72, 140));
  p.drawEllipse(QRectF(4, 4, 92, 92));
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(50, 48), QPointF(38, 82));
  p.drawLine(QPointF(50, 48), QPointF(62, 82));
  p.drawLine(QPointF(42, 72), QPointF(58, 72));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(50, 44), 4, 4);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 200, 40), 4, Qt::SolidLine, Qt::RoundCap));
  // Arcs of radius 12, 21 and 30 around the mast top. Qt counts angles in sixteenths of a degree,
  // so each arc spans 120 degrees starting at 30, above the point.
  for (int r = 12; r <= 30; r += 9) {
    const QRectF arc(50 - r, 44 - r, 2 * r, 2 * r);
    p.drawArc(arc, 30 * 16, 120 * 16);
  }
  return image;
}
