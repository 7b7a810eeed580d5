// Splitting a carrier whose readings form distant groups into several stations.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "analysis/Distance.h"
#include "analysis/Placing.h"

namespace {

constexpr double kStepMetres = 500;
constexpr double kJoinMetres = 1500;
constexpr double kMergeMetres = 2000;

double Distance(double x1, double y1, double x2, double y2) {
  const double dx = x1 - x2;
  const double dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

// Cluster centres bucketed in square cells as wide as the search radius, so a search
// looks at the 3 x 3 cells around a point instead of at every cluster. Centres that do
// not fit a cell (not finite, or astronomically far) are kept apart and always looked at.
class CCentreIndex {
 public:
  explicit CCentreIndex(double cell) : cell_(cell) {}

  void Insert(int index, double x, double y) {
    Key key;
    if (KeyOf(x, y, key))
      cells_[key].push_back(index);
    else
      outside_.push_back(index);
  }

  void Remove(int index, double x, double y) {
    Key key;
    std::vector<int>* list = &outside_;
    if (KeyOf(x, y, key)) {
      auto it = cells_.find(key);
      if (it == cells_.end()) return;
      list = &it->second;
    }
    auto found = std::find(list->begin(), list->end(), index);
    if (found != list->end()) list->erase(found);
  }

  // Calls visit(index) for every centre that may lie within one cell of (x, y).
  template <class Visit>
  void Near(double x, double y, Visit visit) const {
    for (int i : outside_) visit(i);
    Key key;
    if (!KeyOf(x, y, key)) {
      // A point that fits no cell can only be near another such point.
      return;
    }
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = cells_.find(Key{key.x + dx, key.y + dy});
        if (it == cells_.end()) continue;
        for (int i : it->second) visit(i);
      }
    }
  }

  bool SameCell(double x1, double y1, double x2, double y2) const {
    Key a, b;
    const bool inA = KeyOf(x1, y1, a);
    const bool inB = KeyOf(x2, y2, b);
    if (!inA || !inB) return inA == inB;
    return a.x == b.x && a.y == b.y;
  }

 private:
  struct Key {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const Key& o) const { return x == o.x && y == o.y; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return std::hash<uint64_t>()((uint64_t(k.x) * 1000003u) ^ uint64_t(k.y)); }
  };

  bool KeyOf(double x, double y, Key& key) const {
    const double cx = std::floor(x / cell_);
    const double cy = std::floor(y / cell_);
    constexpr double kLimit = 1e15;
    if (!(std::fabs(cx) < kLimit) || !(std::fabs(cy) < kLimit)) return false;
    key = Key{int64_t(cx), int64_t(cy)};
    return true;
  }

  double cell_;
  std::unordered_map<Key, std::vector<int>, KeyHash> cells_;
  std::vector<int> outside_;
};

// The readings (and their times) of the given members, in survey order.
void TakeMembers(const std::vector<int32_t>& members, const std::vector<CData>& readings,
                 const std::vector<CTimeData>& times, std::vector<CData>& outReadings,
                 std::vector<CTimeData>& outTimes) {
  std::vector<int32_t> order(members);
  std::sort(order.begin(), order.end());
  outReadings.clear();
  outTimes.clear();
  outReadings.reserve(order.size());
  for (int32_t m : order) {
    outReadings.push_back(readings[size_t(m)]);
    if (size_t(m) < times.size()) outTimes.push_back(times[size_t(m)]);
  }
}

