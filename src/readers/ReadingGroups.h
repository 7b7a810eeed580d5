// Reduction of the raw readings collected at a point to one reading per carrier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// Sum and number of the raw readings a group keeps.
struct CTakenReadings {
  int64_t sum = 0;
  uint64_t count = 0;
  // The mean, truncated towards zero.
  int64_t Mean() const {
    if (!count) return 0;
    // 32-bit division is much cheaper and the usual case.
    if (count <= uint64_t(INT32_MAX) && sum >= INT32_MIN && sum <= INT32_MAX) return int32_t(sum) / int32_t(count);
    return sum / int64_t(count);
  }
};

// The smallest k in 1..n with k * spacing > lambda (as the double product); n + 1
// when there is none. The product grows with k, so a binary search finds it.
size_t SmallestGapBeyond(double spacing, double lambda, size_t n);
// values[0] plus values[first], values[first + stride], ... below n (stride >= 1).
CTakenReadings TakeStrided(const int16_t* values, size_t n, size_t first, size_t stride);
CTakenReadings TakeAll(const int16_t* values, size_t n);

// The raw readings of the open point grouped by frequency as they arrive: a reading
// joins the first group (in order of creation) whose frequency differs from its own
// by less than kSameFrequency MHz, else it starts a new group that keeps its channel
// number and frequency.
//
// Most readings come from scan records, one per slot of a receiver, and a slot's
// readings all fall into one group until its channel changes. So a slot is bound to
// its group at its first reading of the point and its readings are summed per slot;
// the sums go to the groups when the point is finished. The readings themselves are
// logged in arrival order (the scan bytes as they came) for the groups whose
// readings must be walked one by one.
//
// Finding a group: most frequencies have no other within reach, and their group is
// found without a search; the few "crowded" ones are looked up in a grid of the
// open point's group frequencies.
class CFrequencyGroups {
 public:
  static constexpr double kSameFrequency = 0.00005;
  static constexpr int kReceivers = 2;
  static constexpr int kSlots = 32;

  struct Group {
    int16_t channelNumber = 0;
    double frequencyMHz = 0;
    double lambdaMetres = 0;  // 0.38 of the carrier's wavelength (see LambdaOf)
    int64_t sum = 0;          // of the group's raw readings
    uint64_t count = 0;       // raw readings in the group
  };

  // lambda of a grouping frequency: receiver B's offset is taken off first.
  using LambdaFunction = double (*)(double frequencyMHz);
  explicit CFrequencyGroups(LambdaFunction lambdaOf);

  // The grouping frequency of a slot's readings; NaN when the slot has none (its
  // readings are skipped).
  void SetSlot(int receiver, int slot, double frequencyMHz);
  // Readings of slots 0 .. n-1 of a receiver (n at most kSlots); rssi must be
  // readable for kSlots bytes.
  void AddRun(int receiver, const int16_t* channelNumbers, const uint8_t* rssi, size_t n) {
    if (n > boundPrefix_[receiver]) BindSlots(receiver, channelNumbers, n);
    // Per-slot sums in 16 bits (folded into the groups before they could overflow),
    // eight slots at a time; slots at or past n are masked out. The slot arrays hold
    // 32 entries and rssi is readable for 32 bytes.
    using Words = int16_t __attribute__((vector_size(16)));
    using Bytes = int8_t __attribute__((vector_size(8)));
    int16_t* sums = slotSum_[receiver];
    int16_t* counts = slotCount_[receiver];
    const int16_t* used = slotUsed_[receiver];
    for (size_t base = 0; base < n; base += 8) {
      Bytes raw;
      Words mask, sum, count;
      std::memcpy(&raw, rssi + base, sizeof raw);
      std::memcpy(&mask, used + base, sizeof mask);
      std::memcpy(&sum, sums + base, sizeof sum);
      std::memcpy(&count, counts + base, sizeof count);
      if (n - base < 8) mask &= kTailMask[n - base];
      sum += __builtin_convertvector(raw, Words) & mask;
      count -= mask;
      std::memcpy(sums + base, &sum, sizeof sum);
      std::memcpy(counts + base, &count, sizeof count);
    }
    if (++runsSinceFold_ >= kRunsPerFold) FoldSlots();
    // The log's bytes may alias anything: its position is kept apart and stored once.
    const size_t at = logSize_;
    uint8_t* log = Claim(3 + kSlots);
    logSize_ = at + 3 + n;
    const uint8_t head[3] = {kLogRun, uint8_t(receiver), uint8_t(n)};
    std::memcpy(log, head, 3);
    std::memcpy(log + 3, rssi, kSlots);  // a fixed-size copy; only n bytes are kept
  }
  // One reading of a slot.
  void AddSlot(int receiver, int slot, int16_t channelNumber, int8_t rssi);
  // A reading bound to no slot.
  void Add(double frequencyMHz, int16_t channelNumber, int16_t rssi);

  // Forgets the open point's readings.
  void StartPoint();
  // Completes the groups' sums and counts; call before reading the groups.
  void FinishPoint();

  size_t GroupCount() const { return groupCount_; }
  const Group& GroupAt(size_t i) const { return groups_[i]; }
  // Raw readings of the point (after FinishPoint).
  uint64_t ReadingCount() const;
  // The raw readings of a group in arrival order (after FinishPoint).
  const int16_t* ValuesOf(size_t group);

