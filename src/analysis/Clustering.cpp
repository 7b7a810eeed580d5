// Splitting a carrier whose readings form distant groups into several stations.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "analysis/Distance.h"
#include "analysis/Parallel.h"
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

// Cluster centres bucketed in square cells a little wider than the search radius, so a
// search looks at the 3 x 3 cells around a point instead of at every cluster. Centres far
// out (cell number beyond 1e12, or not finite) are kept apart and always looked at.
//
// Why no centre closer than the radius is missed: a computed distance below r means a
// true coordinate difference below r (1 + 5 eps), i.e. below 0.99901 cells. Below 1e12 + 2
// cells a cell number (coordinate times the rounded inverse cell width) is off by less
// than 3.4e-4 cells, so the cell numbers of such a pair differ by less than one and their
// floors by at most one. A point further out than 1e12 + 2 cells can only be that close
// to centres kept apart.
class CCentreIndex {
 public:
  explicit CCentreIndex(double radius) : perCell_(1 / (radius * 1.001)) {}

  // Centre of cluster number size() (clusters are added in index order).
  void Add(double x, double y) {
    slots_.push_back(SlotOf(x, y));
    ListOf(slots_.back()).push_back(int(slots_.size()) - 1);
  }

  // The centre of cluster `index` moved to (x, y).
  void Move(int index, double x, double y) {
    const Slot slot = SlotOf(x, y);
    Slot& old = slots_[size_t(index)];
    if (slot == old) return;
    std::vector<int>& from = ListOf(old);
    from.erase(std::find(from.begin(), from.end(), index));
    old = slot;
    ListOf(slot).push_back(index);
  }

  // Calls visit(index) for every centre that may lie closer than the radius to (x, y),
  // and maybe others.
  template <class Visit>
  void Near(double x, double y, Visit visit) const {
    for (int i : outside_) visit(i);
    const double qx = x * perCell_;
    const double qy = y * perCell_;
    if (!(std::fabs(qx) < kLimit + 2 && std::fabs(qy) < kLimit + 2)) return;
    const auto kx = int64_t(std::floor(qx));
    const auto ky = int64_t(std::floor(qy));
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = cells_.find(Slot{kx + dx, ky + dy, false});
        if (it == cells_.end()) continue;
        for (int i : it->second) visit(i);
      }
    }
  }

 private:
  static constexpr double kLimit = 1e12;

  struct Slot {
    int64_t x = 0;
    int64_t y = 0;
    bool outside = false;
    bool operator==(const Slot& o) const = default;
  };
  struct SlotHash {
    size_t operator()(const Slot& k) const { return std::hash<uint64_t>()((uint64_t(k.x) * 1000003u) ^ uint64_t(k.y)); }
  };

  Slot SlotOf(double x, double y) const {
    const double qx = x * perCell_;
    const double qy = y * perCell_;
    if (!(std::fabs(qx) < kLimit && std::fabs(qy) < kLimit)) return Slot{0, 0, true};
    return Slot{int64_t(std::floor(qx)), int64_t(std::floor(qy)), false};
  }

  std::vector<int>& ListOf(const Slot& slot) { return slot.outside ? outside_ : cells_[slot]; }

  double perCell_;
  std::vector<Slot> slots_;
  std::unordered_map<Slot, std::vector<int>, SlotHash> cells_;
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

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// A station's readings with their metres east (xs) and north (ys) of its box corner.
struct CCornerMetres {
  const std::vector<CData>* readings = nullptr;
  double cornerY = 0;
  double cornerX = 0;
  std::vector<double> xs;
  std::vector<double> ys;
};