// Metres east and north of a station's box corner for each of its readings, measured with
// the ground distance. The measure depends on nothing but the corner and the coordinate,
// so a coordinate equal (bit for bit) to that of the reading before, or to that of the
// matching reading of the previous station measured from the same corner (stations of one
// drive are read at the same points), takes the value already measured.
class CCornerMetres {
 public:
  void Measure(const std::vector<CData>& raw, double oy, double ox) {
    const size_t n = raw.size();
    std::swap(xs, prevXs_);
    std::swap(ys, prevYs_);
    xs.resize(n);
    ys.resize(n);
    const bool sameCorner = Same(oy, prevOy_) && Same(ox, prevOx_);
    const size_t prevCount = sameCorner ? prevLat_.size() : 0;
    const CGroundPoint corner(oy, ox);
    size_t q = 0;  // the previous station's next reading not yet matched
    for (size_t i = 0; i < n; ++i) {
      const double lat = raw[i].y;
      const double lon = raw[i].x;
      bool matched = false;
      for (size_t m = q; m < prevCount && m < q + kLookahead; ++m) {
        if (Same(prevLat_[m], lat) && Same(prevLon_[m], lon)) {
          xs[i] = prevXs_[m];
          ys[i] = prevYs_[m];
          q = m + 1;
          matched = true;
          break;
        }
      }
      if (matched) continue;
      if (i > 0 && Same(lon, raw[i - 1].x)) {
        xs[i] = xs[i - 1];
      } else {
        CGroundPoint east = corner;  // same latitude: only the longitude differs
        east.lonRad = lon * CGroundPoint::kPi / 180;
        xs[i] = GroundDistanceBetween(corner, east);
      }
      ys[i] = i > 0 && Same(lat, raw[i - 1].y) ? ys[i - 1] : GroundDistanceBetween(corner, CGroundPoint(lat, ox));
    }
    prevOy_ = oy;
    prevOx_ = ox;
    prevLat_.resize(n);
    prevLon_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      prevLat_[i] = raw[i].y;
      prevLon_[i] = raw[i].x;
    }
  }

  std::vector<double> xs;
  std::vector<double> ys;

 private:
  static constexpr size_t kLookahead = 4;
  static bool Same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

  std::vector<double> prevXs_;
  std::vector<double> prevYs_;
  std::vector<double> prevLat_;
  std::vector<double> prevLon_;
  double prevOy_ = std::numeric_limits<double>::quiet_NaN();
  double prevOx_ = std::numeric_limits<double>::quiet_NaN();
};

void KeepApFilesParallel(CTesselData& doc) {
  if (doc.apFiles.size() != doc.baseStations.size()) doc.apFiles.resize(doc.baseStations.size());
}

}  // namespace

std::vector<Cluster> ClusterPositions(const std::vector<double>& xs, const std::vector<double>& ys, int n) {
  n = std::min<int>({n, int(xs.size()), int(ys.size())});
  std::vector<Cluster> clusters;
  if (n <= 0) return clusters;

  CCentreIndex joinIndex(kJoinMetres);
  auto start = [&](int i) {
    Cluster c;
    c.centreX = xs[size_t(i)];
    c.centreY = ys[size_t(i)];
    c.count = 1;
    c.members.push_back(i);
    clusters.push_back(std::move(c));
    joinIndex.Insert(int(clusters.size()) - 1, xs[size_t(i)], ys[size_t(i)]);
    return int(clusters.size()) - 1;
  };
  auto join = [&](int ci, int i) {
    Cluster& c = clusters[size_t(ci)];
    const double oldX = c.centreX;
    const double oldY = c.centreY;
    c.centreX = (c.centreX * c.count + xs[size_t(i)]) / (c.count + 1);
    c.centreY = (c.centreY * c.count + ys[size_t(i)]) / (c.count + 1);
    ++c.count;
    c.members.push_back(i);
    c.radius = std::max(c.radius, Distance(xs[size_t(i)], ys[size_t(i)], c.centreX, c.centreY));
    if (!joinIndex.SameCell(oldX, oldY, c.centreX, c.centreY)) {
      joinIndex.Remove(ci, oldX, oldY);
      joinIndex.Insert(ci, c.centreX, c.centreY);
    }
  };

  int current = start(0);
  for (int i = 1; i < n; ++i) {
    const double x = xs[size_t(i)];
    const double y = ys[size_t(i)];
    if (Distance(x, y, xs[size_t(i - 1)], ys[size_t(i - 1)]) < kStepMetres) {
      join(current, i);
      continue;
    }
    // The first cluster, in index order, whose centre is closer than the join distance.
    int found = -1;
    joinIndex.Near(x, y, [&](int ci) {
      if (found >= 0 && ci > found) return;
      const Cluster& c = clusters[size_t(ci)];
      if (Distance(x, y, c.centreX, c.centreY) < kJoinMetres) found = ci;
    });
    if (found >= 0) {
      join(found, i);
      current = found;
    } else {
      current = start(i);
    }
  }

  // Each surviving cluster absorbs every later one whose centre is closer than the merge
  // distance to its own centre; centres and counts stay as they are.
  CCentreIndex mergeIndex(kMergeMetres);
  for (size_t c = 0; c < clusters.size(); ++c) mergeIndex.Insert(int(c), clusters[c].centreX, clusters[c].centreY);
  std::vector<bool> absorbed(clusters.size(), false);
  std::vector<int> near;
  for (size_t c = 0; c < clusters.size(); ++c) {
    if (absorbed[c]) continue;
    near.clear();
    const double cx = clusters[c].centreX;
    const double cy = clusters[c].centreY;
    mergeIndex.Near(cx, cy, [&](int j) {
      if (size_t(j) <= c || absorbed[size_t(j)]) return;
      if (Distance(cx, cy, clusters[size_t(j)].centreX, clusters[size_t(j)].centreY) < kMergeMetres)
        near.push_back(j);
    });
    std::sort(near.begin(), near.end());
    for (int j : near) {
      absorbed[size_t(j)] = true;
      auto& from = clusters[size_t(j)].members;
      clusters[c].members.insert(clusters[c].members.end(), from.begin(), from.end());
    }
  }
  std::vector<Cluster> result;
  for (size_t c = 0; c < clusters.size(); ++c)
    if (!absorbed[c]) result.push_back(std::move(clusters[c]));
  return result;
}