 private:
  struct Entry {
    double frequency = 0;
    double lambda = 0;
    uint32_t stamp = 0;  // the entry's group belongs to the open point when equal to stamp_
    int32_t group = -1;
    bool crowded = false;  // another known frequency lies within kSameFrequency
    bool founder = false;  // the entry's frequency started its group
  };
  enum : uint8_t { kLogRun = 1, kLogSlot = 2, kLogDirect = 3, kLogBind = 4, kLogUnbind = 5 };

  int32_t Key(double frequencyMHz);
  // The group of a frequency in the open point, started when there is none yet.
  int32_t GroupOf(int32_t key, int16_t channelNumber) {
    Entry& e = entries_[size_t(key)];
    if (e.stamp == stamp_) return e.group;
    if (e.crowded) return GroupOfCrowded(key, channelNumber);
    // No other frequency is within reach: the frequency starts its own group.
    e.stamp = stamp_;
    e.group = NewGroup(channelNumber, e);
    e.founder = true;
    return e.group;
  }
  int32_t GroupOfCrowded(int32_t key, int16_t channelNumber);
  int32_t NewGroup(int16_t channelNumber, const Entry& e) {
    if (groupCount_ == groups_.size()) groups_.emplace_back();
    groups_[groupCount_] = Group{channelNumber, e.frequency, e.lambda, 0, 0};
    return int32_t(groupCount_++);
  }
  void FoldSlots();
  void BindSlots(int receiver, const int16_t* channelNumbers, size_t n);
  // A receiver's binding of its first run in a point, kept to be replayed in the next.
  struct CBinding {
    bool valid = false;
    uint64_t epoch = 0;  // bindEpoch_ when recorded
    size_t n = 0;        // the run's length
    size_t start = 0;    // the open point's group count before it
    size_t count = 0;    // keyed slots, each starting a group
    int boundEnd = 0;
    int16_t channels[kSlots];
    uint8_t slots[kSlots];
    int32_t keys[kSlots];
    Group groups[kSlots];
  };
  void RecordBinding(int receiver, const int16_t* channelNumbers, size_t n, size_t start);
  bool ReplayBinding(int receiver, const int16_t* channelNumbers, size_t n);
  void Bind(int receiver, int slot, int16_t channelNumber);
  void FoldSlot(int receiver, int slot);
  void Crowd(int32_t key);
  int32_t FindCrowdedGroup(double frequency) const;
  static int64_t Cell(double frequency);
  void GrowIndex();
  uint8_t* Claim(size_t n) {
    if (logCapacity_ - logSize_ < n) GrowLog(n);
    return log_.get() + logSize_;
  }
  void GrowLog(size_t n);

  static constexpr size_t kMaxKeys = 1 << 16;
  // Lane masks of the first 0 .. 7 slots of a chunk.
  static constexpr int16_t __attribute__((vector_size(16))) kTailMask[8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},         {-1, 0, 0, 0, 0, 0, 0, 0},        {-1, -1, 0, 0, 0, 0, 0, 0},
      {-1, -1, -1, 0, 0, 0, 0, 0},      {-1, -1, -1, -1, 0, 0, 0, 0},     {-1, -1, -1, -1, -1, 0, 0, 0},
      {-1, -1, -1, -1, -1, -1, 0, 0},   {-1, -1, -1, -1, -1, -1, -1, 0}};

  // Frequencies seen in the file, by their bits.
  std::vector<Entry> entries_;
  std::vector<int32_t> index_;  // open addressing, -1 empty
  std::map<double, int32_t> sorted_;
  std::unordered_multimap<int64_t, int32_t> crowdedGroups_;  // grid cell -> group

  // Slots.
  double slotFrequency_[kReceivers][kSlots];  // NaN: none
  int32_t slotKey_[kReceivers][kSlots];       // -1: none
  alignas(16) int16_t slotUsed_[kReceivers][kSlots];  // -1 when bound (its readings count), else 0
  int32_t slotGroup_[kReceivers][kSlots];
  alignas(16) int16_t slotSum_[kReceivers][kSlots];
  alignas(16) int16_t slotCount_[kReceivers][kSlots];
  // The replay's bindings at the start of the point: a slot's first group when its
  // binding was not logged, else -1; a slot set anew in the point logs its bindings.
  int32_t firstGroup_[kReceivers][kSlots];
  bool slotLogged_[kReceivers][kSlots];
  bool anyLogged_ = false;
  size_t boundPrefix_[kReceivers];  // slots below are bound or have no frequency
  CBinding binding_[kReceivers];
  uint64_t bindEpoch_ = 0;  // moves on whenever a slot or the dictionary changes
  int boundEnd_[kReceivers];        // no slot at or above is bound
  uint32_t runsSinceFold_ = 0;
  // A slot gains at most one reading of -128 .. 127 per run: 255 runs stay in 16 bits.
  static constexpr uint32_t kRunsPerFold = 255;
  LambdaFunction lambdaOf_;

  // The open point.
  std::vector<Group> groups_;
  size_t groupCount_ = 0;
  std::unique_ptr<uint8_t[]> log_;  // the readings in arrival order
  size_t logSize_ = 0;
  size_t logCapacity_ = 0;
  uint32_t stamp_ = 1;
  // The readings ordered by group, gathered by the first ValuesOf of a point.
  bool gathered_ = false;
  std::vector<size_t> nextOf_;
  std::vector<size_t> firstOf_;
  std::vector<int16_t> byGroup_;
};
