#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/Calibration.h"
#include "analysis/PropagationModels.h"
#include "model/NumberText.h"

namespace {

// Published formulas, evaluated at the points below (d in km, heights in m, f in MHz):
// - Okumura-Hata: M. Hata, "Empirical formula for propagation loss in land mobile radio
//   services", IEEE Trans. Veh. Technol. VT-29(3), 1980, eqs. (4)-(8) (urban, with a(hm)
//   for the small/medium and the large city; suburban; open area).
// - COST-231 Hata: COST Action 231 final report, "Digital mobile radio towards future
//   generation systems", 1999, section 4.4.1 (Cm 0 dB medium city, 3 dB metropolitan centre).
// - Free space: Recommendation ITU-R P.525, L = 32.4 + 20 log f + 20 log d.
// 126.4 dB (urban, 900 MHz, 30 m, 1.5 m, 1 km) is the textbook example; the other values
// were worked out by hand from the same equations, to 0.01 dB.
struct CPublishedPoint {
  PropagationModel model;
  double frequencyMHz, baseHeightM, mobileHeightM, distanceKm, lossDb;
  const char* source;
};
const CPublishedPoint kPublished[] = {
    {PropagationModel::HataUrban, 900, 30, 1.5, 1, 126.40, "Hata 1980 (4),(5)"},
    {PropagationModel::HataUrban, 900, 50, 1.5, 5, 146.94, "Hata 1980 (4),(5)"},
    {PropagationModel::HataUrban, 450, 100, 3, 10, 139.80, "Hata 1980 (4),(5)"},
    {PropagationModel::HataUrban, 150, 30, 1, 20, 152.79, "Hata 1980 (4),(5)"},
    {PropagationModel::HataUrbanLarge, 900, 30, 1.5, 1, 126.42, "Hata 1980 (4),(6b)"},
    {PropagationModel::HataUrbanLarge, 200, 50, 2, 5, 128.99, "Hata 1980 (4),(6a)"},
    {PropagationModel::HataUrbanLarge, 900, 100, 5, 10, 145.95, "Hata 1980 (4),(6b)"},
    {PropagationModel::HataSuburban, 900, 30, 1.5, 1, 116.46, "Hata 1980 (7)"},
    {PropagationModel::HataSuburban, 450, 50, 1.5, 5, 130.79, "Hata 1980 (7)"},
    {PropagationModel::HataOpen, 900, 30, 1.5, 1, 97.90, "Hata 1980 (8)"},
    {PropagationModel::HataOpen, 450, 50, 1.5, 10, 123.31, "Hata 1980 (8)"},
    {PropagationModel::Cost231, 1800, 30, 1.5, 1, 136.20, "COST 231 final report 4.4.1"},
    {PropagationModel::Cost231, 2000, 50, 1.5, 5, 158.28, "COST 231 final report 4.4.1"},
    {PropagationModel::Cost231Metro, 1800, 30, 1.5, 1, 139.20, "COST 231 final report 4.4.1"},
    {PropagationModel::Cost231Metro, 1900, 100, 2, 2, 140.88, "COST 231 final report 4.4.1"},
    {PropagationModel::FreeSpace, 900, 30, 1.5, 1, 91.53, "ITU-R P.525"},
    {PropagationModel::FreeSpace, 2400, 30, 1.5, 0.1, 80.05, "ITU-R P.525"},
    {PropagationModel::FreeSpace, 150, 30, 1.5, 20, 101.99, "ITU-R P.525"},
    // The macro form's defaults are the urban Hata model's.
    {PropagationModel::Macro, 900, 30, 1.5, 1, 126.40, "Hata 1980 (4),(5)"},
    {PropagationModel::Macro, 450, 100, 3, 10, 139.80, "Hata 1980 (4),(5)"},
};

double Loss(PropagationModel m, double f, double d, double hb, double hm) { return PathLossDb(m, f, d, hb, hm); }

// A planar GPS project: stations at the origin, each with its antenna details and points
// along rays at log-spaced distances.
struct CStationSpec {
  std::string power = "40";
  std::string gain = "10";
  std::string height = "30";
  double frequencyMHz = 900;
  bool located = true;
};

CTesselData Project(const std::vector<CStationSpec>& specs) {
  CTesselData doc;
  doc.planarPositions = 1;
  doc.dataKind = kDataGps;
  doc.resultsValid = 1;
  doc.metresPerUnit = 1.0;
  for (size_t s = 0; s < specs.size(); ++s) {
    CAPInfo bs;
    bs.name = "BS" + std::to_string(s);
    bs.frequencyMHz = specs[s].frequencyMHz;
    bs.isLocated = specs[s].located ? 1 : 0;
    doc.baseStations.push_back(bs);
    doc.channels.emplace_back();
    CApFile ap;
    ap.power = specs[s].power;
    ap.antenna = specs[s].gain;
    ap.height = specs[s].height;
    doc.apFiles.push_back(ap);
  }
  return doc;
}

// Points of station s drawn from the given constants with normal shadowing, `count`
// distances log-spaced over fromKm..toKm.
void DrawPoints(CTesselData& doc, int s, const CModelConstants& k, double hm, double sigma, int count, double fromKm,
                double toKm, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0, sigma);
  CAPInfo& bs = doc.baseStations[size_t(s)];
  const double eirp = 50;  // the specs' 40 dBm + 10 dBi
  const double height = 30;
  for (int i = 0; i < count; ++i) {
    const double d = fromKm * std::pow(toKm / fromKm, double(i) / (count - 1));
    const double angle = 0.37 * i;
    double loss = PathLossDb(k, d, height, hm);
    if (!doc.apFiles.empty() && !doc.apFiles[size_t(s)].height.empty())
      loss = PathLossDb(k, d, std::stod(doc.apFiles[size_t(s)].height), hm);
    bs.points.emplace_back(1000 * d * std::sin(angle), 1000 * d * std::cos(angle), eirp - loss + normal(random), 1);
  }
}

}  // namespace

