#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "analysis/NearestPoints.h"
#include "analysis/StationGrids.h"

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSame(const CNearest& fast, const CNearest& scan, const char* where) {
  ASSERT_EQ(fast.count, scan.count) << where;
  for (int m = 0; m < scan.count; ++m) {
    EXPECT_EQ(fast.index[m], scan.index[m]) << where << " pick " << m;
    EXPECT_TRUE(SameBits(fast.distance[m], scan.distance[m])) << where << " pick " << m;
  }
}

// Points on a lattice (many exactly equal distances), repeated points and random ones.
std::vector<CData> Awkward(bool planar, unsigned seed) {
  std::mt19937 rng(seed);
  const double unit = planar ? 1.0 : 1e-4;
  const double y0 = planar ? 0 : 47.3;
  const double x0 = planar ? 0 : 8.5;
  std::uniform_real_distribution<double> u(0, 20);
  std::vector<CData> points;
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) points.emplace_back(y0 + a * 2 * unit, x0 + b * 2 * unit, -60.0 - a - b, 1);
  for (int m = 0; m < 300; ++m) points.emplace_back(y0 + u(rng) * unit, x0 + u(rng) * unit, -70.0 - m % 13, 1 + m % 5);
  for (int m = 0; m < 60; ++m) points.push_back(points[size_t(rng() % points.size())]);  // duplicates
  std::shuffle(points.begin(), points.end(), rng);
  return points;
}

}  // namespace

TEST(Interpolation, TheThreeNearestWithInverseSquareWeights) {
  const double d[] = {5, 1, 2, 2, 9};
  const double v[] = {0, -60, -80, -80, 0};
  EXPECT_NEAR(InterpolateIdw(d, v, 5, 3, 2), -66.67, 0.005);
  // A node exactly on a point returns that point's value (its weight is 1e20).
  const double onPoint[] = {3, 0, 4};
  const double values[] = {-70, -55, -90};
  EXPECT_DOUBLE_EQ(InterpolateIdw(onPoint, values, 3, 3, 2), -55);
}

TEST(Interpolation, AmongEqualDistancesTheLaterPointComesFirst) {
  const double d[] = {2, 1, 3, 1, 1};
  CNearest n = SelectNearest(d, 5, 3);
  ASSERT_EQ(n.count, 3);
  EXPECT_EQ(n.index[0], 4);
  EXPECT_EQ(n.index[1], 3);
  EXPECT_EQ(n.index[2], 1);
  const double v[] = {0, -10, 0, -20, -30};
  EXPECT_EQ(InterpolateIdw(d, v, 5, 1, 2), -30);
  // Fewer points than asked for: every point is used.
  EXPECT_EQ(SelectNearest(d, 2, 3).count, 2);
}

TEST(NearestIndex, MatchesTheScanBitForBitOnAwkwardPointSets) {
  for (bool planar : {true, false}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      const std::vector<CData> points = Awkward(planar, seed);
      const CNearestIndex index(points, planar);
      ASSERT_FALSE(index.ScansOnly());
      std::mt19937 rng(seed + 100);
      const double unit = planar ? 1.0 : 1e-4;
      const double y0 = planar ? 0 : 47.3;
      const double x0 = planar ? 0 : 8.5;
      std::uniform_real_distribution<double> u(-2, 22);
      CNearest hint;
      std::vector<std::pair<double, double>> nodes;
      for (const CData& p : points) nodes.emplace_back(p.y, p.x);  // nodes exactly on points
      for (int a = 0; a <= 16; ++a)
        for (int b = 0; b <= 16; ++b) nodes.emplace_back(y0 + a * unit, x0 + b * unit);  // lattice: ties
      for (int m = 0; m < 400; ++m) nodes.emplace_back(y0 + u(rng) * unit, x0 + u(rng) * unit);
      for (const auto& [y, x] : nodes) {
        const CNearest scan = NearestByScan(points, planar, y, x);
        ExpectSame(index.Find(y, x), scan, planar ? "planar" : "geographic");
        // Any hint, however far off, leaves the answer alone.
        ExpectSame(index.Find(y, x, &hint), scan, "with hint");
        hint = scan;
      }
    }
  }
}

