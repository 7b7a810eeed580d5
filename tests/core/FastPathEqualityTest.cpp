// The fast paths of placing, averaging, clustering and the candidate search against the
// rules written out plainly (GroundDistance at every step, linear scans, one candidate at
// a time): results must agree bit for bit, ties and thresholds included.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <tuple>

#include "analysis/Averaging.h"
#include "analysis/Distance.h"
#include "analysis/Fitting.h"
#include "analysis/Parallel.h"
#include "analysis/Placing.h"
#include "analysis/Regression.h"
#include "mapping/GroundDistance.h"
#include "support/SurveyFixtures.h"

namespace {

// Stands for "no limit" in the averaging rule and serves as one of the limits tried around each
// distance.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares bit patterns, which is stricter than ==: 0.0 and -0.0 differ, and two NaNs match only
// when their bits do.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

::testing::AssertionResult SameData(const std::vector<CData>& a, const std::vector<CData>& b) {
  // Sizes are compared first; the entries are then compared one by one, reporting the first that
  // differs.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    // Position and level must match bit for bit and the count exactly.
    if (!SameBits(a[i].y, b[i].y) || !SameBits(a[i].x, b[i].x) || !SameBits(a[i].rssiDbm, b[i].rssiDbm) ||
        a[i].count != b[i].count)
      return ::testing::AssertionFailure() << "entry " << i << ": (" << a[i].y << ", " << a[i].x << ", "
                                           << a[i].rssiDbm << ", " << a[i].count << ") and (" << b[i].y << ", "
                                           << b[i].x << ", " << b[i].rssiDbm << ", " << b[i].count << ")";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameClusters(const std::vector<Cluster>& a, const std::vector<Cluster>& b) {
  // Clusters must match in order: centre, count and radius bit for bit, and the member indices in
  // the same order.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameBits(a[i].centreX, b[i].centreX) || !SameBits(a[i].centreY, b[i].centreY) || a[i].count != b[i].count ||
        !SameBits(a[i].radius, b[i].radius) || a[i].members != b[i].members)
      return ::testing::AssertionFailure() << "cluster " << i;
  }
  return ::testing::AssertionSuccess();
}

// ---- The rules, plainly. ----

struct CMergedPath {
  // The merged readings and three side lists run in parallel, one entry per run of repeated
  // positions.
  std::vector<CData> entries;
  std::vector<int32_t> fixKinds;
  std::vector<int32_t> speeds;
  std::vector<int32_t> heights;
};

// A run lasts while each reading lies within 0.001 ground distance of the run's first reading; the
// distance is measured from that first reading, not from the previous one. Each run becomes one
// entry.
CMergedPath ReferenceMerge(const std::vector<CData>& work, const CWorkSideLists& side) {
  CMergedPath out;
  // An entry takes the first reading's position, the plain mean of the levels, and the lowest fix
  // kind. Counts, speeds and heights are summed and divided with integer division, so counts 1, 2
  // and 2 give 5 / 3 = 1.
  auto emit = [&](size_t from, size_t to) {
    const auto members = int64_t(to - from);
    double levels = 0;
    int64_t counts = 0, speeds = 0, heights = 0;
    int32_t fix = std::numeric_limits<int32_t>::max();
    for (size_t i = from; i < to; ++i) {
      levels += work[i].rssiDbm;
      counts += work[i].count;
      speeds += side.speeds[i];
      heights += side.heights[i];
      fix = std::min(fix, side.fixKinds[i]);
    }
    out.entries.emplace_back(work[from].y, work[from].x, levels / double(members), int32_t(counts / members));
    out.fixKinds.push_back(fix);
    out.speeds.push_back(int32_t(speeds / members));
    out.heights.push_back(int32_t(heights / members));
  };
  size_t first = 0;
  for (size_t i = 1; i < work.size(); ++i) {
    // Only a distance strictly above 0.001 starts a new run; a reading exactly at 0.001 stays in
    // the current run.
    if (GroundDistance(work[first].y, work[first].x, work[i].y, work[i].x) > 0.001) {
      emit(first, i);
      first = i;
    }
  }
  // The last run is emitted after the loop; empty input yields no entries.
  if (!work.empty()) emit(first, work.size());
  return out;
}

// A point starts at raw[start]. Later readings within the window of that start are summed,
// weighted by count, but only if they lie farther than the spacing from the last reading added.
// The first reading outside the window closes the point and starts the next. The point's time is
// its start reading's time.
void ReferenceAverage(bool planar, double f, double k, const std::vector<CData>& raw,
                      const std::vector<CTimeData>& times, std::vector<CData>& points,
                      std::vector<CTimeData>& pointTimes) {
  points.clear();
  pointTimes.clear();
  if (raw.empty()) return;
  // For example, at 900 MHz with k = 40 the window is 40 * 300 / 900 = 13.33 and the spacing 114 /
  // 900 = 0.1267. With f at 0 or below both are infinite: every reading is in the window and none
  // is far enough away, so a single point is made from raw[0] alone.
  const double window = f > 0 ? k * 300 / f : kInf;
  const double spacing = f > 0 ? 114 / f : kInf;
  auto distance = [&](const CData& a, const CData& b) { return PositionDistance(planar, a.y, a.x, b.y, b.x); };
  size_t start = 0, last = 0;
  double sum = raw[0].count * raw[0].rssiDbm;
  double n = raw[0].count;
  CTimeData time = times[0];
  auto close = [&](int32_t lastCount, size_t end) {
    // The negated test also skips the point when n is NaN, not only when the counts sum to zero.
    if (!(n > 0)) return;
    CData p;
    p.rssiDbm = sum / n;
    p.count = int32_t(n);
    // If n equals the count of the reading just before the break, as when the point holds one
    // reading, the point sits at its start. Otherwise it sits at the midpoint of the start and the
    // end reading.
    if (double(lastCount) == n) {
      p.y = raw[start].y;
      p.x = raw[start].x;
    } else {
      p.y = (raw[start].y + raw[end].y) / 2;
      p.x = (raw[start].x + raw[end].x) / 2;
    }
    points.push_back(p);
    pointTimes.push_back(time);
  };
  for (size_t i = 1; i < raw.size(); ++i) {
    // Strictly below the window: a reading exactly one window from the start closes the point. The
    // window-tie test depends on this.
    if (distance(raw[start], raw[i]) < window) {
      if (distance(raw[last], raw[i]) > spacing) {
        sum += raw[i].count * raw[i].rssiDbm;
        n += raw[i].count;
        last = i;
      }
    } else {
      close(raw[i - 1].count, last);
      start = last = i;
      sum = raw[i].count * raw[i].rssiDbm;
      n = raw[i].count;
      time = times[i];
    }
  }
  // The final point is closed with the last reading as both the reading before the break and the
  // end.
  if (n > 0) close(raw.back().count, raw.size() - 1);
}