TEST(PropagationModels, PublishedValues) {
  for (const CPublishedPoint& p : kPublished)
    EXPECT_NEAR(Loss(p.model, p.frequencyMHz, p.distanceKm, p.baseHeightM, p.mobileHeightM), p.lossDb, 0.01)
        << PropagationModelName(p.model) << " " << p.frequencyMHz << " MHz, " << p.distanceKm << " km ("
        << p.source << ")";
}

TEST(PropagationModels, NamesRoundTripAndUnknownNamesAreRefused) {
  for (PropagationModel m : PropagationModels()) {
    PropagationModel back = PropagationModel::FreeSpace;
    ASSERT_TRUE(ParsePropagationModel(PropagationModelName(m), back)) << PropagationModelName(m);
    EXPECT_EQ(back, m);
    EXPECT_NE(std::string(PropagationModelFormula(m)), "");
  }
  EXPECT_EQ(PropagationModels().size(), 8u);
  PropagationModel m = PropagationModel::Macro;
  EXPECT_FALSE(ParsePropagationModel("hata", m));
  EXPECT_FALSE(ParsePropagationModel("", m));
  EXPECT_EQ(m, PropagationModel::Macro);
}

TEST(PropagationModels, OutsideTheRangeStillComputesAndSaysWhat) {
  const auto outside = OutsideModelRange(PropagationModel::HataUrban, 2400, 15, 1.5);
  ASSERT_EQ(outside.size(), 2u);
  EXPECT_EQ(outside[0], "frequency 2400 MHz is outside 150-1500 MHz");
  EXPECT_EQ(outside[1], "base antenna height 15 m is outside 30-200 m");
  EXPECT_TRUE(std::isfinite(Loss(PropagationModel::HataUrban, 2400, 0.05, 15, 1.5)));
  EXPECT_TRUE(OutsideModelRange(PropagationModel::HataUrban, 900, 30, 1.5).empty());
  EXPECT_EQ(OutsideModelRange(PropagationModel::Cost231, 900, 30, 1.5).size(), 1u);
  EXPECT_TRUE(OutsideModelRange(PropagationModel::FreeSpace, 60000, 1, 300).empty());
}

