// Reduction of the raw readings collected at a point to one reading per carrier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

// Sum and number of the raw readings a group keeps.
struct CTakenReadings {
  int64_t sum = 0;
  uint64_t count = 0;
  // The mean, truncated towards zero.
  int64_t Mean() const { return count ? sum / int64_t(count) : 0; }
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
// Frequencies are added by key. Most frequencies have no other within reach, and for
// those the group is found without a search; the few "crowded" ones are looked up in
// a grid of the open point's group frequencies.
class CFrequencyGroups {
 public:
  static constexpr double kSameFrequency = 0.00005;

  struct Group {
    int16_t channelNumber = 0;
    double frequencyMHz = 0;
    std::vector<int16_t> rssi;  // raw readings in arrival order
  };

  // The key of a frequency. Keys stay valid until StartPoint returns true.
  int32_t Key(double frequencyMHz);
  void Add(int32_t key, int16_t channelNumber, int16_t rssi) {
    const Entry& e = entries_[size_t(key)];
    int32_t g = e.stamp == stamp_ ? e.group : Resolve(key, channelNumber);
    groups_[size_t(g)].rssi.push_back(rssi);
    ++readingCount_;
  }
  // Forgets the open point's readings. Returns true when the keys were renewed (the
  // dictionary of frequencies is rebuilt once it grows large).
  bool StartPoint();

  size_t GroupCount() const { return groupCount_; }
  const Group& GroupAt(size_t i) const { return groups_[i]; }
  size_t ReadingCount() const { return readingCount_; }

 private:
  struct Entry {
    double frequency = 0;
    uint32_t stamp = 0;  // the entry's group belongs to the open point when equal to stamp_
    int32_t group = -1;
    bool crowded = false;  // another known frequency lies within kSameFrequency
    bool founder = false;  // the entry's frequency started its group
  };

  int32_t Resolve(int32_t key, int16_t channelNumber);
  void Crowd(int32_t key);
  int32_t FindCrowdedGroup(double frequency) const;
  static int64_t Cell(double frequency);
  void GrowIndex();
  void ClearDictionary();

  static constexpr size_t kMaxKeys = 1 << 16;

  std::vector<Entry> entries_;
  std::vector<int32_t> index_;  // open addressing over the frequencies' bits, -1 empty
  std::map<double, int32_t> sorted_;
  std::unordered_multimap<int64_t, int32_t> crowdedGroups_;  // grid cell -> group
  std::vector<Group> groups_;
  size_t groupCount_ = 0;
  size_t readingCount_ = 0;
  uint32_t stamp_ = 1;
};
