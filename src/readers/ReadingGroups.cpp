#include "readers/ReadingGroups.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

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

CFrequencyGroups::CFrequencyGroups(LambdaFunction lambdaOf) : lambdaOf_(lambdaOf) {
  for (int r = 0; r < kReceivers; ++r) {
    for (int s = 0; s < kSlots; ++s) {
      slotFrequency_[r][s] = std::numeric_limits<double>::quiet_NaN();
      slotKey_[r][s] = -1;
      slotGroup_[r][s] = -1;
    }
  }
  std::memset(slotUsed_, 0, sizeof slotUsed_);
  std::memset(slotSum_, 0, sizeof slotSum_);
  std::memset(slotCount_, 0, sizeof slotCount_);
  std::memset(firstGroup_, 0xFF, sizeof firstGroup_);
  std::memset(slotLogged_, 0, sizeof slotLogged_);
  boundPrefix_[0] = boundPrefix_[1] = 0;
  boundEnd_[0] = boundEnd_[1] = 0;
}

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
  // A frequency not seen before: recorded bindings may no longer hold.
  ++bindEpoch_;
  const int32_t id = int32_t(entries_.size());
  entries_.push_back(Entry{frequencyMHz, lambdaOf_(frequencyMHz)});
  if (entries_.size() * 2 > index_.size()) {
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

int32_t CFrequencyGroups::GroupOfCrowded(int32_t key, int16_t channelNumber) {
  Entry& e = entries_[size_t(key)];
  int32_t g = FindCrowdedGroup(e.frequency);
  const bool founds = g < 0;
  if (founds) {
    g = NewGroup(channelNumber, e);
    crowdedGroups_.emplace(Cell(e.frequency), g);
  }
  e.stamp = stamp_;
  e.group = g;
  e.founder = founds;
  return g;
}

void CFrequencyGroups::GrowLog(size_t n) {
  const size_t capacity = std::max<size_t>({logCapacity_ * 2, logSize_ + n, 4096});
  std::unique_ptr<uint8_t[]> log(new uint8_t[capacity]);
  if (logSize_) std::memcpy(log.get(), log_.get(), logSize_);
  log_ = std::move(log);
  logCapacity_ = capacity;
}

void CFrequencyGroups::Bind(int r, int s, int16_t channelNumber) {
  const int32_t g = GroupOf(slotKey_[r][s], channelNumber);
  slotGroup_[r][s] = g;
  slotUsed_[r][s] = -1;
  boundEnd_[r] = std::max(boundEnd_[r], s + 1);
  // A slot's first binding in the point is kept aside instead of logged: it is most
  // of the bindings, and the replay starts from it.
  if (!slotLogged_[r][s]) {
    firstGroup_[r][s] = g;
    return;
  }
  uint8_t* log = Claim(7);
  log[0] = kLogBind;
  log[1] = uint8_t(r);
  log[2] = uint8_t(s);
  std::memcpy(log + 3, &g, 4);
  logSize_ += 7;
}

void CFrequencyGroups::BindSlots(int r, const int16_t* channelNumbers, size_t n) {
  // A receiver's first run in a point mostly binds its slots as in the point before.
  const bool fresh = boundPrefix_[r] == 0 && boundEnd_[r] == 0;
  if (fresh && ReplayBinding(r, channelNumbers, n)) return;
  const size_t start = groupCount_;
  // In slot order, as the readings arrive: new groups start in that order.
  for (size_t s = boundPrefix_[r]; s < n; ++s) {
    if (slotKey_[r][s] >= 0 && !slotUsed_[r][s]) Bind(r, int(s), channelNumbers[s]);
  }
  boundPrefix_[r] = n;
  if (fresh) RecordBinding(r, channelNumbers, n, start);
}

void CFrequencyGroups::RecordBinding(int r, const int16_t* channelNumbers, size_t n, size_t start) {
  // Kept only when every keyed slot started a group of its own, in slot order, from a
  // frequency with no other within reach: then the same slots, channel numbers and
  // dictionary bind the same way again.
  CBinding& b = binding_[r];
  b.valid = false;
  size_t count = 0;
  for (size_t s = 0; s < n; ++s) {
    const int32_t key = slotKey_[r][s];
    if (key < 0) continue;
    const Entry& e = entries_[size_t(key)];
    if (slotLogged_[r][s] || e.crowded || slotGroup_[r][s] != int32_t(start + count)) return;
    b.slots[count] = uint8_t(s);
    b.keys[count] = key;
    b.groups[count] = groups_[start + count];
    ++count;
  }
  if (start + count != groupCount_) return;
  std::memcpy(b.channels, channelNumbers, n * sizeof(int16_t));
  b.n = n;
  b.count = count;
  b.start = start;
  b.boundEnd = boundEnd_[r];
  b.epoch = bindEpoch_;
  b.valid = true;
}

bool CFrequencyGroups::ReplayBinding(int r, const int16_t* channelNumbers, size_t n) {
  const CBinding& b = binding_[r];
  if (!b.valid || b.epoch != bindEpoch_ || b.n != n || b.start != groupCount_ ||
      std::memcmp(b.channels, channelNumbers, n * sizeof(int16_t)) != 0)
    return false;
  // A frequency already grouped in this point (by the other receiver) joins that group.
  for (size_t i = 0; i < b.count; ++i) {
    if (entries_[size_t(b.keys[i])].stamp == stamp_) return false;
  }
  if (groups_.size() < groupCount_ + b.count) groups_.resize(groupCount_ + b.count);
  std::copy(b.groups, b.groups + b.count, groups_.begin() + std::ptrdiff_t(groupCount_));
  for (size_t i = 0; i < b.count; ++i) {
    const size_t s = b.slots[i];
    const int32_t g = int32_t(groupCount_ + i);
    slotGroup_[r][s] = g;
    slotUsed_[r][s] = -1;
    firstGroup_[r][s] = g;
    Entry& e = entries_[size_t(b.keys[i])];
    e.stamp = stamp_;
    e.group = g;
    e.founder = true;
  }
  groupCount_ += b.count;
  boundEnd_[r] = b.boundEnd;
  boundPrefix_[r] = n;
  return true;
}

void CFrequencyGroups::FoldSlot(int r, int s) {
  if (!slotUsed_[r][s]) return;
  Group& g = groups_[size_t(slotGroup_[r][s])];
  g.sum += slotSum_[r][s];
  g.count += uint32_t(slotCount_[r][s]);
  slotSum_[r][s] = 0;
  slotCount_[r][s] = 0;
  slotUsed_[r][s] = 0;
  uint8_t* log = Claim(3);
  log[0] = kLogUnbind;
  log[1] = uint8_t(r);
  log[2] = uint8_t(s);
  logSize_ += 3;
}

void CFrequencyGroups::SetSlot(int r, int s, double frequencyMHz) {
  // Readings so far stay with the group of the old frequency.
  FoldSlot(r, s);
  // The slot's later bindings in this point are logged.
  slotLogged_[r][s] = true;
  anyLogged_ = true;
  ++bindEpoch_;
  slotFrequency_[r][s] = frequencyMHz;
  slotKey_[r][s] = std::isnan(frequencyMHz) ? -1 : Key(frequencyMHz);
  boundPrefix_[r] = std::min(boundPrefix_[r], size_t(s));
}

void CFrequencyGroups::AddSlot(int r, int s, int16_t channelNumber, int8_t rssi) {
  if (slotKey_[r][s] < 0) return;
  if (!slotUsed_[r][s]) Bind(r, s, channelNumber);
  slotSum_[r][s] += rssi;
  ++slotCount_[r][s];
  if (++runsSinceFold_ >= kRunsPerFold) FoldSlots();
  uint8_t* log = Claim(4);
  log[0] = kLogSlot;
  log[1] = uint8_t(r);
  log[2] = uint8_t(s);
  log[3] = uint8_t(rssi);
  logSize_ += 4;
}

void CFrequencyGroups::Add(double frequencyMHz, int16_t channelNumber, int16_t rssi) {
  const int32_t g = GroupOf(Key(frequencyMHz), channelNumber);
  groups_[size_t(g)].sum += rssi;
  ++groups_[size_t(g)].count;
  uint8_t* log = Claim(7);
  log[0] = kLogDirect;
  std::memcpy(log + 1, &rssi, 2);
  std::memcpy(log + 3, &g, 4);
  logSize_ += 7;
}

void CFrequencyGroups::FoldSlots() {
  for (int r = 0; r < kReceivers; ++r) {
    for (int s = 0; s < boundEnd_[r]; ++s) {
      if (!slotUsed_[r][s]) continue;
      Group& g = groups_[size_t(slotGroup_[r][s])];
      g.sum += slotSum_[r][s];
      g.count += uint32_t(slotCount_[r][s]);
      slotSum_[r][s] = 0;
      slotCount_[r][s] = 0;
    }
  }
  runsSinceFold_ = 0;
}

void CFrequencyGroups::FinishPoint() { FoldSlots(); }

uint64_t CFrequencyGroups::ReadingCount() const {
  uint64_t n = 0;
  for (size_t g = 0; g < groupCount_; ++g) n += groups_[g].count;
  return n;
}

const int16_t* CFrequencyGroups::ValuesOf(size_t group) {
  if (!gathered_) {
    // Replays the log, sorting the readings by group and keeping arrival order in each.
    firstOf_.assign(groupCount_ + 1, 0);
    for (size_t g = 0; g < groupCount_; ++g) firstOf_[g + 1] = firstOf_[g] + size_t(groups_[g].count);
    nextOf_.assign(firstOf_.begin(), firstOf_.end() - 1);
    byGroup_.assign(firstOf_.back(), 0);
    int32_t bound[kReceivers][kSlots];
    std::memcpy(bound, firstGroup_, sizeof bound);
    auto put = [&](int32_t g, int16_t v) {
      if (g >= 0 && size_t(g) < groupCount_ && nextOf_[size_t(g)] < firstOf_[size_t(g) + 1])
        byGroup_[nextOf_[size_t(g)]++] = v;
    };
    const uint8_t* p = log_.get();
    const uint8_t* end = p + logSize_;
    while (p < end) {
      switch (p[0]) {
        case kLogRun:
          for (size_t s = 0; s < p[2]; ++s) put(bound[p[1]][s], int8_t(p[3 + s]));
          p += 3 + p[2];
          break;
        case kLogSlot:
          put(bound[p[1]][p[2]], int8_t(p[3]));
          p += 4;
          break;
        case kLogDirect: {
          int16_t v;
          int32_t g;
          std::memcpy(&v, p + 1, 2);
          std::memcpy(&g, p + 3, 4);
          put(g, v);
          p += 7;
          break;
        }
        case kLogBind:
          std::memcpy(&bound[p[1]][p[2]], p + 3, 4);
          p += 7;
          break;
        default:  // kLogUnbind
          bound[p[1]][p[2]] = -1;
          p += 3;
          break;
      }
    }
    gathered_ = true;
  }
  return byGroup_.data() + firstOf_[group];
}

void CFrequencyGroups::StartPoint() {
  groupCount_ = 0;
  logSize_ = 0;
  gathered_ = false;
  if (!crowdedGroups_.empty()) crowdedGroups_.clear();
  if (++stamp_ == 0) {
    // Stamps wrapped: no entry may look current by accident.
    for (auto& e : entries_) e.stamp = 0;
    stamp_ = 1;
  }
  for (int r = 0; r < kReceivers; ++r) {
    // Only slots below boundEnd_ were bound. Usually that is the first half of a row,
    // cleared with a fixed size: a few vector stores instead of a call.
    if (boundEnd_[r] <= kSlots / 2) {
      std::fill_n(slotUsed_[r], kSlots / 2, int16_t(0));
      std::fill_n(slotSum_[r], kSlots / 2, int16_t(0));
      std::fill_n(slotCount_[r], kSlots / 2, int16_t(0));
      std::fill_n(firstGroup_[r], kSlots / 2, -1);
    } else {
      std::memset(slotUsed_[r], 0, sizeof slotUsed_[r]);
      std::memset(slotSum_[r], 0, sizeof slotSum_[r]);
      std::memset(slotCount_[r], 0, sizeof slotCount_[r]);
      std::memset(firstGroup_[r], 0xFF, sizeof firstGroup_[r]);
    }
    boundPrefix_[r] = 0;
    boundEnd_[r] = 0;
  }
  runsSinceFold_ = 0;
  if (anyLogged_) {
    std::memset(slotLogged_, 0, sizeof slotLogged_);
    anyLogged_ = false;
  }
  // Only the open point's frequencies matter for grouping; a dictionary grown large
  // by a stream of distinct frequencies is started afresh.
  if (entries_.size() > kMaxKeys) {
    ++bindEpoch_;
    entries_.clear();
    index_.clear();
    sorted_.clear();
    groups_.clear();
    groups_.shrink_to_fit();
    for (int r = 0; r < kReceivers; ++r) {
      for (int s = 0; s < kSlots; ++s) {
        const double f = slotFrequency_[r][s];
        slotKey_[r][s] = std::isnan(f) ? -1 : Key(f);
      }
    }
  }
}