TEST(NearestIndex, SmallAndDegenerateSetsAgreeWithTheScan) {
  for (bool planar : {true, false}) {
    const double y0 = planar ? 10 : 45;
    std::vector<CData> two = {CData(y0, 1, -50, 1), CData(y0, 1, -60, 1)};
    std::vector<CData> same(40, CData(y0, 2, -70, 1));
    std::vector<CData> line;
    for (int m = 0; m < 50; ++m) line.emplace_back(y0, 1 + m * 1e-3, -60, 1);
    for (const auto* set : {&two, &same, &line}) {
      const CNearestIndex index(*set, planar);
      for (double dx : {-1.0, 0.0, 0.0005, 0.02, 3.0})
        ExpectSame(index.Find(y0 + dx / 7, 1 + dx), NearestByScan(*set, planar, y0 + dx / 7, 1 + dx), "small");
    }
  }
}

TEST(NearestIndex, UnboundablePointSetsFallBackToTheScan) {
  std::vector<CData> wide = {CData(-60, 0, -50, 1), CData(60, 170, -60, 1), CData(10, 10, -70, 1)};
  const CNearestIndex geographic(wide, false);
  EXPECT_TRUE(geographic.ScansOnly());
  ExpectSame(geographic.Find(0, 0), NearestByScan(wide, false, 0, 0), "wide");
  std::vector<CData> broken = {CData(0, 0, -50, 1), CData(std::nan(""), 1, -60, 1), CData(2, 2, -70, 1)};
  const CNearestIndex planar(broken, true);
  EXPECT_TRUE(planar.ScansOnly());
  const CNearest a = planar.Find(1, 1);
  const CNearest b = NearestByScan(broken, true, 1, 1);
  ASSERT_EQ(a.count, b.count);
  for (int m = 0; m < a.count; ++m) EXPECT_EQ(a.index[m], b.index[m]);
}

TEST(NearestGrid, NodesInRowsWithTheLastAnswerAsHintGetWhatTheScanGives) {
  // Points near the origin, and the same points shifted into a projected map frame of
  // several million metres (where rounding of the coordinates is coarse).
  for (const double shift : {0.0, 5.3e6}) {
    for (unsigned seed : {1u, 2u}) {
      std::vector<CData> points = Awkward(true, seed);
      for (CData& p : points) p.y += shift, p.x += shift / 7;
      const CNearestIndex index(points, true);
      const CNearestGrid grid(index);
      ASSERT_TRUE(grid.Bucketed());
      // Rows of nodes over the points and beyond them, on the lattice (ties) and between.
      CNearest hint;
      for (double x = -6; x <= 26; x += 0.5) {
        hint = CNearest();
        for (double y = -6; y <= 26; y += 0.25) {
          const double ny = shift + y, nx = shift / 7 + x;
          const CNearest scan = NearestByScan(points, true, ny, nx);
          const CNearest fast = grid.Find(ny, nx, hint.count ? &hint : nullptr);
          ExpectSame(fast, scan, "grid");
          hint = fast;
        }
      }
      // Nodes exactly on points, each with a far-off hint.
      const CNearest far = NearestByScan(points, true, shift + 40, shift / 7 - 30);
      for (const CData& p : points) ExpectSame(grid.Find(p.y, p.x, &far), NearestByScan(points, true, p.y, p.x), "on");
    }
  }
}

TEST(NearestGrid, AnIndexWithoutTreeScansAndTheGridStillBuckets) {
  const std::vector<CData> points = Awkward(true, 4);
  const CNearestIndex index(points, true, false);
  EXPECT_FALSE(index.ScansOnly());
  const CNearestGrid grid(index);
  ASSERT_TRUE(grid.Bucketed());
  CNearest hint;
  for (double y = -4; y <= 24; y += 0.5) {
    const CNearest scan = NearestByScan(points, true, y, 7.25);
    ExpectSame(index.Find(y, 7.25, &hint), scan, "index");
    ExpectSame(grid.Find(y, 7.25, hint.count ? &hint : nullptr), scan, "grid");
    hint = scan;
  }
  // Points it cannot bound scan as before.
  const std::vector<CData> broken = {CData(0, 0, -50, 1), CData(std::nan(""), 1, -60, 1), CData(2, 2, -70, 1)};
  EXPECT_TRUE(CNearestIndex(broken, true, false).ScansOnly());
}

