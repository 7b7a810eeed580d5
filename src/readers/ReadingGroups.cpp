#include "readers/ReadingGroups.h"

#include <bit>
#include <cmath>
#include <iterator>

size_t SmallestGapBeyond(double spacing, double lambda, size_t n) {
  auto beyond = [&](size_t k) { return double(k) * spacing > lambda; };
  if (n == 0 || !beyond(n)) return n + 1;
  size_t lo = 1;
  size_t hi = n;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (beyond(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

CTakenReadings TakeStrided(const int16_t* values, size_t n, size_t first, size_t stride) {
  CTakenReadings t;
  if (n == 0) return t;
  t.sum = values[0];
  t.count = 1;
  for (size_t i = first; i < n; i += stride) {
    t.sum += values[i];
    ++t.count;
    if (n - i <= stride) break;  // no wrap-around of i
  }
  return t;
}

CTakenReadings TakeAll(const int16_t* values, size_t n) {
  CTakenReadings t;
  for (size_t i = 0; i < n; ++i) t.sum += values[i];
  t.count = n;
  return t;
}

namespace {

constexpr double kCellWidth = 2 * CFrequencyGroups::kSameFrequency;

size_t HashBits(uint64_t bits) {
  bits ^= bits >> 33;
  bits *= 0xff51afd7ed558ccdULL;
  bits ^= bits >> 33;
  return size_t(bits);
}

}  // namespace

int64_t CFrequencyGroups::Cell(double frequency) {
  double cell = std::floor(frequency / kCellWidth);
  // Frequencies come from 16- and 32-bit fields and stay far inside this range.
  if (!(std::fabs(cell) < 4e18)) return 0;
  return int64_t(cell);
}

void CFrequencyGroups::GrowIndex() {
  size_t size = index_.empty() ? 256 : index_.size() * 2;
  index_.assign(size, -1);
  for (size_t id = 0; id < entries_.size(); ++id) {
    size_t at = HashBits(std::bit_cast<uint64_t>(entries_[id].frequency)) & (size - 1);
    while (index_[at] >= 0) at = (at + 1) & (size - 1);
    index_[at] = int32_t(id);
  }
}

int32_t CFrequencyGroups::Key(double frequencyMHz) {
  const uint64_t bits = std::bit_cast<uint64_t>(frequencyMHz);
  if (!index_.empty()) {
    size_t mask = index_.size() - 1;
    for (size_t at = HashBits(bits) & mask; index_[at] >= 0; at = (at + 1) & mask) {
      if (std::bit_cast<uint64_t>(entries_[size_t(index_[at])].frequency) == bits) return index_[at];
    }
  }
  // A frequency not seen before.
  const int32_t id = int32_t(entries_.size());
  entries_.push_back(Entry{frequencyMHz});
  if ((entries_.size()) * 2 > index_.size()) {
    GrowIndex();
  } else {
    size_t mask = index_.size() - 1;
    size_t at = HashBits(bits) & mask;
    while (index_[at] >= 0) at = (at + 1) & mask;
    index_[at] = id;
  }
  // Any known frequency within reach of the new one is next to it in order.
  auto it = sorted_.emplace(frequencyMHz, id).first;
  if (it != sorted_.begin()) {
    auto before = std::prev(it);
    if (std::fabs(frequencyMHz - before->first) < kSameFrequency) {
      Crowd(before->second);
      Crowd(id);
    }
  }
  auto after = std::next(it);
  if (after != sorted_.end() && std::fabs(after->first - frequencyMHz) < kSameFrequency) {
    Crowd(after->second);
    Crowd(id);
  }
  return id;
}

void CFrequencyGroups::Crowd(int32_t key) {
  Entry& e = entries_[size_t(key)];
  if (e.crowded) return;
  e.crowded = true;
  // A group this frequency started in the open point must now be found by the grid.
  if (e.stamp == stamp_ && e.founder) crowdedGroups_.emplace(Cell(e.frequency), e.group);
}

int32_t CFrequencyGroups::FindCrowdedGroup(double frequency) const {
  int32_t best = -1;
  const int64_t cell = Cell(frequency);
  for (int64_t c = cell - 1; c <= cell + 1; ++c) {
    auto range = crowdedGroups_.equal_range(c);
    for (auto it = range.first; it != range.second; ++it) {
      const int32_t g = it->second;
      if (std::fabs(frequency - groups_[size_t(g)].frequencyMHz) < kSameFrequency && (best < 0 || g < best))
        best = g;
    }
  }
  return best;
}

int32_t CFrequencyGroups::Resolve(int32_t key, int16_t channelNumber) {
  Entry& e = entries_[size_t(key)];
  int32_t g = e.crowded ? FindCrowdedGroup(e.frequency) : -1;
  const bool founds = g < 0;
  if (founds) {
    g = int32_t(groupCount_);
    if (groupCount_ == groups_.size()) groups_.emplace_back();
    Group& group = groups_[groupCount_++];
    group.channelNumber = channelNumber;
    group.frequencyMHz = e.frequency;
    group.rssi.clear();
    if (e.crowded) crowdedGroups_.emplace(Cell(e.frequency), g);
  }
  e.stamp = stamp_;
  e.group = g;
  e.founder = founds;
  return g;
}

void CFrequencyGroups::ClearDictionary() {
  entries_.clear();
  index_.clear();
  sorted_.clear();
}

bool CFrequencyGroups::StartPoint() {
  groupCount_ = 0;
  readingCount_ = 0;
  if (!crowdedGroups_.empty()) crowdedGroups_.clear();
  if (++stamp_ == 0) {
    // Stamps wrapped: no entry may look current by accident.
    for (auto& e : entries_) e.stamp = 0;
    stamp_ = 1;
  }
  // Only the open point's frequencies matter for grouping; a dictionary grown large
  // by a stream of distinct frequencies is started afresh.
  if (entries_.size() > kMaxKeys) {
    ClearDictionary();
    groups_.clear();
    groups_.shrink_to_fit();
    return true;
  }
  return false;
}
