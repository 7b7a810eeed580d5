// Parse state of a KLF or BOA log: receiver set-up, channel slot tables and the
// point being filled. One parser reads one file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/Receivers.h"
#include "model/Records.h"
#include "readers/ReadingGroups.h"

// The band a receiver scans.
struct ReceiverBand {
  int32_t firstCode = 0;   // code of the band's first channel
  int32_t spare = 0;
  uint16_t stepUnits = 0;  // channel spacing in 1/256 kHz
  uint16_t bandFlags = 0;  // bit 0: cellular channel numbering
  bool enabled = false;
};

// The fields of the GPS receiver's position/status/data message the logs carry.
struct CKlfGpsMessage {
  uint8_t month = 0;
  uint8_t day = 0;
  uint16_t year = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  double latitude = 0;
  double longitude = 0;
  int32_t heightCm = 0;
  uint16_t speed = 0;
  uint16_t groundSpeed = 0;
  uint16_t heading = 0;  // tenths of a degree
  uint8_t status = 0;
  uint8_t byte138 = 0;
};

class KlfParser {
 public:
  static constexpr int kSlots = 32;
  static constexpr double kReceiverBOffset = kSecondReceiverOffsetMHz;
  // Record types.
  enum : uint8_t {
    kGpsMessage = 0,
    kBand = 1,
    kScanA = 2,
    kScanB = 3,
    kAuxiliary = 4,
    kSingleChannel = 5,
    kChannelList = 6,
    kSparseReading = 7,
    kIndexedReading = 9,
    kIdentification = 0x81,
    kGpsFix = 0xC0,
  };

  std::array<ReceiverBand, 2> receivers{};
  std::array<std::array<int32_t, kSlots>, 2> slotCodes{};
  std::array<std::array<int16_t, kSlots>, 2> slotChannels{};
  std::array<std::array<double, kSlots>, 2> slotFrequencies{};  // MHz, without receiver B's offset
  // The last RSSI of each slot. Scans are merged in when a record needs these (see
  // MergeScans); call MergeScans before looking at them.
  std::array<std::array<int8_t, kSlots>, 2> slotRssi{};
  std::array<uint8_t, 7> auxiliary{};
  // The open point. Its readings are gathered, already grouped, in the parser until
  // the point is finished.
  CDataPoint currentPoint;
  bool havePoint = false;
  std::vector<CDataPoint> points;  // finished points, in order
  bool messageSeen = false;
  bool fixRecordSeen = false;
  bool anyMessage = false;
  CKlfGpsMessage lastMessage;  // the last decoded GPS message
  bool anyFix = false;
  POINTBLOCK firstFixPoint;  // the first point started from a fix record

  // Handles one record (type byte first). Records too short for the fields they
  // carry are skipped. The record must be readable for at least kSlots + 1 bytes
  // (scans are copied with a fixed-size copy; bytes past the record are not used).
  void HandleRecord(const uint8_t* record, size_t length) {
    // Scans are nearly every record of a log.
    if (length >= 2 && uint8_t(record[0] - kScanA) < 2)
      HandleScan(record[0] - kScanA, record, length);
    else
      HandleOtherRecord(record, length);
  }
  void MergeScans() {
    MergeScan(0);
    MergeScan(1);
  }
  // The latest scans are read where they lie in the caller's buffer; call before the
  // records passed so far are overwritten or freed.
  void SettleScans() {
    for (size_t r = 0; r < 2; ++r) {
      if (pendingAt_[r] == pendingScan_[r].data()) continue;
      std::memcpy(pendingScan_[r].data(), pendingAt_[r], pendingCount_[r]);
      pendingAt_[r] = pendingScan_[r].data();
    }
  }
  // The file's date and time: of the last GPS message, else of the first point
  // started from a fix record, else empty.
  std::string TimeText() const;

 private:
  void SetBand(ReceiverBand& band, const uint8_t* p);
  void SetSlot(int receiver, int slot, int32_t code);
  // record must be readable for kSlots + 1 bytes.
  void HandleScan(int receiver, const uint8_t* record, size_t length) {
    // Bytes 1 .. L-2 are the slots; byte L-1 is unused.
    const size_t count = length - 2 < size_t(kSlots) ? length - 2 : size_t(kSlots);
    // The slots' last RSSI: kept as the latest scan until a record needs them.
    if (count < pendingCount_[size_t(receiver)]) MergeScan(receiver);
    pendingAt_[size_t(receiver)] = record + 1;
    pendingCount_[size_t(receiver)] = count;
    // Readings before the first point would be emptied when it starts.
    if (havePoint) raw_.AddRun(receiver, slotChannels[size_t(receiver)].data(), record + 1, count);
  }
  void HandleOtherRecord(const uint8_t* record, size_t length);
  void MergeScan(int receiver) {
    const size_t r = size_t(receiver);
    std::memcpy(slotRssi[r].data(), pendingAt_[r], pendingCount_[r]);
    pendingCount_[r] = 0;
  }
  void HandleIndexed(const uint8_t* record);
  void HandleGpsMessage(const uint8_t* message);
  void HandleFix(const uint8_t* record);
  // Starts the open point afresh; its block is filled by the caller.
  POINTBLOCK& StartPoint();
  // distance: from the point to the closing position when already known, else NaN.
  void FinishPoint(double closeLatitude, double closeLongitude,
                   double distance = std::numeric_limits<double>::quiet_NaN());

  static double LambdaOf(double frequencyMHz);
  CFrequencyGroups raw_{LambdaOf};
  // The latest scan of each receiver: its bytes at pendingAt_, in the caller's buffer
  // or (settled) in pendingScan_.
  std::array<std::array<uint8_t, kSlots>, 2> pendingScan_{};
  std::array<const uint8_t*, 2> pendingAt_{pendingScan_[0].data(), pendingScan_[1].data()};
  std::array<size_t, 2> pendingCount_{};
  std::vector<CDssData> finished_;                          // scratch of FinishPoint
};