void SplitChannelsByCluster(CTesselData& doc) {
  KeepApFilesParallel(doc);
  if (doc.channels.size() < doc.baseStations.size()) doc.channels.resize(doc.baseStations.size());
  std::vector<bool> marked(doc.baseStations.size(), false);
  CCornerMetres metres;
  size_t s = 0;
  while (s < doc.baseStations.size()) {
    CAPInfo& bs = doc.baseStations[s];
    const auto& raw = bs.rawReadings;
    if (doc.planarPositions) {
      metres.xs.resize(raw.size());
      metres.ys.resize(raw.size());
      for (size_t i = 0; i < raw.size(); ++i) {
        metres.xs[i] = raw[i].x;
        metres.ys[i] = raw[i].y;
      }
    } else {
      metres.Measure(raw, bs.coverageOrigin.y, bs.coverageOrigin.x);
    }
    doc.clusters = ClusterPositions(metres.xs, metres.ys, int(raw.size()));
    const size_t k = doc.clusters.size();
    if (k <= 1) {
      ++s;
      continue;
    }

    // The station before the split, without its readings (they are handed out below).
    std::vector<CData> readings = std::move(bs.rawReadings);
    std::vector<CTimeData> times = std::move(doc.channels[s].readingTimes);
    const CAPInfo original = bs;
    const CChanInfo originalChannel = doc.channels[s];
    const CApFile originalAp = doc.apFiles[s];

    TakeMembers(doc.clusters[0].members, readings, times, bs.rawReadings, doc.channels[s].readingTimes);
    bs.name = original.name + "BS #1";
    for (size_t j = 1; j < k; ++j) {
      CAPInfo piece = original;
      piece.colour = NextStationColour(doc);
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, "BS #%d", int(j + 1));
      piece.name = original.name + suffix;
      CChanInfo channel = originalChannel;
      TakeMembers(doc.clusters[j].members, readings, times, piece.rawReadings, channel.readingTimes);
      const auto at = std::ptrdiff_t(s + j);
      doc.baseStations.insert(doc.baseStations.begin() + at, std::move(piece));
      doc.channels.insert(doc.channels.begin() + at, std::move(channel));
      doc.apFiles.insert(doc.apFiles.begin() + at, originalAp);
      marked.insert(marked.begin() + at, true);
    }
    marked[s] = true;
    s += k;
  }
  for (size_t i = 0; i < doc.baseStations.size(); ++i)
    if (marked[i]) UpdateReadingBox(doc.baseStations[i]);
  KeepApFilesParallel(doc);
}

void SplitStationReadings(CTesselData& doc, int station, const std::vector<bool>& inside, const std::string& newName,
                          COLORREF keptColour, COLORREF newColour) {
  if (station < 0 || size_t(station) >= doc.baseStations.size()) return;
  KeepApFilesParallel(doc);
  if (doc.channels.size() < doc.baseStations.size()) doc.channels.resize(doc.baseStations.size());
  const auto s = size_t(station);
  CAPInfo& bs = doc.baseStations[s];
  CChanInfo& channel = doc.channels[s];
  std::vector<CData> readings = std::move(bs.rawReadings);
  std::vector<CTimeData> times = std::move(channel.readingTimes);
  CAPInfo piece = bs;
  CChanInfo pieceChannel = channel;
  bs.rawReadings.clear();
  channel.readingTimes.clear();
  for (size_t k = 0; k < readings.size(); ++k) {
    const bool in = k < inside.size() && inside[k];
    (in ? piece.rawReadings : bs.rawReadings).push_back(readings[k]);
    if (k < times.size()) (in ? pieceChannel.readingTimes : channel.readingTimes).push_back(times[k]);
  }
  bs.colour = keptColour;
  piece.colour = newColour;
  piece.name = newName;
  UpdateReadingBox(bs);
  UpdateReadingBox(piece);
  const CApFile ap = doc.apFiles[s];
  const auto at = std::ptrdiff_t(s + 1);
  doc.baseStations.insert(doc.baseStations.begin() + at, std::move(piece));
  doc.channels.insert(doc.channels.begin() + at, std::move(pieceChannel));
  doc.apFiles.insert(doc.apFiles.begin() + at, ap);
}
