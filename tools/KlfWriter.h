// Writes KLF/BOA logs byte for byte from records: tests, benchmarks and the sample
// survey build their logs with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A receiver's band as a band record carries it.
struct KlfBandFields {
  int32_t firstCode = 0;
  int32_t spare = 0;
  uint16_t stepUnits = 0;  // channel spacing in 1/256 kHz (25 kHz = 6400)
  uint16_t bandFlags = 0;
};

// A GPS fix record. Positions are written as degrees and millionths (rounded).
struct KlfFix {
  double latitude = 0;
  double longitude = 0;
  int year = 2006;  // stored as year - 1900
  int month = 1;    // stored as month - 1
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The fields of a GPS position/status/data message the reader uses; the rest of the
// 152 bytes are zero apart from the message's "@@Ha" start and checksum.
struct KlfGpsMessage {
  double latitude = 0;   // stored in milliarcseconds (rounded)
  double longitude = 0;
  int year = 2006;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int32_t heightCm = 0;
  uint16_t speed = 0;        // cm/s
  uint16_t groundSpeed = 0;  // cm/s
  uint16_t heading = 0;      // tenths of a degree
  uint8_t status = 0xE0;     // 0xE0 3-D fix, 0xC0 2-D fix
  uint8_t byte138 = 0;
};

struct KlfSparseEntry {
  uint8_t receiver = 0;  // 0 = A, 1 = B
  uint8_t slot = 0;
  int8_t rssi = 0;
};

struct KlfIndexedEntry {
  uint8_t receiver = 0;
  uint16_t index = 0;  // channel index on the receiver's band (channel number - 1)
  int8_t rssi = 0;
};

struct KlfHeader {
  uint32_t headerWord = 0;
  uint16_t tailBytes = 0;
  uint32_t sectorCount = 0;
};

class CKlfWriter {
 public:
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
    kFiller = 0x55,  // a type the reader skips
  };
  static constexpr size_t kGpsMessageSize = 152;
  static constexpr size_t kFixRecordSize = 21;

  // ---- Records: each appends one block (uint16 length, then the record) ----------
  CKlfWriter& GpsMessage(const KlfGpsMessage& m);
  // enableBits: bit 0 receiver A, bit 1 receiver B.
  CKlfWriter& Band(uint8_t enableBits, const KlfBandFields& a, const KlfBandFields& b);
  // One RSSI byte per slot, slot 0 first (at most 32 are read), then the unused byte.
  CKlfWriter& Scan(int receiver, const std::vector<int8_t>& rssi);
  CKlfWriter& Auxiliary(const std::array<uint8_t, 7>& bytes = {});
  CKlfWriter& SingleChannel(int32_t codeA, int32_t codeB);
  CKlfWriter& ChannelList(const std::array<int32_t, 10>& codesA, const std::array<int32_t, 10>& codesB);
  // Up to five entries; unused entries name receiver 0xFF, which the reader skips.
  CKlfWriter& SparseReadings(const std::vector<KlfSparseEntry>& entries);
  CKlfWriter& IndexedReadings(const std::array<KlfIndexedEntry, 4>& entries);
  CKlfWriter& Identification(const std::array<uint8_t, 6>& bytes = {});
  CKlfWriter& Fix(const KlfFix& fix);
  // Any record: the type byte and the payload after it.
  CKlfWriter& Record(uint8_t type, const std::vector<uint8_t>& payload);
  // Bytes appended as they are (damaged blocks, wrong lengths).
  CKlfWriter& RawBytes(const std::vector<uint8_t>& bytes);

  // ---- Output ------------------------------------------------------------------
  const std::vector<uint8_t>& Blocks() const { return blocks_; }
  // Hands over the blocks written so far and starts empty (to stream long logs).
  std::vector<uint8_t> TakeBlocks();
  // Six zero bytes (no size header) followed by the blocks.
  std::vector<uint8_t> PlainFile() const;
  // A size header covering every block: sectors and tail bytes chosen so each block
  // starts before the parse stop, with a filler block when needed. falseSizeBytes of
  // fillByte after the content make the file a CF-card file with a false size when
  // there are more than 3 of them.
  std::vector<uint8_t> SizedFile(size_t falseSizeBytes = 0, uint8_t fillByte = 0xFF) const;
  // The given header verbatim, then the blocks.
  std::vector<uint8_t> FileWithHeader(const KlfHeader& header) const;

  static std::vector<uint8_t> PlainHeader() { return std::vector<uint8_t>(6, 0); }
  // The value the reader gets back for a position written in a fix record.
  static double FixCoordinate(double degrees);
  // The value the reader gets back for a position written in a GPS message.
  static double MessageCoordinate(double degrees);
  // The channel code of a frequency on a band of the given step.
  static int32_t CodeFor(double frequencyMHz, uint16_t stepUnits);
  static constexpr uint32_t kDefaultHeaderWord = 0x464C4B00;

 private:
  void Block(uint8_t type, const uint8_t* payload, size_t n);
  std::vector<uint8_t> blocks_;
};
