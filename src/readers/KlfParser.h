// Parse state of a KLF or BOA log: receiver set-up, channel slot tables and the
// point being filled. One parser reads one file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
  static constexpr double kReceiverBOffset = 250000.0;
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

  KlfParser();

  std::array<ReceiverBand, 2> receivers{};
  std::array<std::array<int32_t, kSlots>, 2> slotCodes{};
  std::array<std::array<int16_t, kSlots>, 2> slotChannels{};
  std::array<std::array<double, kSlots>, 2> slotFrequencies{};  // MHz, without receiver B's offset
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
  // carry are skipped.
  void HandleRecord(const uint8_t* record, size_t length);
  // The file's date and time: of the last GPS message, else of the first point
  // started from a fix record, else empty.
  std::string TimeText() const;

  // The raw readings gathered for the open point (for inspection).
  const CFrequencyGroups& RawReadings() const { return raw_; }

 private:
  void SetBand(ReceiverBand& band, const uint8_t* p);
  void SetSlot(int receiver, int slot, int32_t code);
  void SlotReading(int receiver, int slot, int8_t rssi);
  void HandleScan(int receiver, const uint8_t* record, size_t length);
  void HandleIndexed(const uint8_t* record);
  void HandleGpsMessage(const uint8_t* message);
  void HandleFix(const uint8_t* record);
  void StartPoint(const POINTBLOCK& block);
  void FinishPoint(double closeLatitude, double closeLongitude);
  void RekeySlots();

  CFrequencyGroups raw_;
  std::array<std::array<int32_t, kSlots>, 2> slotKeys_{};  // -1: no valid frequency
  std::vector<CDssData> finished_;                          // scratch of FinishPoint
};