// Straight-line distance in the plane, used by the clustering rule on metre coordinates.
double PlainDistance(double x1, double y1, double x2, double y2) {
  const double dx = x1 - x2;
  const double dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

// Points are taken in order. A point within 500 of its predecessor joins the current cluster.
// Otherwise the first cluster, in creation order, whose centre lies within 1500 takes it and
// becomes current. Failing both, the point starts a new cluster. A NaN coordinate fails every
// comparison, so such a point always starts its own cluster.
std::vector<Cluster> ReferenceClusters(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<Cluster> clusters;
  if (xs.empty()) return clusters;
  auto start = [&](size_t i) {
    Cluster c;
    c.centreX = xs[i];
    c.centreY = ys[i];
    c.count = 1;
    c.members.push_back(int32_t(i));
    clusters.push_back(c);
    return clusters.size() - 1;
  };
  // The centre is a running mean. The radius is the largest distance from any joining point to the
  // centre as it stands after that point was added.
  auto join = [&](size_t ci, size_t i) {
    Cluster& c = clusters[ci];
    c.centreX = (c.centreX * c.count + xs[i]) / (c.count + 1);
    c.centreY = (c.centreY * c.count + ys[i]) / (c.count + 1);
    ++c.count;
    c.members.push_back(int32_t(i));
    c.radius = std::max(c.radius, PlainDistance(xs[i], ys[i], c.centreX, c.centreY));
  };
  size_t current = start(0);
  for (size_t i = 1; i < xs.size(); ++i) {
    if (PlainDistance(xs[i], ys[i], xs[i - 1], ys[i - 1]) < 500) {
      join(current, i);
      continue;
    }
    size_t found = clusters.size();
    for (size_t c = 0; c < clusters.size() && found == clusters.size(); ++c)
      if (PlainDistance(xs[i], ys[i], clusters[c].centreX, clusters[c].centreY) < 1500) found = c;
    if (found < clusters.size()) {
      join(found, i);
      current = found;
    } else {
      current = start(i);
    }
  }
  // Each surviving cluster absorbs every later one whose centre lies within 2000. It takes their
  // members but keeps its own centre, count and radius. An absorbed cluster absorbs nothing.
  std::vector<bool> absorbed(clusters.size(), false);
  for (size_t c = 0; c < clusters.size(); ++c) {
    if (absorbed[c]) continue;
    for (size_t j = c + 1; j < clusters.size(); ++j) {
      if (absorbed[j]) continue;
      // Distances are measured between the stored centres, so absorbing a cluster does not move
      // the centre used for later comparisons.
      if (PlainDistance(clusters[c].centreX, clusters[c].centreY, clusters[j].centreX, clusters[j].centreY) < 2000) {
        absorbed[j] = true;
        clusters[c].members.insert(clusters[c].members.end(), clusters[j].members.begin(),
                                   clusters[j].members.end());
      }
    }
  }
  // The survivors are kept in creation order.
  std::vector<Cluster> result;
  for (size_t c = 0; c < clusters.size(); ++c)
    if (!absorbed[c]) result.push_back(clusters[c]);
  return result;
}

// Metres east and north of the station's box corner, as the split rule measures them.
void ReferenceCornerMetres(const CAPInfo& bs, bool planar, std::vector<double>& xs, std::vector<double>& ys) {
  xs.clear();
  ys.clear();
  const double oy = bs.coverageOrigin.y;
  const double ox = bs.coverageOrigin.x;
  for (const CData& r : bs.rawReadings) {
    // Planar positions are used as they stand. Ground positions become the ground distance from
    // the origin along its latitude to the reading's longitude, and along its longitude to the
    // reading's latitude.
    xs.push_back(planar ? r.x : GroundDistance(oy, ox, oy, r.x));
    ys.push_back(planar ? r.y : GroundDistance(oy, ox, r.y, ox));
  }
}

// The GPS model fit with its plausibility loop, one try at a time.
CModelFit ReferenceFitLocated(const CTesselData& doc, const CAPInfo& station, const CCandidateSearch* search) {
  const auto& points = station.points;
  std::vector<double> levels;
  for (const CData& p : points) levels.push_back(p.rssiDbm);
  std::vector<double> logs(points.size());
  CDataGeo position = station.position;
  // Fits the slope of the levels against log10 of the distances from a trial position. The first
  // fit replaces a zero distance with 1e-20; a nudged fit instead adds 1e-20 to every distance.
  auto fitFrom = [&](const CDataGeo& at, bool nudged) {
    for (size_t k = 0; k < points.size(); ++k) {
      const double d = PositionDistance(doc, at.y, at.x, points[k].y, points[k].x);
      logs[k] = nudged ? std::log10(d + 1e-20) : std::log10(d > 0 ? d : 1e-20);
    }
    return RegressionSlope(levels, logs);
  };
  CModelFit fit;
  double a = fitFrom(position, false);
  // The loop runs only with a search that has a best candidate and a score for every candidate.
  // Without one, the station's own position is fitted once.
  if (search && search->best >= 0 && search->scores.size() == size_t(kCandidateCount)) {
    std::vector<double> scores(static_cast<size_t>(kCandidateCount));
    // The order of tries comes from the exact scores, not the fast ones.
    for (int c = 0; c < kCandidateCount; ++c) scores[size_t(c)] = search->ExactScore(c);
    std::vector<bool> used(size_t(kCandidateCount), false);
    int current = search->best;
    // While the slope lies strictly between -19 and 15, the current candidate is marked used and
    // the unused candidate with the smallest score is tried next. The comparison is strict, so the
    // lowest index wins among equal scores.
    while (-19 < a && a < 15 && fit.tries < kCandidateCount) {
      used[size_t(current)] = true;
      int next = -1;
      for (int c = 0; c < kCandidateCount; ++c)
        if (!used[size_t(c)] && (next < 0 || scores[size_t(c)] < scores[size_t(next)])) next = c;
      // Every candidate has been used. The best one started out marked, so at most kCandidateCount
      // - 1 tries are made.
      if (next < 0) break;
      current = next;
      position = search->Position(current);
      a = fitFrom(position, true);
      ++fit.tries;
    }
  }
  // The intercept makes the line pass through the mean level and the mean log distance. Sigma is
  // the sample deviation of the residuals, and the position is the last one tried.
  fit.slope = a;
  fit.meanLevel = Mean(levels);
  fit.intercept = fit.meanLevel - a * Mean(logs);
  std::vector<double> residuals;
  for (size_t k = 0; k < points.size(); ++k) residuals.push_back(levels[k] - a * logs[k] - fit.intercept);
  fit.sigma = SampleDeviation(residuals);
  fit.modelPosition = position;
  return fit;
}

// A position `north` and `east` metres from (lat, lon) on the ground-distance sphere.
CData Offset(const CData& from, double north, double east) {
  double lat = 0;
  double lon = 0;
  // The new position keeps the reading's level and count.
  OffsetDegrees(from.y, from.x, north, east, lat, lon);
  return CData(lat, lon, from.rssiDbm, from.count);
}

}  // namespace

