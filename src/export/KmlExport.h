// The KML ground overlay: the graph's last picture as a BMP and a small KML 2.0 file that
// lays it over its latitude/longitude box, with a camera above the middle of the area.
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>

#include "model/Feedback.h"
#include "render/GraphFrame.h"

class CTesselData;
class CTesselDoc;

constexpr const char* kKmlNamespace = "http://earth.google.com/kml/2.0";
constexpr const char* kKmlFilter = "KML (Goolge Earth) File (*.kml)|*.kml|All files (*.*)|*.*||";
constexpr const char* kKmlPictureFilter = "BMP File (*.bmp)|*.bmp|All files (*.*)|*.*||";
// The second dialog asks for the picture the KML lays over the map; its title says so.
constexpr const char* kKmlPictureTitle = "Save the picture of the KML file as";

struct CKmlCorner {
  double longitude = 0, latitude = 0;
};

struct CKmlBox {
  double north = 0, south = 0, east = 0, west = 0;
  double diagonal = 0;  // world units with planar positions, metres on the ground otherwise
  // The picture's corners on the ground, lower-left first, counter-clockwise.
  std::array<CKmlCorner, 4> corners{};
  // A frame that is not north-up places the picture by its four corners (gx:LatLonQuad).
  bool byCorners = false;
};

// The KML extension namespace of gx:LatLonQuad.
constexpr const char* kKmlExtensionNamespace = "http://www.google.com/kml/ext/2.2";

// True when a corner of the picture lies more than one of its pixels from the
// latitude/longitude box's corner: the box would misplace it.
bool KmlNeedsCorners(const CKmlBox& box, int widthPx, int heightPx);

// The box of the visible part of the world window; nothing when planar positions cannot
// be turned into degrees (no map frame).
std::optional<CKmlBox> KmlBox(const CTesselData& doc, const CVisibleWindow& visible, IFeedback& feedback);
// The creation time as "%m/%d/%Y,%H:%M:%S" in local time.
std::string KmlTimeText(std::time_t when);
// The whole KML text; name, description and href are escaped here.
std::string KmlText(const std::string& name, const std::string& description, const std::string& timeText,
                    const CKmlBox& box, const std::string& href);
// The proposed picture of a KML file: its ".kml" extension (any case) replaced by ".bmp",
// or ".bmp" appended when it has another one or none.
std::string KmlPicturePath(const std::string& kmlPath);
// The name inside the KML: the file name without a ".kml" extension (any case).
std::string KmlDisplayName(const std::string& kmlFileName);
// The name proposed for a document title: up to its first '.' after the first character.
std::string ProposedExportName(const std::string& documentTitle);

enum class KmlResult { Written, Cancelled, NoGpsData, NoMapFrame, NoPicture, NotWritten };
// "Create a Kml file": name, picture and description through the UI services. `visible` is
// the part of the world window the picture shows; a non-empty name replaces the one taken
// from the file name.
KmlResult ExportKml(CTesselDoc& doc, const QImage& snapshot, const std::string& documentTitle, const CVisibleWindow& visible = {},
                    std::time_t now = std::time(nullptr), const std::string& name = {});