TEST(LeastSquares, RecoversALineWithItsStandardErrors) {
  // y = 3 + 2 x + e with e = +-1 alternately: slope error s / sqrt(Sxx).
  std::vector<double> x, y;
  const int n = 10;
  double sxx = 0;
  for (int i = 0; i < n; ++i) {
    x.insert(x.end(), {1.0, double(i)});
    y.push_back(3 + 2 * i + (i % 2 ? 1 : -1));
    sxx += (i - 4.5) * (i - 4.5);
  }
  std::vector<double> c, se;
  ASSERT_TRUE(LeastSquares(x, y, 2, c, se));
  // By hand: sum (x - 4.5) e = 5, so the slope is 2 + 5 / Sxx.
  const double slope = 2 + 5.0 / sxx;
  EXPECT_NEAR(c[1], slope, 1e-12);
  EXPECT_NEAR(c[0], 3 - 4.5 * (slope - 2), 1e-12);
  double rss = 0;
  for (int i = 0; i < n; ++i) rss += std::pow(y[size_t(i)] - c[0] - c[1] * i, 2);
  EXPECT_NEAR(se[1], std::sqrt(rss / (n - 2) / sxx), 1e-12);

  // Columns that are not independent, and too few rows, give no answer.
  std::vector<double> twice;
  for (int i = 0; i < n; ++i) twice.insert(twice.end(), {double(i), 2.0 * i});
  EXPECT_FALSE(LeastSquares(twice, y, 2, c, se));
  EXPECT_FALSE(LeastSquares({1, 0, 1, 1}, {1, 2}, 2, c, se));
}

TEST(Calibration, RecoversTheConstantsOfOneStationAndJudgesTheFit) {
  CTesselData doc = Project({{}});
  CModelConstants truth = DefaultConstants(PropagationModel::HataUrban, 900, 1.5);
  truth[0] += 6;   // K1 six dB more loss
  truth[1] -= 4;   // four dB/decade shallower
  DrawPoints(doc, 0, truth, 1.5, 7, 6000, 0.2, 4, 1);
  CCalibrationSettings settings;
  settings.floorDbm = -150;  // no point near the floor: its clipping would bias the fit
  const CCalibrationResult r = CalibrateModel(doc, {0}, settings);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.stations.size(), 1u);
  const CCalibrationFit& fit = r.stations[0].fit;
  EXPECT_NEAR(fit.tuned[0], truth[0], 0.8);
  EXPECT_NEAR(fit.tuned[1], truth[1], 0.8);
  EXPECT_EQ(fit.tuned[2], truth[2]);  // not free
  EXPECT_GT(fit.standardErrors[0], 0.05);
  EXPECT_LT(fit.standardErrors[0], 0.3);
  EXPECT_EQ(fit.standardErrors[2], 0);
  EXPECT_NEAR(fit.after.meanDb, 0, 1e-9);
  EXPECT_NEAR(fit.after.stdDevDb, 7, 0.4);
  EXPECT_GT(fit.before.meanDb, 2);  // the defaults predict too little loss
  EXPECT_GT(fit.before.rmsDb, fit.after.rmsDb);
  EXPECT_GT(fit.after.correlation, 0.8);
  EXPECT_EQ(r.stations[0].eirpDbm, 50);
  EXPECT_EQ(r.stations[0].usedPoints, 6000);
  // Bins of a tenth of a decade from 0.1 km on; their counts add up.
  int binned = 0;
  for (const CDistanceBin& b : fit.bins) {
    binned += b.after.count;
    EXPECT_NEAR(std::log10(b.toKm / b.fromKm), 0.1, 1e-12);
  }
  EXPECT_EQ(binned, 6000);
  EXPECT_NEAR(fit.bins.front().fromKm, 0.1995, 0.001);
  // One station alone: the joint fit is the station's.
  EXPECT_NEAR(r.joint.tuned[0], fit.tuned[0], 1e-9);
}