// Whenever Bound gives limits, they must bracket the exact ground distance. GroundBelow and
// GroundAbove must answer exactly as strict comparisons with that distance would, for limits at,
// beside and far from it.
TEST(NearGroundBounds, HoldTheGroundDistanceAndDecideThresholdsAsItDoes) {
  CNoise noise(4242);
  CNearGroundBounds bounds;
  int bounded = 0;
  int decidedFast = 0;
  for (int k = 0; k < 40000; ++k) {
    const double lat1 = noise.Next(89.99);
    const double lon1 = noise.Next(179.9);
    // Identical, pure north-south, pure east-west, tiny and up to a kilometre apart.
    const int shape = k % 6;
    // The scale cycles every six pairs through offsets of 1e-9, 1e-6, 1e-4 and 1e-2 degrees.
    const double scale = (k / 6) % 4 == 0 ? 1e-9 : (k / 6) % 4 == 1 ? 1e-6 : (k / 6) % 4 == 2 ? 1e-4 : 1e-2;
    // Shape 0 keeps both coordinates, shape 1 keeps the longitude, shape 2 keeps the latitude, and
    // shapes 3 to 5 move both.
    const double lat2 = shape == 0 || shape == 2 ? lat1 : lat1 + noise.Next(scale);
    const double lon2 = shape == 0 || shape == 1 ? lon1 : lon1 + noise.Next(scale);
    const double exact = GroundDistance(lat1, lon1, lat2, lon2);
    const CGroundAngles p(lat1, lon1);
    const CGroundAngles q(lat2, lon2);
    double lo = 0;
    double hi = 0;
    if (bounds.Bound(p, q, lo, hi)) {
      ++bounded;
      ASSERT_LE(lo, exact) << lat1 << " " << lon1 << " " << lat2 << " " << lon2;
      ASSERT_GE(hi, exact) << lat1 << " " << lon1 << " " << lat2 << " " << lon2;
    }
    // Limits at the distance itself (ties), one ulp either side and a little further.
    for (double limit : {exact, std::nextafter(exact, 0.0), std::nextafter(exact, kInf), exact * (1 - 1e-6),
                         exact * (1 + 1e-6), exact * 0.99, exact * 1.01, 0.0, 0.001, kInf}) {
      int calls = 0;
      // Returns the precomputed exact distance and counts the calls, so a decision made without a
      // call shows the bounds settled it.
      auto measure = [&] {
        ++calls;
        return exact;
      };
      // At the tie limit, where limit equals exact, both calls must return false.
      ASSERT_EQ(GroundBelow(bounds, p, q, limit, measure), exact < limit) << exact << " " << limit;
      ASSERT_EQ(GroundAbove(bounds, p, q, limit, measure), exact > limit) << exact << " " << limit;
      if (calls == 0) ++decidedFast;
    }
  }
  // The bounds are not vacuous: most pairs are bounded and most decisions need no trigonometry.
  EXPECT_GT(bounded, 20000);
  // There are 40000 pairs with 10 limits each, so 400000 decisions; more than 100000 must be
  // settled without measuring.
  EXPECT_GT(decidedFast, 100000);

  // Near the poles, far apart or not finite: no bounds, the exact distance decides.
  double lo = 0;
  double hi = 0;
  EXPECT_FALSE(bounds.Bound(CGroundAngles(89.9, 7), CGroundAngles(89.9, 7.00001), lo, hi));
  EXPECT_FALSE(bounds.Bound(CGroundAngles(45, 7), CGroundAngles(45.1, 7), lo, hi));
  EXPECT_FALSE(bounds.Bound(CGroundAngles(NAN, 7), CGroundAngles(45, 7), lo, hi));
  EXPECT_FALSE(bounds.Bound(CGroundAngles(45, 7), CGroundAngles(45, INFINITY), lo, hi));
  // A position that is not a number gives no bounds, and a NaN distance is neither below nor above
  // the limit.
  EXPECT_FALSE(GroundBelow(bounds, CGroundAngles(NAN, 7), CGroundAngles(45, 7), 1.0, [] { return double(NAN); }));
}

