// The summary JSON and the coverage CSV: numbers that read back to the same double,
// and the fields as the project holds them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "cli/Summary.h"
#include "support/ScriptedUi.h"

namespace {

// Compares the raw bytes, so -0.0 and 0.0 count as different, unlike ==.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Summary, NumbersReadBackToTheSameDouble) {
  // The fixed edge cases include subnormals (5e-324), the double limits, negative zero, and
  // 9007199254740993.0. That last literal is not representable and rounds to 2^53.
  std::vector<double> values = {0.1, 1.0 / 3, 2.0 / 3 * 1e-300, 5e-324, DBL_MIN, DBL_MAX, -123.45678901234567,
                                851.0249999999999, 3.141592653589793, -0.0, 1e22, 9007199254740993.0};
  // A fixed seed keeps the random set the same on every run. Random 64-bit patterns reinterpreted
  // as doubles reach every exponent.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<uint64_t> bits;
  while (values.size() < 20000) {
    uint64_t b = bits(rng);
    double v;
    std::memcpy(&v, &b, sizeof v);
    // Infinities and NaNs are skipped because JSON has no text for them.
    if (std::isfinite(v)) values.push_back(v);
  }
  for (double v : values) {
    const std::string text = nlohmann::json(v).dump();
    const double back = nlohmann::json::parse(text).get<double>();
    // JSON may bring -0.0 back as plain zero, so any zero passes. The CSV text from NumberText
    // must keep every bit, including the sign of zero.
    ASSERT_TRUE(SameBits(back, v) || (v == 0 && back == 0)) << text;
    const std::string csv = NumberText(v);
    ASSERT_TRUE(SameBits(std::strtod(csv.c_str(), nullptr), v)) << csv;
  }
  // The shortest round-trip form is expected, so 0.1 is not printed with seventeen digits. NaN
  // becomes an empty CSV cell.
  EXPECT_EQ(NumberText(0.1), "0.1");
  EXPECT_EQ(NumberText(std::nan("")), "");
}

// A small processed GPS project on a map: two stations, one with a model.
void SmallProject(CTesselDoc& doc) {
  doc.dataKind = kDataGps;
  doc.mapKind = kMapGeo;
  doc.mapLoaded = 1;
  doc.projectionType = kProjGpf;
  doc.mapWidthPx = 400;
  doc.mapHeightPx = 300;
  doc.metresPerPixelX = 2.5;
  doc.metresPerPixelY = 2.25;
  doc.planarPositions = 1;
  doc.resultsValid = 1;
  doc.dataFiles.emplace_back("drive", "/logs/drive.klf", kFileKlf, 1);
  doc.dataFiles.back().timeText = "6/15/2006, 9:30:00";
  // The last constructor argument is the used flag: this second file is listed but unused, and
  // gets no record count below.
  doc.dataFiles.emplace_back("old", "/logs/old.tlf", kFileTlf, 0);
  for (int s = 0; s < 2; ++s) {
    CAPInfo bs;
    bs.frequencyMHz = 851.025 + s;
    bs.name = s ? "RV2" : "RV1";
    // Colours are stored with red in the low byte. So 0xFF reads back as "#ff0000" and 0x332211 as
    // "#112233".
    bs.colour = s ? 0x00332211 : 0x000000FF;
    bs.isSelected = uint8_t(s);
    const int points = s ? 25 : 12;
    for (int k = 0; k < points; ++k) bs.points.emplace_back(10.0 * k, 5.0 * k, -60.0 - k, 1);
    bs.rawReadings = bs.points;
    if (s) {
      bs.position = {120.5, 60.25};
      bs.pathLossSlopeDb = -33.5;
      bs.pathLossInterceptDb = 12.25;
      bs.shadowingSigmaDb = 6.125;
      bs.gridRows = 2;
      bs.gridCols = 2;
      // The summary's grid range comes from these values: a minimum of -90.25 and a maximum of
      // -60.5.
      bs.workValues = {-70, -60.5, -90.25, -80};
    }
    doc.baseStations.push_back(std::move(bs));
    doc.channels.emplace_back();
  }
}