TEST(NearestGrid, SetsItCannotBucketAskTheIndex) {
  const std::vector<CData> two = {CData(1, 1, -50, 1), CData(1, 1, -60, 1)};
  const CNearestIndex small(two, true);
  const CNearestGrid a(small);
  EXPECT_FALSE(a.Bucketed());
  ExpectSame(a.Find(2, 2), NearestByScan(two, true, 2, 2), "two");
  const std::vector<CData> geographic = Awkward(false, 1);
  const CNearestIndex index(geographic, false);
  const CNearestGrid b(index);
  EXPECT_FALSE(b.Bucketed());
  const CNearest hint = NearestByScan(geographic, false, 47.3005, 8.5005);
  ExpectSame(b.Find(47.3006, 8.5004, &hint), NearestByScan(geographic, false, 47.3006, 8.5004), "geographic");
  // All points on one spot: a box without area.
  const std::vector<CData> same(40, CData(3, 2, -70, 1));
  const CNearestIndex one(same, true);
  const CNearestGrid c(one);
  const CNearest near = NearestByScan(same, true, 3, 2.5);
  ExpectSame(c.Find(3.1, 2.4, &near), NearestByScan(same, true, 3.1, 2.4), "one spot");
}

TEST(NearestStretch, RowsOfNodesGetWhatTheScanGives) {
  // Lattice points (equal distances), duplicates, a frame of several million metres, a
  // set of exactly four points, and two short streets far from most nodes.
  struct Set {
    const char* name;
    std::vector<CData> points;
  };
  std::vector<Set> sets;
  sets.push_back({"awkward", Awkward(true, 1)});
  std::vector<CData> shifted = Awkward(true, 2);
  for (CData& p : shifted) p.y += 5.3e6, p.x += 5.3e6 / 7;
  sets.push_back({"shifted", shifted});
  sets.push_back({"four", {CData(2, 2, -50, 1), CData(2, 6, -60, 1), CData(6, 2, -70, 1), CData(6, 6, -80, 1)}});
  std::vector<CData> streets;
  for (int m = 0; m < 40; ++m) streets.emplace_back(1 + m * 0.5, 3, -60.0 - m, 1);
  for (int m = 0; m < 40; ++m) streets.emplace_back(21, 30 + m * 0.4, -70.0 - m, 1);
  streets.push_back(streets[7]);
  sets.push_back({"streets", streets});
  // Node steps along and across the rows, and cells of so many steps each way: fine and
  // coarse, rows going down, cells longer than the points' box.
  struct Layout {
    double stepY, stepX;
    double cellY, cellX;
  };
  const Layout layouts[] = {{0.25, 0.5, 2, 2}, {1.5, 1, 12, 8}, {-0.5, 0.75, 4, 6}, {0.5, 0.5, 64, 0.5}};
  for (const Set& set : sets) {
    const CNearestIndex index(set.points, true);
    const CNearestGrid grid(index);
    ASSERT_TRUE(grid.Bucketed()) << set.name;
    double y0 = set.points[0].y, x0 = set.points[0].x;
    for (const CData& p : set.points) y0 = std::min(y0, p.y), x0 = std::min(x0, p.x);
    for (const Layout& layout : layouts) {
      CNearestStretch stretch(grid, layout.cellY, layout.cellX), along(grid, layout.cellY, layout.cellX);
      int nodes = 0;
      CNearest rowStart;
      std::vector<CNearest> scans, answers;
      std::vector<double> ys;
      for (int i = 0; i * layout.stepX <= 56; ++i) {
        // A row starts from the answer of the previous row's first node, as in the runs.
        CNearest hint = rowStart;
        const CNearest start = rowStart;
        const double startY = layout.stepY > 0 ? y0 - 8 : y0 + 48;
        const double x = x0 - 8 + i * layout.stepX;
        scans.clear();
        ys.clear();
        for (int j = 0; j * std::fabs(layout.stepY) <= 56; ++j) {
          const double y = startY + j * layout.stepY;
          const CNearest scan = NearestByScan(set.points, true, y, x);
          const CNearest fast = stretch.Find(y, x, hint.count ? &hint : nullptr);
          ExpectSame(fast, scan, set.name);
          if (j == 0) rowStart = fast;
          hint = fast;
          scans.push_back(scan);
          ys.push_back(y);
          ++nodes;
        }
        // The whole row at once.
        answers.assign(ys.size(), CNearest());
        along.FindAlong(ys.data(), int(ys.size()), x, start, answers.data());
        for (size_t k = 0; k < ys.size(); ++k) ExpectSame(answers[k], scans[k], "along");
      }
      // The lists did the work: gathered far less often than there were nodes.
      EXPECT_GT(stretch.Gathered(), 0) << set.name;
      EXPECT_LT(stretch.Gathered() * 2, nodes) << set.name;
    }
    // Nodes exactly on points and nodes all over, in no order, each with a far-off hint
    // (the lists of many cells in turn, and stale ones).
    CNearestStretch jumping(grid, 1.5, 1.5);
    const CNearest far = NearestByScan(set.points, true, y0 + 400, x0 - 300);
    for (const CData& p : set.points)
      ExpectSame(jumping.Find(p.y, p.x, &far), NearestByScan(set.points, true, p.y, p.x), "on");
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-30, 60);
    for (int m = 0; m < 300; ++m) {
      const double y = y0 + u(rng), x = x0 + u(rng);
      ExpectSame(jumping.Find(y, x, &far), NearestByScan(set.points, true, y, x), "jumping");
    }
  }
}