// Starting latitudes include the equator's neighbourhood and 89.95, near the pole, where a degree
// of longitude is short.
TEST(MergeRepeatedPositions, AgreesWithThePlainRule) {
  CNoise noise(77);
  for (double lat0 : {45.3, -62.0, 0.001, 89.95}) {
    CTesselData doc;
    CWorkSideLists side;
    CData at(lat0, 7.2, 0, 0);
    for (int i = 0; i < 6000; ++i) {
      // Repeats, sub-millimetre moves, moves within a hair of 1 mm and ordinary steps.
      const int kind = int(std::fabs(noise.Next(6)));
      double step = 0;
      if (kind == 1) step = 0.0009 * std::fabs(noise.Next(1));
      if (kind == 2) step = 0.001 * (1 + noise.Next(1e-9));
      if (kind == 3) step = 0.001 * (1 + noise.Next(1e-3));
      if (kind >= 4) step = std::fabs(noise.Next(3));
      const double heading = noise.Next(3.14159265);
      if (kind != 0) at = Offset(at, step * std::cos(heading), step * std::sin(heading));
      doc.readingsWork.emplace_back(at.y, at.x, -60 + noise.Next(40), int32_t(std::fabs(noise.Next(4))));
      side.fixKinds.push_back(int32_t(std::fabs(noise.Next(3))));
      side.speeds.push_back(int32_t(noise.Next(100)));
      side.heights.push_back(int32_t(noise.Next(2000)));
    }
    // The reference is computed first, because MergeRepeatedPositions writes its results into the
    // document.
    const CMergedPath expected = ReferenceMerge(doc.readingsWork, side);
    MergeRepeatedPositions(doc, side);
    EXPECT_TRUE(SameData(doc.readingsAll, expected.entries)) << lat0;
    EXPECT_EQ(doc.pointFixQuality, expected.fixKinds);
    EXPECT_EQ(doc.pathPointSpeeds, expected.speeds);
    EXPECT_EQ(doc.pathPointHeights, expected.heights);
    EXPECT_GT(expected.entries.size(), 2000u);  // the walk did move
  }
}

// Ground positions at several latitudes, one near the pole, and planar positions, at frequencies
// that change the window and the spacing.
TEST(SpatialAverage, AgreesWithThePlainRule) {
  CNoise noise(31);
  struct Case {
    bool planar;
    double lat0;
    double frequency;
    double k;
  };
  for (const Case& c : {Case{false, 45.3, 900, 40}, Case{false, -33.9, 450, 40}, Case{false, 70.2, 1800, 10},
                        Case{false, 89.97, 900, 40}, Case{true, 0, 900, 40}, Case{true, 0, 1800, 10}}) {
    CTesselData doc;
    doc.planarPositions = c.planar ? 1 : 0;
    doc.baseStations.resize(1);
    doc.channels.resize(1);
    CAPInfo& bs = doc.baseStations[0];
    bs.frequencyMHz = c.frequency;
    // The same window and spacing as the averaging rule, so the steps below can land right beside
    // them.
    const double window = c.k * 300 / c.frequency;
    const double spacing = 114 / c.frequency;
    CData at(c.lat0, 7.0, 0, 1);
    for (int i = 0; i < 20000; ++i) {
      // Steps of ordinary drives, and steps within a hair of the spacing and the window.
      const int kind = int(std::fabs(noise.Next(5)));
      double step = 0.1 * std::fabs(noise.Next(1));
      if (kind == 1) step = spacing * (1 + noise.Next(1e-6));
      if (kind == 2) step = spacing * (1 + noise.Next(1e-3));
      if (kind == 3) step = window / 3 * (1 + noise.Next(1e-6));
      const double heading = noise.Next(3.14159265);
      const double north = step * std::cos(heading);
      const double east = step * std::sin(heading);
      // Planar positions move by metres directly; ground positions move along the sphere.
      at = c.planar ? CData(at.y + north, at.x + east, 0, 0) : Offset(at, north, east);
      bs.rawReadings.emplace_back(at.y, at.x, -50 + noise.Next(40), int32_t(std::fabs(noise.Next(3))));
      CTimeData t;
      // Each reading gets a distinct minute and second, up to 20000 readings, so a point's time
      // shows which reading started it.
      t.second = uint8_t(i % 60);
      t.minute = uint8_t(i / 60 % 60);
      doc.channels[0].readingTimes.push_back(t);
    }
    std::vector<CData> points;
    std::vector<CTimeData> times;
    ReferenceAverage(c.planar, c.frequency, c.k, bs.rawReadings, doc.channels[0].readingTimes, points, times);
    SpatialAverage(doc, 0, c.k);
    EXPECT_TRUE(SameData(bs.points, points)) << c.lat0 << " " << c.frequency;
    EXPECT_EQ(doc.channels[0].pointTimes, times);
    EXPECT_GT(points.size(), 100u);
  }
}

// Checks that a reading exactly one window from the start is outside the window.
TEST(SpatialAverage, WindowTiesAreNotWithinTheWindow) {
  // Two readings exactly one window apart: W = k * 300 / 300 equals their ground distance.
  const CData a(45.0, 7.0, -60, 1);
  const CData b = Offset(a, 3.0, 4.0);
  const double d = GroundDistance(a.y, a.x, b.y, b.x);
  // The loops step k by ulps until k * 300 / 300 rounds to d exactly, since the multiplication and
  // division can round k away from d.
  double k = d;
  while (k * 300 / 300 < d) k = std::nextafter(k, kInf);
  while (k * 300 / 300 > d) k = std::nextafter(k, 0.0);
  ASSERT_EQ(k * 300 / 300, d);
  // With the window equal to the distance the two readings stay two points; one ulp wider, they
  // make one point.
  for (double window : {k, std::nextafter(k, kInf)}) {
    CTesselData doc;
    doc.baseStations.resize(1);
    doc.channels.resize(1);
    doc.baseStations[0].frequencyMHz = 300;
    doc.baseStations[0].rawReadings = {a, b};
    doc.channels[0].readingTimes.assign(2, CTimeData());
    std::vector<CData> points;
    std::vector<CTimeData> times;
    ReferenceAverage(false, 300, window, doc.baseStations[0].rawReadings, doc.channels[0].readingTimes, points,
                     times);
    SpatialAverage(doc, 0, window);
    EXPECT_TRUE(SameData(doc.baseStations[0].points, points));
    EXPECT_EQ(points.size(), window == k ? 2u : 1u);
  }
}