// Fills m.xs and m.ys over readings [begin, end) with the ground distances east and north
// of the corner. The distance depends on nothing but the corner and one coordinate, so a
// coordinate equal (bit for bit) to that of the reading before takes the value already
// measured, and so does a reading at the same position as the next reading of `earlier`
// measured from the same corner (stations of one drive are read at the same points).
void MeasureCornerMetres(CCornerMetres& m, size_t begin, size_t end, const CCornerMetres* earlier) {
  constexpr size_t kLookahead = 4;
  const std::vector<CData>& raw = *m.readings;
  if (earlier && !(SameBits(earlier->cornerY, m.cornerY) && SameBits(earlier->cornerX, m.cornerX))) earlier = nullptr;
  const size_t earlierCount = earlier ? earlier->readings->size() : 0;
  const CGroundPoint corner(m.cornerY, m.cornerX);
  size_t q = 0;  // the earlier station's next reading not yet matched
  for (size_t i = begin; i < end; ++i) {
    const double lat = raw[i].y;
    const double lon = raw[i].x;
    bool matched = false;
    for (size_t e = q; e < earlierCount && e < q + kLookahead; ++e) {
      const CData& r = (*earlier->readings)[e];
      if (SameBits(r.y, lat) && SameBits(r.x, lon)) {
        m.xs[i] = earlier->xs[e];
        m.ys[i] = earlier->ys[e];
        q = e + 1;
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (i > begin && SameBits(lon, raw[i - 1].x)) {
      m.xs[i] = m.xs[i - 1];
    } else {
      CGroundPoint east = corner;  // same latitude: only the longitude differs
      east.lonRad = lon * CGroundPoint::kPi / 180;
      m.xs[i] = GroundDistanceBetween(corner, east);
    }
    m.ys[i] = i > begin && SameBits(lat, raw[i - 1].y) ? m.ys[i - 1]
                                                       : GroundDistanceBetween(corner, CGroundPoint(lat, m.cornerX));
  }
}

// A station's readings and box corner, with room for their coordinates.
void PrepareMetres(const CAPInfo& bs, CCornerMetres& m) {
  m.readings = &bs.rawReadings;
  m.cornerY = bs.coverageOrigin.y;
  m.cornerX = bs.coverageOrigin.x;
  m.xs.resize(bs.rawReadings.size());
  m.ys.resize(bs.rawReadings.size());
}

// Planar coordinates of readings [begin, end): the positions themselves when planar, else
// metres from the box corner.
void FillMetres(bool planar, CCornerMetres& m, size_t begin, size_t end, const CCornerMetres* earlier) {
  if (!planar) {
    MeasureCornerMetres(m, begin, end, earlier);
    return;
  }
  for (size_t i = begin; i < end; ++i) {
    m.xs[i] = (*m.readings)[i].x;
    m.ys[i] = (*m.readings)[i].y;
  }
}

// Below this many readings in all, the clustering is not worth a thread.
constexpr size_t kThreadedClusteringReadings = 50000;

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
    joinIndex.Add(xs[size_t(i)], ys[size_t(i)]);
    return int(clusters.size()) - 1;
  };
  auto join = [&](int ci, int i) {
    Cluster& c = clusters[size_t(ci)];
    c.centreX = (c.centreX * c.count + xs[size_t(i)]) / (c.count + 1);
    c.centreY = (c.centreY * c.count + ys[size_t(i)]) / (c.count + 1);
    ++c.count;
    c.members.push_back(i);
    c.radius = std::max(c.radius, Distance(xs[size_t(i)], ys[size_t(i)], c.centreX, c.centreY));
    joinIndex.Move(ci, c.centreX, c.centreY);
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
  for (const Cluster& c : clusters) mergeIndex.Add(c.centreX, c.centreY);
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

  // The clusters of every station first: a split only inserts pieces after the station,
  // which the loop below skips, so no station's clusters depend on another's split.
  const size_t stations = doc.baseStations.size();
  size_t readings = 0;
  for (const CAPInfo& bs : doc.baseStations) readings += bs.rawReadings.size();
  const bool threaded = readings >= kThreadedClusteringReadings;
  std::vector<std::vector<Cluster>> found(stations);
  // The first station is measured on all cores and lends its values to the others.
  const bool planar = doc.planarPositions != 0;
  CCornerMetres first;
  if (stations > 0) {
    PrepareMetres(doc.baseStations[0], first);
    const size_t n = first.xs.size();
    constexpr size_t kChunk = 16384;
    struct CNoScratch {};
    ParallelTasks<CNoScratch>((n + kChunk - 1) / kChunk, threaded, [&](size_t chunk, CNoScratch&) {
      FillMetres(planar, first, chunk * kChunk, std::min(n, (chunk + 1) * kChunk), nullptr);
    });
  }
  ParallelTasks<CCornerMetres>(stations, threaded, [&](size_t s, CCornerMetres& metres) {
    const CCornerMetres* m = &first;
    if (s > 0) {
      PrepareMetres(doc.baseStations[s], metres);
      FillMetres(planar, metres, 0, metres.xs.size(), &first);
      m = &metres;
    }
    found[s] = ClusterPositions(m->xs, m->ys, int(m->xs.size()));
  });

  std::vector<bool> marked(stations, false);
  size_t s = 0;
  for (size_t station = 0; station < stations; ++station) {
    CAPInfo& bs = doc.baseStations[s];
    doc.clusters = std::move(found[station]);
    const size_t k = doc.clusters.size();
    if (k <= 1) {
      ++s;
      continue;
    }

    // The station before the split, without its readings (they are handed out below).
    std::vector<CData> readings = std::move(bs.rawReadings);
    std::vector<CTimeData> times = std::move(doc.channels[s].readingTimes);
    const CAPInfo original = bs.CopyWithoutOwnParts();
    const CChanInfo originalChannel = doc.channels[s];
    const CApFile originalAp = doc.apFiles[s];

    TakeMembers(doc.clusters[0].members, readings, times, bs.rawReadings, doc.channels[s].readingTimes);
    bs.name = original.name + "BS #1";
    for (size_t j = 1; j < k; ++j) {
      CAPInfo piece = original.CopyWithoutOwnParts();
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
  CAPInfo piece = bs.CopyWithoutOwnParts();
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