TEST(NearestStretch, WithoutCellsOrBucketsItAsksTheGrid) {
  const std::vector<CData> points = Awkward(true, 3);
  const CNearestIndex index(points, true);
  const CNearestGrid grid(index);
  const CNearest hint = NearestByScan(points, true, 5, 5);
  for (const auto& [cellY, cellX] : {std::pair{0.0, 1.0}, std::pair{1.0, -0.0}, std::pair{std::nan(""), 1.0}}) {
    CNearestStretch none(grid, cellY, cellX);
    ExpectSame(none.Find(5.5, 4.5, &hint), NearestByScan(points, true, 5.5, 4.5), "no cells");
    EXPECT_EQ(none.Gathered(), 0);
  }
  const std::vector<CData> two = {CData(1, 1, -50, 1), CData(1, 1, -60, 1)};
  const CNearestIndex small(two, true);
  const CNearestGrid unbucketed(small);
  CNearestStretch few(unbucketed, 1, 1);
  ExpectSame(few.Find(2, 2, nullptr), NearestByScan(two, true, 2, 2), "two");
  // A hint naming one point twice bounds nothing.
  CNearest twice = hint;
  twice.index[2] = twice.index[0];
  twice.distance[2] = twice.distance[0];
  CNearestStretch fresh(grid, 1, 1);
  ExpectSame(fresh.Find(5.5, 4.5, &twice), NearestByScan(points, true, 5.5, 4.5), "twice");
  // Nodes beyond any sensible frame.
  CNearestStretch stretch(grid, 1, 1);
  for (const double v : {1e200, -1e300, std::numeric_limits<double>::infinity()})
    ExpectSame(stretch.Find(v, 3, &hint), NearestByScan(points, true, v, 3), "far");
}