TEST(Calibration, MacroFitOfStationsAtDifferentHeightsFreesK3AndK5) {
  CTesselData doc = Project({{"40", "10", "30"}, {"40", "10", "80"}, {"40", "10", "150"}});
  CModelConstants truth = DefaultConstants(PropagationModel::Macro, 900, 1.5);
  truth[0] += 3;
  truth[2] -= 5;
  truth[3] += 2;
  for (int s = 0; s < 3; ++s) DrawPoints(doc, s, truth, 1.5, 2, 1500, 0.2, 15, 7 + unsigned(s));
  CCalibrationSettings settings;
  settings.model = PropagationModel::Macro;
  const CCalibrationResult r = CalibrateModel(doc, {0, 1, 2}, settings);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.joint.free[2] && r.joint.free[3]);
  EXPECT_FALSE(r.joint.free[4]);
  EXPECT_FALSE(r.stations[0].fit.free[2]);
  for (int j : {0, 1, 2, 3}) EXPECT_NEAR(r.joint.tuned[size_t(j)], truth[size_t(j)], 1.0) << ModelConstantName(j);
  EXPECT_NEAR(r.joint.after.stdDevDb, 2, 0.2);
  bool k6Note = false;
  for (const std::string& note : r.notes) k6Note = k6Note || note.find("K6 keeps its default") != std::string::npos;
  EXPECT_TRUE(k6Note);
}

TEST(Calibration, FiltersDropFarNearFloorAndSparsePoints) {
  CTesselData doc = Project({{}});
  const CModelConstants k = DefaultConstants(PropagationModel::HataUrban, 900, 1.5);
  DrawPoints(doc, 0, k, 1.5, 0, 100, 0.52, 5, 1);
  auto& points = doc.baseStations[0].points;
  points.emplace_back(0, 30, -60, 1);      // 30 m: below 0.1 km
  points.emplace_back(0, 25000, -90, 1);   // 25 km: beyond 20 km
  points.emplace_back(0, 3000, -117, 1);   // at the floor's margin
  points.emplace_back(0, 10000, -100, 1);  // alone in its bin
  const CCalibrationResult r = CalibrateModel(doc, {0}, CCalibrationSettings{});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.points.size(), 104u);
  EXPECT_EQ(r.points[100].drop, CalibrationDrop::Distance);
  EXPECT_EQ(r.points[101].drop, CalibrationDrop::Distance);
  EXPECT_EQ(r.points[102].drop, CalibrationDrop::Floor);
  EXPECT_EQ(r.points[103].drop, CalibrationDrop::SparseBin);
  EXPECT_EQ(r.stations[0].usedPoints, 100);
  EXPECT_NEAR(r.stations[0].fit.after.stdDevDb, 0, 1e-9);
  EXPECT_NEAR(r.stations[0].fit.tuned[1], k[1], 1e-9);
}

TEST(Calibration, BadInputGivesAClearMessageAndNoResult) {
  const CModelConstants k = DefaultConstants(PropagationModel::HataUrban, 900, 1.5);
  struct CCase {
    const char* what;
    std::vector<CStationSpec> specs;
    CCalibrationSettings settings;
    int points;
    const char* message;
    int dataKind = kDataGps;
    double toKm = 5;
  };
  CCalibrationSettings emptyRange;
  emptyRange.minDistanceKm = 5;
  emptyRange.maxDistanceKm = 2;
  CCalibrationSettings farAway;
  farAway.minDistanceKm = 50;
  farAway.maxDistanceKm = 60;
  CStationSpec noPower;
  noPower.power = "";
  CStationSpec badGain;
  badGain.gain = "Yagi";
  CStationSpec unplaced;
  unplaced.located = false;
  const CCase cases[] = {
      {"no power", {{}, noPower}, {}, 50, "No transmit power in the antenna details of BS1 (station 1)"},
      {"gain not a number", {badGain}, {}, 50, "The antenna gain \"Yagi\" of BS0 (station 0) is not a number of dBi"},
      {"no position", {unplaced}, {}, 50, "No position for BS0 (station 0)", kDataCsd},
      {"fewer points than constants", {{}}, {}, 2, "BS0 (station 0) has 2 points left after the calibration filters"},
      {"everything filtered", {{}}, farAway, 50, "No point is left after the calibration filters"},
      {"empty distance range", {{}}, emptyRange, 50, "The calibration distance range 5-2 km is empty"},
      {"one distance", {{}}, {}, 50, "cannot be fitted: they all lie at one distance", kDataGps, 0.5},
  };
  for (const CCase& c : cases) {
    CTesselData doc = Project(c.specs);
    doc.dataKind = c.dataKind;
    CCalibrationSettings settings = c.settings;
    settings.minPointsPerBin = 0;
    for (size_t s = 0; s < c.specs.size(); ++s) DrawPoints(doc, int(s), k, 1.5, 3, c.points, 0.5, c.toKm, 3);
    std::vector<int> all;
    for (size_t s = 0; s < c.specs.size(); ++s) all.push_back(int(s));
    const CCalibrationResult r = CalibrateModel(doc, all, settings);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
    EXPECT_TRUE(r.stations.empty() && r.points.empty()) << c.what;
  }
}

