// Survey records built in memory, as the log readers would leave them in a project:
// GPS points with readings, CSD locations with sample blocks, and generated drives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/ProjectData.h"

CDssData MakeReading(double frequencyMHz, int rssi, int sampleCount = 1, int channel = 0);
CDataPoint MakeGpsPoint(double latitude, double longitude, std::vector<CDssData> readings, int fixKind = 2);

// Appends a used data file with its records, as a successful read does.
void AddGpsFile(CTesselData& doc, const std::string& name, const std::vector<CDataPoint>& points,
                int32_t type = kFileKlf);
void AddCsdFile(CTesselData& doc, const std::string& name, const std::vector<CDataLocation>& locations);

// A pixel-positioned CSD location with one block of samples per entry of `blocks`.
CDataLocation MakePixelLocation(int startX, int startY, int endX, int endY, double frequencyMHz,
                                const std::vector<int16_t>& samples);

// A map whose matrix takes latitude/longitude straight to pixels (px = scale*(lon - lon0),
// py = scale*(lat0 - lat)), heightPx rows, one metre per pixel unless said otherwise.
void LoadSimpleMap(CTesselData& doc, double lat0, double lon0, double pixelsPerDegree, int heightPx,
                   double metresPerPixelX = 1, double metresPerPixelY = 1);
// Metres per degree of latitude on the sphere of the ground distances.
double MetresPerDegree();

// Latitude/longitude of a point north and east (metres) of a reference, on the sphere
// the ground distances use.
void OffsetDegrees(double lat0, double lon0, double north, double east, double& lat, double& lon);

// A winding drive: straight lanes `laneSpacing` apart across a width x height area,
// driven back and forth, sampled every `step` metres. Positions in metres north/east.
struct CPlanarPoint {
  double north = 0;
  double east = 0;
};
std::vector<CPlanarPoint> SerpentineRoute(double width, double height, double laneSpacing, double step);

// A transmitter of a generated drive.
struct CTransmitter {
  double frequencyMHz = 900;
  double north = 0;  // metres from the drive's reference corner
  double east = 0;
  double slopeDb = -30;
  double interceptDb = -30;
};

// Small deterministic noise in [-amplitude, amplitude].
class CNoise {
 public:
  explicit CNoise(uint32_t seed) : state_(seed) {}
  double Next(double amplitude);

 private:
  uint32_t state_;
};

// GPS points along the route around (lat0, lon0), one reading per transmitter at each,
// levels from the transmitter's model plus noise, rounded to whole dBm.
std::vector<CDataPoint> GenerateDrive(double lat0, double lon0, const std::vector<CPlanarPoint>& route,
                                      const std::vector<CTransmitter>& transmitters, double noiseDb, uint32_t seed);

// A station whose readings (its averaged points too) lie on a zigzag: y alternates
// between y0 and y0 + 20 m while x steps by xStep, with levels from a known model,
// slope * log10(d + nudge) - 30 around the transmitter at (ty, tx), or from `level`.
struct CKnownStation {
  double frequencyMHz = 900;
  int n = 10;  // readings
  double slope = -30;
  double ty = 60;
  double tx = 150;
  double y0 = 0;
  double xStep = 20;
  double nudge = 0;  // metres added to the distance, for a transmitter on the zigzag
  std::function<double(int k)> level;  // the level of reading k instead of the model
  std::string name;
  COLORREF colour = 0;
  bool channelFrequency = false;  // the channel carries the station's frequency
  bool readingSeconds = false;    // reading k is timed at second k % 60
};
// Appends the station with its channel and an empty antenna record; its index.
int AddKnownStation(CTesselData& doc, const CKnownStation& station);