namespace {

// Rows of nodes at x (one a row), the nodes' ys in the given order, through FindAlong and
// node by node through the scan. Each row starts from the answer of the row before's
// first node, as in the runs; the first from `start`.
void ExpectRowsAsScan(CNearestStretch& stretch, const std::vector<CData>& points, const std::vector<double>& xs,
                      const std::vector<double>& ys, CNearest start, const char* where) {
  std::vector<CNearest> answers;
  for (const double x : xs) {
    answers.assign(ys.size(), CNearest());
    stretch.FindAlong(ys.data(), int(ys.size()), x, start, answers.data());
    for (size_t k = 0; k < ys.size(); ++k) {
      SCOPED_TRACE(testing::Message() << where << " node (" << ys[k] << ", " << x << ")");
      ExpectSame(answers[k], NearestByScan(points, true, ys[k], x), where);
    }
    if (!ys.empty()) start = answers[0];
  }
}

// Runs body once for every instruction set this processor has and the build compiled,
// each in turn as the one the batches dispatch to (lanes of 8, 4, 2 or 1).
template <class Body>
void ForEachTarget(const Body& body) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    body();
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Random points over [0, 40) x [0, 40), none within `clear` of (y, x).
std::vector<CData> Background(unsigned seed, int count, double y, double x, double clear) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 40);
  std::vector<CData> points;
  while (int(points.size()) < count) {
    const double py = u(rng), px = u(rng);
    if (std::hypot(py - y, px - x) > clear) points.emplace_back(py, px, -60.0 - double(points.size() % 17), 1);
  }
  return points;
}

}  // namespace

TEST(NearestStretch, RowsMeasuredInBatchesKeepTheScansTieRule) {
  // Around the node (Y, X), four points at distances 1 < 1.125 < 1.25 < 1.375 and a fifth
  // that ties with the one of a rank: the same point again, one at the same square on the
  // other side, or one whose square is one unit in the last place larger but whose root
  // rounds to the same distance. The scan takes the later of the two first: the fifth is
  // put after or before its twin. Ranks 0 and 1 decide an answer's order, rank 2 (third
  // and fourth) which point is in it at all.
  constexpr double Y = 13.5, X = 3.25;
  const double tiny = std::ldexp(1.0, -26);  // its square is one unit in the last place of [1, 2)
  enum Kind { kDuplicate, kMirror, kRounded };
  struct Case {
    int rank;
    Kind kind;
    bool twinFirst;   // the twin before the fifth point in the list (the fifth wins the tie)
    double rowStart;  // the rows' first node: Y falls at different lanes of a batch
  };
  const Case cases[] = {
      {0, kRounded, true, 12},   {0, kRounded, false, 10},  {0, kMirror, true, 11.5},   {0, kDuplicate, false, 13.5},
      {1, kRounded, true, 9},    {1, kRounded, false, 12.5}, {1, kMirror, false, 10.5}, {1, kDuplicate, true, 11},
      {2, kRounded, true, 13},   {2, kRounded, false, 9.5},  {2, kMirror, true, 12},    {2, kDuplicate, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rank " << c.rank << " kind " << int(c.kind)
                                    << (c.twinFirst ? " twin first" : " twin last") << " from " << c.rowStart);
    const double ring[4][2] = {{1, 0}, {0, -1.125}, {-1.25, 0}, {0, 1.375}};  // dy, dx from the node
    const double dy = ring[c.rank][0], dx = ring[c.rank][1];
    std::vector<CData> points = Background(11 + unsigned(c.rank), 200, Y, X, 3);
    for (int m = 0; m < 4; ++m)
      if (m != c.rank) points.emplace_back(Y + ring[m][0], X + ring[m][1], -50.0 - m, 1);
    const CData fifth(Y + dy, X + dx, -55, 1);
    CData twin = fifth;
    twin.rssiDbm = -45;
    if (c.kind == kMirror) twin.y = Y - dy, twin.x = X - dx;
    if (c.kind == kRounded) twin.y = Y - dy + (dy == 0 ? tiny : 0), twin.x = X - dx + (dx == 0 ? tiny : 0);
    points.push_back(c.twinFirst ? twin : fifth);
    points.push_back(c.twinFirst ? fifth : twin);
    // The case is what it says: the two tie, and a rounded twin's square is larger.
    ASSERT_EQ(PositionDistance(true, Y, X, twin.y, twin.x), PositionDistance(true, Y, X, fifth.y, fifth.x));
    const auto square = [&](const CData& p) { return (Y - p.y) * (Y - p.y) + (X - p.x) * (X - p.x); };
    if (c.kind == kRounded) {
      ASSERT_GT(square(twin), square(fifth));
    }
    const CNearest scan = NearestByScan(points, true, Y, X);
    ASSERT_EQ(scan.index[c.rank], int(points.size()) - 1);

    const CNearestIndex index(points, true);
    const CNearestGrid grid(index);
    ASSERT_TRUE(grid.Bucketed());
    // Cells of 8 nodes by 8 rows, as in the runs; the rows through and beside the node.
    std::vector<double> ys;
    for (int j = 0; j < 24; ++j) ys.push_back(c.rowStart + j * 0.5);
    ForEachTarget([&] {
      CNearestStretch stretch(grid, 8 * 0.5, 8 * 0.25);
      ExpectRowsAsScan(stretch, points, {X - 0.5, X - 0.25, X, X + 0.25}, ys, NearestByScan(points, true, 0, 0),
                       "ties");
    });
  }
}

