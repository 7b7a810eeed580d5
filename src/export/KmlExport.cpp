/*
 * Turns the visible part of the graph into a KML ground overlay. KmlBox maps the visible window's
 * fractions onto the document's view to get the area. For planar positions it converts that area
 * to degrees through LocalToGeo; otherwise the positions are already degrees. KmlNeedsCorners then
 * decides whether a plain north-up box places the picture within a pixel, or whether its four
 * corners must be written. ExportKml runs the steps in order (checks, box, bitmap, the KML and
 * picture dialogs, the BMP write, KmlText, the KML write) and stops at the first failure with a
 * KmlResult.
 */
#include "export/KmlExport.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "document/TesselDoc.h"
#include "export/BitmapExport.h"
#include "export/Markup.h"
#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "model/BinaryFile.h"
#include "model/NumberText.h"

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  // Compares the last tail.size() characters without regard to case, so "Map.KML" ends with
  // ".kml"; the size check before it keeps the iterator arithmetic inside the string.
  return std::equal(tail.begin(), tail.end(), text.end() - std::ptrdiff_t(tail.size()), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::optional<CKmlBox> KmlBox(const CTesselData& doc, const CVisibleWindow& visible, IFeedback& feedback) {
  // visible holds fractions of the view span: with viewOrigin.x 100, viewSpan.x 50, visible.x0 0.2
  // and x1 0.6, x0 is 110 and spanX is 20.
  const double x0 = doc.viewOrigin.x + visible.x0 * doc.viewSpan.x;
  const double y0 = doc.viewOrigin.y + visible.y0 * doc.viewSpan.y;
  const double spanX = (visible.x1 - visible.x0) * doc.viewSpan.x;
  const double spanY = (visible.y1 - visible.y0) * doc.viewSpan.y;
  CKmlBox box;
  if (doc.planarPositions) {
    // Planar positions need the loaded map's frame to become degrees; without it, or when any
    // conversion fails, there is no box.
    if (!doc.mapLoaded) return std::nullopt;
    if (!LocalToGeo(doc, x0, y0, box.west, box.south, feedback) ||
        !LocalToGeo(doc, x0 + spanX, y0 + spanY, box.east, box.north, feedback))
      return std::nullopt;
    box.diagonal = std::sqrt(spanX * spanX + spanY * spanY);
    // The corners are converted one by one, in the lower-left, lower-right, upper-right,
    // upper-left order of CKmlBox::corners, because a rotated or skewed frame does not map them
    // onto the box's edges.
    const double xs[4] = {x0, x0 + spanX, x0 + spanX, x0};
    const double ys[4] = {y0, y0, y0 + spanY, y0 + spanY};
    for (size_t k = 0; k < 4; ++k) {
      CKmlCorner& c = box.corners[k];
      if (!LocalToGeo(doc, xs[k], ys[k], c.longitude, c.latitude, feedback)) return std::nullopt;
    }
  } else {
    // Positions already in degrees: y is latitude and x longitude, the corners are the box's own,
    // and the diagonal is measured on the ground.
    box.south = y0;
    box.north = y0 + spanY;
    box.west = x0;
    box.east = x0 + spanX;
    box.diagonal = GroundDistance(box.south, box.west, box.north, box.east);
    box.corners = {CKmlCorner{box.west, box.south}, CKmlCorner{box.east, box.south}, CKmlCorner{box.east, box.north},
                   CKmlCorner{box.west, box.north}};
  }
  return box;
}

bool KmlNeedsCorners(const CKmlBox& box, int widthPx, int heightPx) {
  // A picture without size has no pixel to measure against, so the box is kept.
  if (widthPx <= 0 || heightPx <= 0) return false;
  // One pixel in degrees: a box 0.01 degrees wide drawn 1000 pixels wide gives 0.00001. A corner
  // further off than that in longitude, or than pixelLat in latitude, needs the quad.
  const double pixelLon = std::fabs(box.east - box.west) / widthPx;
  const double pixelLat = std::fabs(box.north - box.south) / heightPx;
  const CKmlCorner boxCorners[4] = {{box.west, box.south}, {box.east, box.south}, {box.east, box.north},
                                    {box.west, box.north}};
  // A box turned upside down or mirrored is no box either.
  if (!(box.east > box.west) || !(box.north > box.south)) return true;
  for (size_t k = 0; k < 4; ++k)
    if (std::fabs(box.corners[k].longitude - boxCorners[k].longitude) > pixelLon ||
        std::fabs(box.corners[k].latitude - boxCorners[k].latitude) > pixelLat)
      return true;
  return false;
}

std::string KmlTimeText(std::time_t when) {
  std::tm local{};
  // localtime_r fills the caller's struct instead of shared static storage; strftime returns the
  // count it wrote, so only that part of the buffer is copied.
  localtime_r(&when, &local);
  char text[64];
  const size_t n = std::strftime(text, sizeof text, "%m/%d/%Y,%H:%M:%S", &local);
  return std::string(text, n);
}

std::string KmlText(const std::string& name, const std::string& description, const std::string& timeText,
                    const CKmlBox& box, const std::string& href) {
  std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // The gx prefix is declared only when the LatLonQuad that uses it is written.
  if (box.byCorners)
    t += PrintfText("\n<kml xmlns=\"%s\" xmlns:gx=\"%s\">", kKmlNamespace, kKmlExtensionNamespace);
  else
    t += PrintfText("\n<kml xmlns=\"%s\">", kKmlNamespace);
  t += "\n<GroundOverlay>";
  t += PrintfText("\n\t<description> %s \n Created Time: %s.</description>", EscapeMarkup(description).c_str(),
                  EscapeMarkup(timeText).c_str());
  t += PrintfText("\n\t<name> %s </name>", EscapeMarkup(name).c_str());
  t += "\n\t<LookAt>";
  // The camera looks at the box's middle from twice the diagonal away, straight down (tilt 0) with
  // north up (heading 0).
  t += PrintfText("\n\t<longitude> %3.5f</longitude>", (box.west + box.east) / 2);
  t += PrintfText("\n\t<latitude> %3.5f </latitude>", (box.south + box.north) / 2);
  t += PrintfText("\n\t<range> %4.1f </range>", 2 * box.diagonal);
  t += "\n\t<tilt> 0 </tilt>";
  t += "\n <heading> 0 </heading>";
  t += "\n </LookAt>";
  t += "\n <visibility>0</visibility>";
  t += "\n <Icon>";
  // The reference as a URL: no blanks around it, the characters a URL needs encoded.
  t += PrintfText("\n<href>%s</href>", EscapeFileReference(href).c_str());
  t += "\n </Icon>";
  // Corners go out as blank-separated longitude,latitude pairs, in the counter-clockwise order
  // from lower-left that gx:LatLonQuad reads. The early return leaves the LatLonBox out.
  if (box.byCorners) {
    t += "\n <gx:LatLonQuad>";
    t += "\n <coordinates>";
    for (size_t k = 0; k < 4; ++k)
      t += PrintfText("%s%.8f,%.8f", k ? " " : "", box.corners[k].longitude, box.corners[k].latitude);
    t += "</coordinates>";
    t += "\n </gx:LatLonQuad>";
    t += "\n </GroundOverlay>";
    t += "\n </kml>";
    return t;
  }
  // North-up placement: the four edges at five decimals, with no rotation.
  t += "\n <LatLonBox>";
  t += PrintfText("\n <north> %3.5f </north>", box.north);
  t += PrintfText("\n <south> %3.5f </south>", box.south);
  t += PrintfText("\n <east> %3.5f </east>", box.east);
  t += PrintfText("\n <west>%3.5f </west>", box.west);
  t += "\n <rotation>0</rotation>";
  t += "\n </LatLonBox>";
  t += "\n </GroundOverlay>";
  t += "\n </kml>";
  return t;
}

std::string KmlPicturePath(const std::string& kmlPath) {
  // Only a trailing .kml is replaced: "Site.KML" gives "Site.bmp", while "site.txt" gives
  // "site.txt.bmp".
  if (EndsWithNoCase(kmlPath, ".kml")) return kmlPath.substr(0, kmlPath.size() - 4) + ".bmp";
  return kmlPath + ".bmp";
}

std::string KmlDisplayName(const std::string& kmlFileName) {
  if (EndsWithNoCase(kmlFileName, ".kml")) return kmlFileName.substr(0, kmlFileName.size() - 4);
  return kmlFileName;
}

std::string ProposedExportName(const std::string& documentTitle) {
  // The search starts at index 1, so a leading dot is kept: ".site.tsl" gives ".site" and
  // "area.v2.tsl" gives "area". An empty or dotless title is returned whole.
  const size_t dot = documentTitle.empty() ? std::string::npos : documentTitle.find('.', 1);
  return dot == std::string::npos ? documentTitle : documentTitle.substr(0, dot);
}

KmlResult ExportKml(CTesselDoc& doc, const QImage& snapshot, const std::string& documentTitle, const CVisibleWindow& visible, std::time_t now,
                    const std::string& name) {
  // Every check that needs no answer from the user runs before the first dialog, so a failing
  // export asks nothing.
  if (doc.dataKind != kDataGps) return KmlResult::NoGpsData;
  if (snapshot.isNull()) return KmlResult::NoPicture;
  CSilentFeedback silent;
  auto box = KmlBox(doc, visible, silent);
  if (!box) return KmlResult::NoMapFrame;
  // Decided from the snapshot's pixel size before any writing, since KmlText picks the box or quad
  // form from this flag.
  box->byCorners = KmlNeedsCorners(*box, snapshot.width(), snapshot.height());

  // The bitmap is built before the dialogs; when it fails, nothing is asked or written.
  auto block = BuildDib(snapshot);
  if (!block) return KmlResult::NotWritten;
  auto kml = doc.ui.AskSaveFileNamed("kml", kKmlFilter, "", ProposedExportName(documentTitle));
  if (!kml) return KmlResult::Cancelled;
  // The chosen path stays in the document even when a later step fails.
  doc.kmlPath = kml->path;
  // The dialog's name becomes the display name; when it gives none, the path's file name is used.
  const std::string kmlFileName = kml->name.empty() ? PathFileName(kml->path) : kml->name;

  // The picture goes beside the KML; its href stays relative unless the user put it elsewhere.
  const std::string proposed = KmlPicturePath(doc.kmlPath);
  std::string picturePath = proposed;
  std::string href = PathFileName(proposed);
  auto picture = doc.ui.AskSaveFileNamed("bmp", kKmlPictureFilter, kKmlPictureTitle, proposed);
  // Cancelling the picture dialog or choosing the proposed path keeps the relative href. Choosing
  // the KML's own path also falls back to the proposed one, so the picture cannot replace the KML.
  // Any other path is written into href whole.
  if (picture && picture->path != proposed && picture->path != doc.kmlPath) {
    picturePath = picture->path;
    href = picture->path;
  }
  // A KML without its picture places nothing: the export stops and says so.
  const bool pictureWritten = WriteBmpAndResave(picturePath, *block);
  // The bitmap is released once written, before the KML text is built.
  block.reset();
  if (!pictureWritten) {
    doc.ui.ShowMessage(FormatText("The picture \"%s\" could not be written; no KML file was made.", picturePath),
                       "Create a Kml file", MsgIcon::Error);
    return KmlResult::NoPicture;
  }

  const std::string timeText = KmlTimeText(now);
  // A cancelled description dialog gives an empty description.
  const std::string description = doc.ui.AskKmlDescription().value_or(std::string());
  const std::string text =
      KmlText(name.empty() ? KmlDisplayName(kmlFileName) : name, description, timeText, *box, href);
  if (!WriteWholeFile(doc.kmlPath, text.data(), text.size())) return KmlResult::NotWritten;
  doc.ui.ShowStatus(pictureWritten ? "Saved the KML file to " + doc.kmlPath + " and its picture to " + picturePath
                                   : "Saved the KML file to " + doc.kmlPath + "; its picture could not be written");
  return KmlResult::Written;
}
