// Writes TLF logs (the four-receiver logger) byte for byte from records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The GPS header of 'F' and 'S' records.
struct TlfGpsHeader {
  double latitude = 0;  // stored big-endian in milliarcseconds (rounded)
  double longitude = 0;
  int year = 2008;  // stored as year - 2000
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  uint8_t fixFlags = 0x80;  // bit 7 3-D fix, bit 6 2-D fix
  int32_t heightCm = 0;
  uint16_t speedCmS = 0;
};

// A receiver's band (bytes 2-13 of its receiver block; an 'S' record's band entry).
struct TlfBandFields {
  uint8_t flags = 0;
  uint16_t wholeMHz = 0;
  uint16_t fractionMHz = 0;  // ten-thousandths of a MHz
  uint16_t spacing = 0;      // ten-thousandths of a MHz
  uint16_t firstChannel = 0;
  uint16_t lastChannel = 0;
  uint8_t extra = 0;
};

// A receiver block of an 'F' record.
struct TlfReceiverBlock {
  uint16_t currentChannel = 0;
  TlfBandFields band;
  std::array<uint8_t, 512> samples{};

  // All 512 samples at one magnitude.
  static TlfReceiverBlock Steady(uint16_t channel, const TlfBandFields& band, uint8_t magnitude);
};

class CTlfWriter {
 public:
  enum : uint8_t { kIdentification = 0x81, kFiller = 0x55 };
  static constexpr size_t kReceiverBlock = 708;
  static constexpr size_t kHeaderSize = 36;

  // 'F': the header, then a 708-byte block per present receiver at its fixed place
  // (absent receivers before a present one are zero-filled).
  CTlfWriter& Fast(const TlfGpsHeader& header, const std::array<std::optional<TlfReceiverBlock>, 4>& receivers);
  // 'S': the header and the four receivers' bands.
  CTlfWriter& Setup(const TlfGpsHeader& header, const std::array<TlfBandFields, 4>& bands);
  // 'c' or 'v'.
  CTlfWriter& Reading(char type, uint8_t receiver, uint16_t channel, uint8_t magnitude);
  // 'r' or 's'; mode 1 is the first half of a pair and adds nothing.
  CTlfWriter& PairedReading(char type, uint8_t receiver, int16_t mode, uint16_t channel, uint8_t magnitude);
  CTlfWriter& Identification(const std::array<uint8_t, 6>& bytes = {});
  CTlfWriter& Record(uint8_t type, const std::vector<uint8_t>& payload);
  CTlfWriter& RawBytes(const std::vector<uint8_t>& bytes);

  const std::vector<uint8_t>& Blocks() const { return blocks_; }
  std::vector<uint8_t> TakeBlocks();
  // The six header bytes, then the blocks.
  std::vector<uint8_t> File() const;
  static std::vector<uint8_t> Header() { return {'T', 'L', 'F', 0, 0, 0}; }

  // The value the reader gets back for a position written in a GPS header.
  static double Coordinate(double degrees);
  // The frequency the reader computes for a channel on a band.
  static double FrequencyOf(const TlfBandFields& band, int channel);

 private:
  std::vector<uint8_t> GpsHeader(char type, const TlfGpsHeader& h, const std::array<uint8_t, 4>& present) const;
  void Block(const std::vector<uint8_t>& record);
  std::vector<uint8_t> blocks_;
};