TEST(NearestStretch, BatchesCutAtCellBordersRowEndsAndOddNodesGetWhatTheScanGives) {
  // A dense patch among sparse points: in one batch a node beside the patch needs only the
  // first rings of its cell's list while one a few steps away needs far more. Rows cross
  // the patch and the sparse parts.
  std::vector<CData> points = Background(21, 150, -100, -100, 0);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> patch(0, 1);
  for (int m = 0; m < 120; ++m) points.emplace_back(20 + patch(rng), 20 + patch(rng), -50.0 - m % 7, 1);
  points.push_back(points[3]);
  points.push_back(points[160]);
  const CNearestIndex index(points, true);
  const CNearestGrid grid(index);
  ASSERT_TRUE(grid.Bucketed());
  double y0 = points[0].y;
  for (const CData& p : points) y0 = std::min(y0, p.y);  // the cells' borders count from here
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  enum Order { kUp, kDown, kZigzag };
  struct Case {
    const char* name;
    double step;       // between nodes of a row
    double cellNodes;  // the cells' length in steps (and their width in rows)
    double offset;     // where the first node lies past a cell border, in steps
    int nodes;
    Order order;
    std::vector<std::pair<int, double>> odd;  // nodes replaced by these ys
  };
  const Case cases[] = {
      {"a batch a cell", 0.5, 8, 0, 64, kUp, {}},
      {"borders inside batches", 0.5, 8, 3.5, 41, kUp, {}},
      {"one node", 0.5, 8, 7, 1, kUp, {}},
      {"row shorter than a batch", 0.5, 8, 2, 7, kUp, {}},
      {"one past a batch", 0.5, 8, 0, 9, kDown, {}},
      {"nodes on borders", 0.5, 1, 0, 40, kUp, {}},
      {"small cells", 0.3, 3, 1.5, 50, kDown, {}},
      {"cells longer than rows", 0.25, 64, 0, 70, kUp, {}},
      {"back and forth", 0.37, 8, 0.2, 45, kZigzag, {}},
      {"odd nodes", 0.5, 8, 0, 48, kUp, {{0, nan}, {5, nan}, {12, inf}, {13, -inf}, {20, 1e200}, {47, 19.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double cell = c.cellNodes * c.step;
    std::vector<double> ys;
    for (int j = 0; j < c.nodes; ++j) {
      const int k = c.order == kDown ? c.nodes - 1 - j : c.order == kZigzag ? (j % 2 ? c.nodes - j : j) : j;
      ys.push_back(y0 + 4 * cell + (c.offset + k) * c.step);
    }
    for (const auto& [at, y] : c.odd) ys[size_t(at)] = y;
    std::vector<double> xs;
    for (double x = 14; x <= 27; x += c.step) xs.push_back(x);
    xs.push_back(1e200);  // no cell at all
    xs.push_back(20.5);
    // Rows started from a hint that names one point twice, and from one far off.
    CNearest twice = NearestByScan(points, true, 20, 20);
    twice.index[1] = twice.index[0];
    ForEachTarget([&] {
      CNearestStretch stretch(grid, cell, cell);
      ExpectRowsAsScan(stretch, points, xs, ys, CNearest(), c.name);
      CNearestStretch again(grid, cell, cell);
      ExpectRowsAsScan(again, points, {20.25, 25}, ys, twice, c.name);
      ExpectRowsAsScan(again, points, {21}, ys, NearestByScan(points, true, -300, 500), c.name);
    });
  }
}