TEST(Calibration, AntennaDetailsMayCarryTheirUnits) {
  // Power, gain and height as the antenna dialog holds them; the project in feet.
  struct CCase {
    const char* power;
    const char* gain;
    const char* height;
    double eirp, heightM;
  };
  const CCase cases[] = {
      {"43", "7", "100", 50, 30.48},     {"43 dBm", "12 dBi", "30 m", 55, 30},
      {" 40dBm ", "7.85 dBd", "98.4 ft", 50, 29.99232}, {"40", "", "", 40, 30},
  };
  for (const CCase& c : cases) {
    CTesselData doc = Project({{c.power, c.gain, c.height}});
    doc.metresPerUnit = 0.3048;
    DrawPoints(doc, 0, DefaultConstants(PropagationModel::HataUrban, 900, 1.5), 1.5, 3, 100, 0.5, 5, 2);
    const CCalibrationResult r = CalibrateModel(doc, {0}, CCalibrationSettings{});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.stations[0].eirpDbm, c.eirp, 1e-9) << c.power << " " << c.gain;
    EXPECT_NEAR(r.stations[0].baseHeightM, c.heightM, 1e-9) << c.height;
    EXPECT_EQ(r.stations[0].heightAssumed, std::string(c.height).empty());
    // A bare height in a project shown in feet is said to be read in feet.
    bool feetNote = false;
    for (const std::string& note : r.notes) feetNote = feetNote || note.find("are read in feet") != std::string::npos;
    EXPECT_EQ(feetNote, std::string(c.height) == "100") << c.height;
  }
}

TEST(Calibration, LeeCheckCountsSamplesPerFortyWavelengths) {
  // 900 MHz: 40 wavelengths are 13.32 m. Readings of 4 samples every 0.5 m: a window is
  // closed by the reading 13.5 m on and holds 27 readings, 108 samples over 13.5 m; every
  // 2 m, 7 readings (28 samples) over 14 m: too fast.
  const double window = 40 * 299792458.0 / 900e6;
  for (const auto& [step, samples, met] :
       {std::tuple{0.5, 108 * window / 13.5, true}, std::tuple{2.0, 28 * window / 14, false}}) {
    CTesselData doc = Project({{}});
    for (int i = 0; i < 2000; ++i) doc.baseStations[0].rawReadings.emplace_back(0, step * i, -80, 4);
    const CLeeCheck lee = CheckLeeCriterion(doc, 0);
    EXPECT_NEAR(lee.windowMetres, 13.3241, 1e-3);
    EXPECT_NEAR(lee.medianSamples, samples, 1e-9) << step;
    EXPECT_EQ(lee.met, met) << step;
    EXPECT_EQ(lee.shareBelow, met ? 0.0 : 1.0);
  }
  // A logger reading 10 times a second at one GPS fix a second, driven at 12 m/s: windows
  // of two fixes, 20 samples over 24 m, stand for 11.1 samples per 40 wavelengths.
  CTesselData doc = Project({{}});
  for (int fix = 0; fix < 300; ++fix)
    for (int k = 0; k < 10; ++k) doc.baseStations[0].rawReadings.emplace_back(0, 12.0 * fix, -80, 1);
  EXPECT_NEAR(CheckLeeCriterion(doc, 0).medianSamples, 20 * window / 24, 1e-9);
}

TEST(Calibration, ShownNumbersHaveNoNegativeZero) {
  EXPECT_EQ(FormatShownNumber("%.2f", -1e-12), "0.00");
  EXPECT_EQ(FormatShownNumber("Mean error %.2f dB", -0.004), "Mean error 0.00 dB");
  EXPECT_EQ(FormatShownNumber("%.2f", -0.006), "-0.01");
  EXPECT_EQ(FormatShownNumber("a - b = %.1f", -0.01), "a - b = 0.0");
  EXPECT_EQ(FormatShownNumber("%.0f", -3.2), "-3");
}
