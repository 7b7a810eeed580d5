// The calibration page: one file with its tables and embedded plots, names escaped,
// numbers whatever the locale, and nothing left behind when it cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "export/CalibrationReport.h"
#include "support/CommaLocale.h"
#include "support/TempDir.h"

namespace {

// Checks the HTML calibration report for a synthetic two-station survey. Survey() fills a document
// whose readings follow the Hata suburban path loss at 450.5 MHz plus a small ripple,
// CalibrateModel fits both stations, and the report functions render or write the result. One test
// inspects the rendered page under a comma-decimal locale; the other checks failed and good writes
// to disk.
CTesselData Survey() {
  CTesselData doc;
  doc.planarPositions = 1;
  doc.dataKind = kDataGps;
  doc.resultsValid = 1;
  doc.metresPerUnit = 1.0;
  const CModelConstants k = DefaultConstants(PropagationModel::HataSuburban, 450.5, 1.5);
  for (int s = 0; s < 2; ++s) {
    CAPInfo bs;
    bs.name = s == 0 ? "North <&> \"mast\"" : "South";
    bs.frequencyMHz = 450.5;
    bs.colour = s == 0 ? 0x0000FF : 0x00FF00;
    bs.isLocated = 1;
    for (int i = 0; i < 160; ++i) {
      // Distances are log-spaced from 0.15 km (i = 0) to 6 km (i = 159, 0.15 × 40).
      const double km = 0.15 * std::pow(40.0, i / 159.0);
      // (i % 3 - 1) * 2.5 cycles −2.5, 0, +2.5 dB around the model level.
      bs.points.emplace_back(1000 * km, 0, 45 - PathLossDb(k, km, 30, 1.5) + (i % 3 - 1) * 2.5, 1);
    }
    doc.baseStations.push_back(bs);
    doc.channels.emplace_back();
    CApFile ap;
    ap.power = "35";
    ap.antenna = "10";
    doc.apFiles.push_back(ap);
  }
  return doc;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Restarting one character after each hit also counts overlapping matches.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(CalibrationReport, OnePageWithTablesAndPlots) {
  const CTesselData doc = Survey();
  CCalibrationSettings settings;
  settings.model = PropagationModel::HataSuburban;
  const CCalibrationResult r = CalibrateModel(doc, {0, 1}, settings);
  ASSERT_TRUE(r.ok) << r.error;
  std::string html;
  {
    // The locale object lives only for this block, so only the rendering runs under it and the
    // decimal-point checks below test the renderer.
    CCommaLocale comma;
    html = CalibrationReportHtml(doc, r);
  }
  EXPECT_NE(html.find("<title>Model calibration: Okumura-Hata, suburban</title>"), std::string::npos);
  EXPECT_NE(html.find("0: North &lt;&amp;&gt; &quot;mast&quot;"), std::string::npos);
  EXPECT_EQ(html.find("<&>"), std::string::npos);
  // Both plots for the stations together and for each station.
  EXPECT_EQ(Count(html, "src=\"data:image/png;base64,"), 6u);
  EXPECT_NE(html.find("450.5000"), std::string::npos);  // not "450,5000"
  EXPECT_EQ(html.find("450,5"), std::string::npos);
  EXPECT_NE(html.find("30 (assumed)"), std::string::npos);  // no height given
  EXPECT_EQ(html.find("-0.00"), std::string::npos);
  EXPECT_EQ(Count(html, "<h2>"), 5u);  // stations, together, notes, two stations
}

TEST(CalibrationReport, AFailedWriteLeavesNothing) {
  CTempDir dir;
  const CTesselData doc = Survey();
  const CCalibrationResult r = CalibrateModel(doc, {0, 1}, CCalibrationSettings{});
  ASSERT_TRUE(r.ok);
  std::string error;
  const std::string missing = dir.File("no/such/folder/c.html");
  EXPECT_FALSE(WriteCalibrationReport(doc, r, missing, error));
  EXPECT_FALSE(error.empty());
  // A failed write must not create even the first missing folder of the path.
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
  const std::string path = dir.File("c.html");
  ASSERT_TRUE(WriteCalibrationReport(doc, r, path, error)) << error;
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, CalibrationReportHtml(doc, r));
}
