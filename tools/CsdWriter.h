// Writes CSD logs byte for byte from location records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/Records.h"

struct CsdHeader {
  uint32_t headerReserved = 0;
  uint32_t magic = 0x43534420;  // or 0x4353442A
  int16_t headerWord1 = 0;
  int16_t headerWord2 = 0;
  uint8_t fileVersion = 2;
  int64_t createdTime = 0;  // seconds since 1970-01-01 UTC
  // Where the data section starts; the gap after the 25-byte header is zero-filled.
  uint32_t dataOffset = 25;
};

struct CsdChannel {
  CsdChannel() = default;
  CsdChannel(uint32_t steps, int16_t word, std::vector<int16_t> values, std::optional<int32_t> declared = {})
      : frequencySteps(steps), channelWord(word), samples(std::move(values)), declaredSamples(declared) {}

  uint32_t frequencySteps = 0;  // 50 kHz steps: MHz * 20
  int16_t channelWord = 0;
  std::vector<int16_t> samples;
  // The sample count written, when it must differ from samples.size() (damaged files).
  std::optional<int32_t> declaredSamples;
};

class CCsdWriter {
 public:
  static constexpr size_t kHeaderSize = 25;
  static constexpr size_t kTrailerSize = 24;

  // recordSize: bytes per location record as stored (53 or more; the bytes after the
  // block are zero).
  explicit CCsdWriter(uint32_t recordSize = 53) : recordSize_(recordSize) {}

  // A location and its channel blocks; the block's channelCount is set from channels.
  CCsdWriter& Location(LOCATIONBLOCK block, const std::vector<CsdChannel>& channels);
  // As Location, but the block is written as given (its channelCount may lie).
  CCsdWriter& LocationAsIs(const LOCATIONBLOCK& block, const std::vector<CsdChannel>& channels);
  // A marker entry: the block with isMarker set, then the 24-byte trailer.
  CCsdWriter& Marker(LOCATIONBLOCK block, const std::array<uint8_t, 24>& trailer = {});
  CCsdWriter& RawBytes(const std::vector<uint8_t>& bytes);

  size_t EntryCount() const { return entries_; }
  // Header, data section header (recordSize, locationCount) and the entries;
  // locationCount defaults to the number of entries written.
  std::vector<uint8_t> File(const CsdHeader& header = {}, std::optional<uint32_t> locationCount = {}) const;

  // A block with the usual fields for a walked segment between two map pixels.
  static LOCATIONBLOCK PixelSegment(uint16_t startX, uint16_t startY, uint16_t endX, uint16_t endY);
  // A block for a segment between two GPS positions.
  static LOCATIONBLOCK GpsSegment(double startLat, double startLon, double endLat, double endLon);

 private:
  uint32_t recordSize_;
  size_t entries_ = 0;
  std::vector<uint8_t> body_;
};