// Averaging every station at once must give each station the same points and times as averaging it
// alone.
TEST(SpatialAverageAll, GivesEveryStationWhatSpatialAverageGivesIt) {
  CTesselData doc;
  const auto route = SerpentineRoute(2000, 600, 100, 0.7);
  auto drive = GenerateDrive(45.2, 7.1, route,
                             {CTransmitter{450, 100, 200, -30, -30}, CTransmitter{900, 500, 1500, -35, -20},
                              CTransmitter{1800, 300, 900, -25, -40}},
                             4, 9);
  AddGpsFile(doc, "drive", drive);
  CSilentFeedback feedback;
  // Placing the readings of the three transmitters must yield exactly three stations.
  PlaceGpsReadings(doc, feedback);
  ASSERT_EQ(doc.baseStations.size(), 3u);
  SpatialAverageAll(doc, 40);
  for (int s = 0; s < 3; ++s) {
    // Copies are taken before SpatialAverage overwrites the station's points and times.
    const std::vector<CData> all = doc.baseStations[size_t(s)].points;
    const std::vector<CTimeData> allTimes = doc.channels[size_t(s)].pointTimes;
    SpatialAverage(doc, s, 40);
    EXPECT_TRUE(SameData(all, doc.baseStations[size_t(s)].points)) << s;
    EXPECT_EQ(allTimes, doc.channels[size_t(s)].pointTimes);
  }
}

// Random walks whose steps and jumps fall near the 500, 1500 and 2000 thresholds, including walks
// at coordinates around 1e15.
TEST(ClusterPositions, AgreesWithThePlainRule) {
  CNoise noise(5);
  struct Case {
    const char* what;
    double step;    // typical step between points
    double jump;    // occasional jump
    double origin;  // where the walk starts (astronomical values test the cell index's edge)
  };
  for (const Case& c : {Case{"walk with jumps near the thresholds", 120, 1500, 0},
                        Case{"town hopping", 400, 2000, -3000},
                        // Around the edge of the cell index (1e12 cells of 1501.5 m, 2002 m when merging).
                        Case{"at the join grid's edge", 300, 1600, 1.5015e15},
                        Case{"at the merge grid's edge", 300, 2100, -2.002e15},
                        Case{"dense", 20, 510, 1e6}}) {
    std::vector<double> xs, ys;
    double x = c.origin, y = c.origin;
    for (int i = 0; i < 4000; ++i) {
      // A step is a jump when the absolute noise is below 0.03.
      const bool jump = std::fabs(noise.Next(1)) < 0.03;
      const double length = jump ? c.jump * (1 + noise.Next(0.05)) : c.step * std::fabs(noise.Next(1));
      const double heading = noise.Next(3.14159265);
      x += length * std::cos(heading);
      y += length * std::sin(heading);
      xs.push_back(x);
      ys.push_back(y);
    }
    EXPECT_TRUE(SameClusters(ClusterPositions(xs, ys, int(xs.size())), ReferenceClusters(xs, ys))) << c.what;
  }
  // Centres exactly at the join and merge distances, cells' edges and unusable values.
  for (const auto& xs : std::vector<std::vector<double>>{{0, 1500, 0, 1500},
                                                         {0, 500, 1000, 1500, 2000, 3500, 5500},
                                                         {1501.5, 3003, 3003 + 1500, 0},
                                                         // A join and a merge across the index's outer edge.
                                                         {1.5015e15 - 100, 1.5015e15 + 500},
                                                         {2.002e15 + 100, 2.002e15 - 1700},
                                                         {0, NAN, 10, INFINITY, -INFINITY, 20, 1e300, -1e300}}) {
    // For {0, 1500, 0, 1500}: 1500 is not strictly within either threshold, so the second point
    // starts a cluster. The third joins the cluster at 0 and the fourth the cluster at 1500. The
    // centres, 1500 apart, then merge into one cluster with members 0, 2, 1, 3.
    const std::vector<double> ys(xs.size(), 0.0);
    EXPECT_TRUE(SameClusters(ClusterPositions(xs, ys, int(xs.size())), ReferenceClusters(xs, ys)));
  }
}

// Stations of one drive read at the same points, as a scanning receiver logs them.
CTesselData DriveStations(bool planar, size_t count) {
  // The same path serves every station, so the stations share reading positions except where
  // changed below.
  CTesselData doc;
  doc.planarPositions = planar ? 1 : 0;
  CNoise noise(planar ? 3 : 8);
  std::vector<CData> path;
  CData at(44.9, 7.3, 0, 1);
  for (int i = 0; i < 9000; ++i) {
    // Straight stretches north and east (repeating one coordinate exactly) and jumps.
    const double step = i % 3000 == 2999 ? 4000 : 2 * std::fabs(noise.Next(1));
    // The walk goes north for 250 steps and then east for 250, so one coordinate repeats exactly
    // along each stretch.
    const bool northward = i % 500 < 250;
    const double north = northward ? step : 0;
    const double east = northward ? 0 : step;
    at = planar ? CData(at.y + north, at.x + east, 0, 1) : Offset(at, north, east);
    path.push_back(at);
  }
  const double frequencies[] = {450, 900, 1800, 2100};
  for (size_t s = 0; s < count; ++s) {
    CAPInfo bs;
    bs.frequencyMHz = frequencies[s];
    bs.name = "RV1";
    CChanInfo channel;
    for (size_t i = 0; i < path.size(); ++i) {
      // The third station misses some points; the fourth was read elsewhere.
      if (s == 2 && i % 7 == 3) continue;
      // The fourth station is shifted by 0.01 and 0.02 in y and x, in degrees or plane units.
      CData r = s == 3 ? CData(path[i].y + 0.01, path[i].x + 0.02, 0, 1) : path[i];
      // Levels fall with the station number and cycle with period 13 along the path.
      r.rssiDbm = -70 - double(s) - double(i % 13);
      bs.rawReadings.push_back(r);
      CTimeData t;
      t.second = uint8_t(i % 60);
      t.minute = uint8_t(i / 60 % 60);
      channel.readingTimes.push_back(t);
    }
    UpdateReadingBox(bs);
    doc.baseStations.push_back(bs);
    doc.channels.push_back(channel);
  }
  // One file entry per station.
  doc.apFiles.resize(count);
  return doc;
}

