// Parse state of a TLF log (the four-receiver logger). One parser reads one file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Records.h"

// A receiver's band: bytes 2-13 of its receiver block.
struct TlfBand {
  uint8_t flags = 0;
  uint16_t wholeMHz = 0;
  uint16_t fractionMHz = 0;  // ten-thousandths of a MHz
  uint16_t spacing = 0;      // ten-thousandths of a MHz
  uint16_t firstChannel = 0;
  uint16_t lastChannel = 0;
  uint8_t extra = 0;

  double FrequencyOf(int channel) const {
    return double((int64_t(channel) - firstChannel) * spacing) / 10000 + wholeMHz + fractionMHz / 10000.0;
  }
};

// The GPS header of 'F' and 'S' records.
struct CTlfGpsHeader {
  uint8_t second = 0;
  uint8_t minute = 0;
  uint8_t hour = 0;
  uint8_t day = 0;
  uint8_t month = 0;
  uint8_t year = 0;  // years since 2000
  uint8_t fixFlags = 0;
  double latitude = 0;
  double longitude = 0;
  int32_t heightCm = 0;
  uint16_t speed = 0;  // cm/s
  std::array<uint8_t, 4> present{};
};

// The raw readings of the open point grouped by channel number, in order of first
// appearance.
class CChannelGroups {
 public:
  struct Group {
    int16_t channelNumber = 0;
    double frequencyMHz = 0;
    std::vector<int16_t> rssi;
  };
  // A reading of a channel; frequencyOf() gives the channel's frequency and is only
  // called for the first reading of a group (most readings join a group).
  template <class FrequencyOf>
  void Add(int16_t channelNumber, const FrequencyOf& frequencyOf, int16_t rssi) {
    const uint16_t channel = uint16_t(channelNumber);
    if (!table_.empty()) {
      const size_t mask = table_.size() - 1;
      size_t at = (channel * 40503u) & mask;
      while (table_[at].stamp == stamp_) {
        if (table_[at].channel == channel) {
          groups_[size_t(table_[at].group)].rssi.push_back(rssi);
          ++readingCount_;
          return;
        }
        at = (at + 1) & mask;
      }
    }
    AddToNewGroup(channelNumber, frequencyOf(), rssi);
  }
  void StartPoint();
  size_t GroupCount() const { return groupCount_; }
  const Group& GroupAt(size_t i) const { return groups_[i]; }
  size_t ReadingCount() const { return readingCount_; }

 private:
  struct Slot {
    uint32_t stamp = 0;  // the slot belongs to the open point when equal to stamp_
    uint16_t channel = 0;
    int32_t group = -1;
  };
  void Grow();
  void AddToNewGroup(int16_t channelNumber, double frequencyMHz, int16_t rssi);

  std::vector<Slot> table_;  // open addressing by channel, grown with the point's groups
  std::vector<Group> groups_;
  size_t groupCount_ = 0;
  size_t readingCount_ = 0;
  uint32_t stamp_ = 1;
};

class CTamrack {
 public:
  static constexpr size_t kReceivers = 4;
  static constexpr size_t kReceiverBlock = 708;
  static constexpr size_t kReceiversAt = 36;
  enum : uint8_t {
    kFast = 'F',
    kSetup = 'S',
    kReadingC = 'c',
    kReadingV = 'v',
    kPairedR = 'r',
    kPairedS = 's',
    kIdentification = 0x81,
  };

  std::array<TlfBand, kReceivers> bands{};
  std::array<uint16_t, kReceivers> currentChannels{};
  CDataPoint currentPoint;  // its readings are gathered, grouped, in the parser
  bool havePoint = false;
  std::vector<CDataPoint> points;
  bool setupSeen = false;
  int64_t identCount = 0;
  bool anyHeader = false;
  CTlfGpsHeader lastHeader;

  // Handles one record (type byte first). Records too short for the fields they
  // carry are skipped; an 'F' record stops at a receiver block it does not hold.
  void HandleRecord(const uint8_t* record, size_t length);
  std::string TimeText() const;

 private:
  void HandleGpsRecord(const uint8_t* record, size_t length);
  void StartPoint(const CTlfGpsHeader& header);
  void FinishPoint(double closeLatitude, double closeLongitude);
  void AddReading(int receiver, uint16_t channel, uint8_t magnitude, bool onlyPositive);

  CChannelGroups raw_;
  std::vector<CDssData> finished_;
};