TEST(Summary, DescribesTheProjectAsItStands) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  SmallProject(doc);
  std::vector<CReliabilityQuery> queries(1);
  queries[0].station = 1;
  queries[0].threshold = "-90";
  queries[0].radius = "100";
  // The boxes hold text. "0.9000" must come out as the number 0.9 and "N/A" as null. radiusMetres
  // 30.48 matches a radius of 100 at 0.3048 metres per unit.
  queries[0].boxes = {"-90", "100", "0.9000", "N/A"};
  queries[0].radiusMetres = 30.48;
  const std::vector<CMessage> messages = {{"Please Select Valid Channel!", "No Valid Channel"}};
  // The record counts pair with the files in order: 1590 for drive.klf, none for old.tlf. An
  // ordered_json is returned so that key order can be checked before the values are read through a
  // plain reparsed json.
  const nlohmann::ordered_json ordered = BuildSummary(doc, {1590, std::nullopt}, queries, messages);
  // The keys in the documented order.
  std::vector<std::string> keys;
  for (const auto& item : ordered.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "dataKind", "mapKind", "mergeData", "planarPositions",
                                            "metresPerUnit", "files", "map", "dataOrigin", "dataExtent", "stations",
                                            "coverage", "reliability", "messages"}));
  const nlohmann::json s = nlohmann::json::parse(ordered.dump());

  EXPECT_EQ(s["version"], 1);
  EXPECT_EQ(s["dataKind"], "gps");
  EXPECT_EQ(s["mapKind"], "geo");
  EXPECT_EQ(s["mergeData"], true);
  EXPECT_EQ(s["metresPerUnit"], 0.3048);
  EXPECT_EQ(s["files"][0], (nlohmann::json{{"path", "/logs/drive.klf"},
                                           {"type", "KLF"},
                                           {"used", true},
                                           {"records", 1590},
                                           {"timeText", "6/15/2006, 9:30:00"}}));
  EXPECT_TRUE(s["files"][1]["records"].is_null());
  EXPECT_EQ(s["files"][1]["used"], false);
  EXPECT_EQ(s["map"], (nlohmann::json{{"projectionType", "GPF"},
                                      {"widthPx", 400},
                                      {"heightPx", 300},
                                      {"metresPerPixelX", 2.5},
                                      {"metresPerPixelY", 2.25}}));
  ASSERT_EQ(s["stations"].size(), 2u);
  const auto& none = s["stations"][0];
  EXPECT_EQ(none["colour"], "#ff0000");
  EXPECT_TRUE(none["position"].is_null());  // 12 points: neither located nor fitted
  EXPECT_TRUE(none["pathLossSlopeDb"].is_null());
  EXPECT_TRUE(none["gridMinDbm"].is_null());
  const auto& fitted = s["stations"][1];
  EXPECT_EQ(fitted["colour"], "#112233");
  EXPECT_EQ(fitted["isSelected"], true);
  EXPECT_EQ(fitted["points"], 25);
  EXPECT_EQ(fitted["position"], (nlohmann::json{{"y", 120.5}, {"x", 60.25}}));
  EXPECT_EQ(fitted["pathLossSlopeDb"], -33.5);
  EXPECT_EQ(fitted["gridMinDbm"], -90.25);
  EXPECT_EQ(fitted["gridMaxDbm"], -60.5);
  EXPECT_TRUE(s["coverage"].is_null());
  ASSERT_EQ(s["reliability"].size(), 1u);
  EXPECT_EQ(s["reliability"][0]["station"], 1);
  EXPECT_EQ(s["reliability"][0]["boundaryReliability"], 0.9);
  EXPECT_TRUE(s["reliability"][0]["cellReliability"].is_null());
  EXPECT_EQ(s["reliability"][0]["radiusMetres"], 30.48);
  EXPECT_EQ(s["messages"], (nlohmann::json::array({{{"title", "No Valid Channel"}, {"text", "Please Select Valid Channel!"}}})));

  // A CSD station has a model only where the user placed it.
  doc.dataKind = kDataCsd;
  EXPECT_FALSE(StationHasModel(doc, 1));
  doc.baseStations[1].isLocated = 1;
  doc.baseStations[1].coverageExtent = {10, 20};
  EXPECT_TRUE(StationHasModel(doc, 1));
  EXPECT_TRUE(StationHasPosition(doc, 1));
  EXPECT_FALSE(StationHasModel(doc, 0));
}

// Grid nodes are written row by row, i the row and j the column. Traced for node (1,2): x = 50 +
// 1·10/(2−1) = 60 and y = 100 + 2·40/(3−1) = 140. So dataOrigin and dataExtent hold the y part
// first.
TEST(Summary, CoverageCsvHasOneLinePerNode) {
  CTesselData doc;
  doc.dataKind = kDataGps;
  // Without results only the header is written.
  EXPECT_EQ(CoverageCsv(doc), "i,j,x,y,level_dbm,snr_db,overlap\n");  // no results
  doc.hasResults = 1;
  doc.gridRows = 2;
  doc.gridCols = 3;
  doc.dataOrigin = {100, 50};
  doc.dataExtent = {40, 10};
  doc.gridLevels = {-70, -71, -72, -80, -81.5, -125};
  doc.gridSnr = {-10, -11, -12, -20, -21, -125};
  doc.gridOverlap = {1, 2, 1, 1, 1, 0};
  EXPECT_EQ(CoverageCsv(doc),
            "i,j,x,y,level_dbm,snr_db,overlap\n"
            "0,0,50,100,-70,-10,1\n"
            "0,1,50,120,-71,-11,2\n"
            "0,2,50,140,-72,-12,1\n"
            "1,0,60,100,-80,-20,1\n"
            "1,1,60,120,-81.5,-21,1\n"
            "1,2,60,140,-125,-125,0\n");
  // For CSD the level comes from combinedValues, and the SNR and overlap columns are left out. The
  // search for '\n' from offset 20 skips the 18-byte header, so the substring is the header plus
  // the first row.
  doc.dataKind = kDataCsd;
  doc.combinedValues = {-70, -71, -72, -80, -81, -122};
  const std::string csd = CoverageCsv(doc);
  EXPECT_EQ(csd.substr(0, csd.find('\n', 20) + 1), "i,j,x,y,level_dbm\n0,0,50,100,-70\n");
}

}  // namespace