// Each station is clustered on metres from its corner, and every cluster becomes a separate
// station piece.
TEST(SplitChannelsByCluster, AgreesWithThePlainRule) {
  for (bool planar : {false, true}) {
    // doc.clusters keeps the last station's clusters: each station in turn is the last.
    for (size_t count = 1; count <= 4; ++count) {
      CTesselData doc = DriveStations(planar, count);
      // A copy is taken before splitting, since the split replaces the document's stations.
      const std::vector<CAPInfo> before = doc.baseStations;
      std::vector<std::vector<Cluster>> expected;
      std::vector<double> xs, ys;
      for (const CAPInfo& bs : before) {
        ReferenceCornerMetres(bs, planar, xs, ys);
        expected.push_back(ReferenceClusters(xs, ys));
      }
      SplitChannelsByCluster(doc);

      EXPECT_TRUE(SameClusters(doc.clusters, expected.back())) << planar << " " << count;
      size_t piece = 0;
      // The pieces appear station by station, cluster by cluster. Each piece holds its cluster's
      // readings in ascending index order.
      for (size_t s = 0; s < before.size(); ++s) {
        const auto& clusters = expected[s];
        ASSERT_GT(clusters.size(), 1u);  // the jumps split every station
        for (size_t j = 0; j < clusters.size(); ++j, ++piece) {
          ASSERT_LT(piece, doc.baseStations.size());
          std::vector<int32_t> members = clusters[j].members;
          std::sort(members.begin(), members.end());
          std::vector<CData> readings;
          for (int32_t m : members) readings.push_back(before[s].rawReadings[size_t(m)]);
          EXPECT_TRUE(SameData(doc.baseStations[piece].rawReadings, readings)) << s << " " << j;
          // Each piece is named after its station plus "BS #" and the 1-based cluster number, so
          // the second cluster of RV1 is "RV1BS #2".
          EXPECT_EQ(doc.baseStations[piece].name, "RV1BS #" + std::to_string(j + 1));
          EXPECT_EQ(doc.channels[piece].readingTimes.size(), readings.size());
        }
      }
      EXPECT_EQ(piece, doc.baseStations.size());
    }
  }
}

// Every fast score must lie within its bound of the plain score, and a bound of 0 must mean the
// score is exact. The chosen candidate must be the plain best.
TEST(CandidateSearch, ScoresAgreeWithCandidateScore) {
  CNoise noise(12);
  struct Case {
    bool planar;
    int points;
    bool weak;  // most points below -116 dBm: the fit set is every point
  };
  for (const Case& c : {Case{true, 150, false}, Case{true, 30, false}, Case{false, 700, false},
                        Case{false, 600, true}, Case{true, 40, false}}) {
    CTesselData doc;
    doc.planarPositions = c.planar ? 1 : 0;
    doc.baseStations.resize(1);
    doc.channels.resize(1);
    CAPInfo& bs = doc.baseStations[0];
    for (int k = 0; k < c.points; ++k) {
      const double north = noise.Next(800);
      const double east = noise.Next(800);
      // The levels fall with distance from a transmitter at 120 north and 40 west; the distance is
      // floored at 1.
      const double d = std::max(1.0, std::hypot(north - 120, east + 40));
      // In weak cases four points in five sit at -125, below the fit threshold.
      const double level = (c.weak && k % 5 ? -125 : -30 * std::log10(d) - 20) + noise.Next(3);
      if (c.planar) {
        bs.points.emplace_back(north, east, level, 1);
      } else {
        bs.points.push_back(Offset(CData(45.1, 7.4, level, 1), north, east));
      }
    }
    // A strong point on a lattice node: some candidates stand on a point and are ruled out.
    if (c.points == 40) bs.points.emplace_back(0, 0, 0, 1);
    const CCandidateSearch search = SearchCandidates(doc, bs);
    ASSERT_EQ(search.scores.size(), size_t(kCandidateCount));
    std::vector<double> fy, fx, fl;
    // The fit set indexes the points and their plane positions, and the plain scores are computed
    // from the same values.
    for (int k : search.fitSet) {
      fy.push_back(search.planeY[size_t(k)]);
      fx.push_back(search.planeX[size_t(k)]);
      fl.push_back(bs.points[size_t(k)].rssiDbm);
    }
    int ruledOut = 0;
    int exact = 0;
    int plainBest = 0;
    std::vector<double> plain(static_cast<size_t>(kCandidateCount));
    for (int i = 0; i < kCandidatesPerAxis; ++i) {
      for (int j = 0; j < kCandidatesPerAxis; ++j) {
        // Candidate c sits on row i (its Y value) and column j (its X value); c =
        // kCandidatesPerAxis * i + j.
        const int c = kCandidatesPerAxis * i + j;
        const double expected = CandidateScore(fy, fx, fl, search.meanAll, search.candidatesY[size_t(i)],
                                               search.candidatesX[size_t(j)]);
        plain[size_t(c)] = expected;
        // The comparison is strict, so the lowest index wins among equal plain scores.
        if (expected < plain[size_t(plainBest)]) plainBest = c;
        const double got = search.scores[size_t(c)];
        const double bound = search.scoreBounds[size_t(c)];
        // A score marked exact is the plain one bit for bit; a fast one lies within its bound.
        if (bound == 0) {
          ASSERT_TRUE(SameBits(got, expected)) << i << " " << j << ": " << got << " " << expected;
          ++exact;
        } else {
          ASSERT_LE(std::fabs(got - expected), bound) << i << " " << j;
        }
        // Whatever the fast score, ExactScore must give the plain score bit for bit.
        ASSERT_TRUE(SameBits(search.ExactScore(c), expected)) << i << " " << j;
        // An infinite score marks a candidate that is ruled out.
        if (got == kInf) ++ruledOut;
      }
    }
    EXPECT_EQ(search.best, plainBest);
    EXPECT_GE(exact, 1);
    if (c.points == 40) {
      // Only the case with a point on a lattice node must rule out some candidates.
      EXPECT_GT(ruledOut, 0);
    }
  }
}

// Slopes near -19 sit at the edge of the loop's range, so a few tries end it. Steep slopes end it
// at once, and 0 keeps it going through every candidate.
TEST(ModelFit, PlausibilityLoopAgreesWithTheTryByTryRule) {
  CNoise noise(21);
  struct Case {
    bool planar;
    double slope;  // of the levels; near 0 the loop walks through every candidate
    bool handMadeScores;
  };
  std::vector<int> tries;
  for (const Case& c : {Case{true, -18.6, false}, Case{true, -18.8, false}, Case{true, -18.9, false},
                        Case{true, -19.0, false}, Case{false, -18.2, false}, Case{false, -18.4, false},
                        Case{false, -18.6, false}, Case{false, -18.8, false}, Case{true, -12, false},
                        Case{false, -12, false}, Case{true, 0, false}, Case{false, -1, false}, Case{true, -30, false},
                        Case{true, -12, true}}) {
    CTesselData doc;
    doc.planarPositions = c.planar ? 1 : 0;
    doc.baseStations.resize(1);
    doc.channels.resize(1);
    CAPInfo& bs = doc.baseStations[0];
    for (int k = 0; k < 300; ++k) {
      const double north = noise.Next(600);
      const double east = noise.Next(600);
      // Levels follow the chosen slope over the log of the distance from the origin, floored at 1,
      // with noise added.
      const double level = c.slope * std::log10(std::max(1.0, std::hypot(north, east))) - 40 + noise.Next(2);
      if (c.planar)
        bs.points.emplace_back(north, east, level, 1);
      else
        bs.points.push_back(Offset(CData(45.1, 7.4, level, 1), north, east));
    }
    CCandidateSearch search = LocateStation(doc, 0);
    if (c.handMadeScores) {
      // Many ties and a few scores that are not numbers: the order rule decides alone.
      for (size_t k = 0; k < search.scores.size(); ++k) {
        // Every 97th score, starting from index 5, is NaN; the rest are small whole numbers, so
        // many scores tie.
        search.scores[k] = k % 97 == 5 ? NAN : std::round(std::fabs(noise.Next(6)));
        search.scoreBounds[k] = 0;  // each is taken as exact
      }
    }
    // Both are given the same search, so they must try the same candidates in the same order.
    const CModelFit expected = ReferenceFitLocated(doc, bs, &search);
    const CModelFit got = FitLocatedModel(doc, bs, &search);
    EXPECT_EQ(got.tries, expected.tries) << c.slope;
    tries.push_back(expected.tries);
    EXPECT_TRUE(SameBits(got.slope, expected.slope)) << got.slope << " " << expected.slope;
    EXPECT_TRUE(SameBits(got.intercept, expected.intercept));
    EXPECT_TRUE(SameBits(got.sigma, expected.sigma));
    EXPECT_TRUE(SameBits(got.modelPosition.y, expected.modelPosition.y));
    EXPECT_TRUE(SameBits(got.modelPosition.x, expected.modelPosition.x));
    // Without a search the given position is fitted as it is.
    const CModelFit given = FitLocatedModel(doc, bs, nullptr);
    const CModelFit givenExpected = ReferenceFitLocated(doc, bs, nullptr);
    EXPECT_TRUE(SameBits(given.slope, givenExpected.slope));
    EXPECT_TRUE(SameBits(given.sigma, givenExpected.sigma));
  }
  // The cases stop the loop at once, after one try, after a few and never.
  auto has = [&](auto pred) { return std::any_of(tries.begin(), tries.end(), pred); };
  EXPECT_TRUE(has([](int t) { return t == 0; }));
  EXPECT_TRUE(has([](int t) { return t == 1; }));
  EXPECT_TRUE(has([](int t) { return t > 2 && t < 100; }));
  // Running through every candidate gives kCandidateCount - 1 tries, because the first best is
  // already marked used.
  EXPECT_TRUE(has([](int t) { return t == kCandidateCount - 1; }));
}

// With and without threads, each index must be handled exactly once, including for 0 items.
TEST(ParallelRanges, CoverEveryIndexOnceAndPassExceptionsOn) {
  for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(1001)}) {
    for (bool threads : {false, true}) {
      // Atomic counters, because with threads several ranges update the list at once.
      std::vector<std::atomic<int>> hits(count);
      ParallelRanges(count, threads, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) ++hits[i];
      });
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(hits[i].load(), 1) << count << " " << i;
      std::vector<std::atomic<int>> tasks(count);
      // Each task gets a scratch object of the given type to work in.
      ParallelTasks<std::vector<double>>(count, threads, [&](size_t i, std::vector<double>& scratch) {
        scratch.push_back(1);
        ++tasks[i];
      });
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(tasks[i].load(), 1) << count << " " << i;
    }
  }
  // The range that starts at 0 succeeds while the others throw; the exception must reach the
  // caller.
  EXPECT_THROW(ParallelRanges(100, true,
                              [](size_t begin, size_t) {
                                if (begin > 0) throw std::runtime_error("helper failed");
                              }),
               std::runtime_error);
  EXPECT_THROW(ParallelTasks<int>(10, true,
                                  [](size_t i, int&) {
                                    if (i == 7) throw std::runtime_error("task failed");
                                  }),
               std::runtime_error);
}

TEST(CandidateSearch, TiesAndNearTiesAreDecidedByTheExactScores) {
  // The plain rule: every candidate scored exactly, the smallest wins, the lowest index
  // among equals; the plausibility loop takes the next ones in that order.
  auto check = [](const char* name, const std::vector<CData>& points, bool planar) {
    // Each point set is located on a planar or ground document with one station.
    CTesselData doc;
    doc.planarPositions = planar ? 1 : 0;
    doc.baseStations.resize(1);
    doc.channels.resize(1);
    CAPInfo& bs = doc.baseStations[0];
    bs.points = points;
    const CCandidateSearch search = LocateStation(doc, 0);
    std::vector<double> plain(static_cast<size_t>(kCandidateCount));
    int plainBest = 0;
    int ties = 0;
    for (int c = 0; c < kCandidateCount; ++c) {
      // The row and column come from the candidate index as in the layout c = kCandidatesPerAxis *
      // row + column.
      const CDataGeo at(search.candidatesY[size_t(c / kCandidatesPerAxis)],
                        search.candidatesX[size_t(c % kCandidatesPerAxis)]);
      plain[size_t(c)] = CandidateScore(search.fitY, search.fitX, search.fitLevels, search.meanAll, at.y, at.x);
      if (plain[size_t(c)] < plain[size_t(plainBest)]) plainBest = c;
    }
    // Counts candidates whose plain score equals the best's exactly.
    for (int c = 0; c < kCandidateCount; ++c) ties += c != plainBest && plain[size_t(c)] == plain[size_t(plainBest)];
    EXPECT_EQ(search.best, plainBest) << name;
    const CModelFit expected = ReferenceFitLocated(doc, bs, &search);
    const CModelFit got = FitLocatedModel(doc, bs, &search);
    EXPECT_EQ(got.tries, expected.tries) << name;
    EXPECT_TRUE(SameBits(got.modelPosition.y, expected.modelPosition.y)) << name;
    EXPECT_TRUE(SameBits(got.modelPosition.x, expected.modelPosition.x)) << name;
    EXPECT_TRUE(SameBits(got.slope, expected.slope)) << name;
    // The fast scores could not tell the tied candidates apart: each got its exact score.
    int exact = 0;
    // A score counts as exact when its bound is 0 and the candidate was not ruled out.
    for (int c = 0; c < kCandidateCount; ++c) exact += search.scoreBounds[size_t(c)] == 0 && !std::isinf(search.scores[size_t(c)]);
    // The best and every candidate tied with it must have been scored exactly.
    EXPECT_GE(exact, ties + 1) << name;
    return std::make_tuple(ties, expected.tries, exact);
  };
  CNoise noise(77);

  // Points on one east-west line: the box has no height, every row of candidates stands
  // on the line and the 31 candidates of a column tie exactly. The levels barely fall
  // with distance, so the loop walks through many of the tied candidates.
  std::vector<CData> line;
  // Planar points on the line y = 100, about 7.3 apart in x, with a transmitter at x = 400 and a
  // shallow slope of -14.
  for (int k = 0; k < 200; ++k) {
    const double x = 7.3 * k + noise.Next(2);
    line.emplace_back(100, x, -14 * std::log10(std::max(1.0, std::fabs(x - 400))) - 30 + noise.Next(1), 1);
  }
  const auto [lineTies, lineTries, lineExact] = check("line", line, true);
  EXPECT_GE(lineExact, 31);
  EXPECT_GE(lineTies, 30);
  EXPECT_GT(lineTries, 30);

  // Points mirrored about the north-south line through the strongest point, with two
  // mirrored transmitters: mirrored candidates differ only in the order of their sums and
  // the rounding of the candidate grid, closer than any fast score can tell, and the best
  // two are such a pair.
  std::vector<CData> mirrored;
  mirrored.emplace_back(0, 0, -20, 1);
  for (int k = 0; k < 300; ++k) {
    const double y = noise.Next(400);
    const double x = 5 + std::fabs(noise.Next(400));
    // Each level follows the nearer of two transmitters at (30, 60) and (30, -60).
    const double d = std::min(std::hypot(y - 30, x - 60), std::hypot(y - 30, x + 60));
    const double level = -30 * std::log10(std::max(1.0, d)) - 10 + noise.Next(3);
    mirrored.emplace_back(y, x, level, 1);
    // Each point is repeated at -x with the same level, so the set is symmetric about x = 0.
    mirrored.emplace_back(y, -x, level, 1);
  }
  // Weak points on every candidate of the mirror line rule those out.
  double minY = 0, maxY = 0;
  for (const CData& p : mirrored) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // Points at -100 on kCandidatesPerAxis positions of the mirror line, spread over half the y
  // range.
  for (double y : LinSpace(-(maxY - minY) / 4, (maxY - minY) / 4, kCandidatesPerAxis)) mirrored.emplace_back(y, 0, -100, 1);
  const auto [pairTies, pairTries, pairExact] = check("mirrored", mirrored, true);
  (void)pairTries;
  // Mirrored candidates differ only in rounding, so none ties exactly with the best.
  EXPECT_EQ(pairTies, 0);
  EXPECT_GE(pairExact, 2);
  // The same with a slope that keeps the plausibility loop going through the pairs.
  for (CData& p : mirrored) p.rssiDbm = p.rssiDbm / 2;
  // Halving the levels halves the slope, which keeps the fit inside the loop's range for more
  // tries.
  const auto [flatTies, flatTries, flatExact] = check("mirrored, flat", mirrored, true);
  (void)flatExact;
  (void)flatTies;
  EXPECT_GT(flatTries, 2);
}
