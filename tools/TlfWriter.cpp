/*
 * Builds a TLF log in memory. Each record method assembles one record, and Block prefixes it with
 * a 16-bit little-endian length before appending it to blocks_. 'F' and 'S' records share the
 * 36-byte header from GpsHeader, whose position fields are big-endian while channel and band
 * fields are little-endian. File prepends the six-byte header only when called, and TakeBlocks
 * empties the buffer. Coordinate and FrequencyOf give back the values a reader computes from the
 * written fields.
 */
#include "tools/TlfWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/ByteIo.h"

namespace {

// Twelve bytes: flags at 0, five little-endian 16-bit fields at 1 to 10, and extra at 11. This
// matches the 12-byte stride in Setup and offsets 2 to 13 of an 'F' receiver block.
void PutBand(uint8_t* p, const TlfBandFields& b) {
  p[0] = b.flags;
  le::PutU16(p + 1, b.wholeMHz);
  le::PutU16(p + 3, b.fractionMHz);
  le::PutU16(p + 5, b.spacing);
  le::PutU16(p + 7, b.firstChannel);
  le::PutU16(p + 9, b.lastChannel);
  p[11] = b.extra;
}

// Rounds to the nearest milliarcsecond, so 51.5 degrees becomes 185400000.
int32_t Milliarcseconds(double degrees) { return int32_t(std::llround(degrees * 3600000.0)); }

}  // namespace

TlfReceiverBlock TlfReceiverBlock::Steady(uint16_t channel, const TlfBandFields& band, uint8_t magnitude) {
  TlfReceiverBlock r;
  r.currentChannel = channel;
  r.band = band;
  r.samples.fill(magnitude);
  return r;
}

void CTlfWriter::Block(const std::vector<uint8_t>& record) {
  // The length prefix is 16 bits, so a longer record throws rather than writing a wrong length.
  if (record.size() > 0xFFFF) throw std::length_error("TLF record too long");
  CByteWriter w;
  w.U16(uint16_t(record.size()));
  w.Bytes(record);
  blocks_.insert(blocks_.end(), w.bytes.begin(), w.bytes.end());
}

std::vector<uint8_t> CTlfWriter::GpsHeader(char type, const TlfGpsHeader& h,
                                           const std::array<uint8_t, 4>& present) const {
  std::vector<uint8_t> r(kHeaderSize, 0);
  r[0] = uint8_t(type);
  r[2] = uint8_t(h.second);
  r[3] = uint8_t(h.minute);
  r[4] = uint8_t(h.hour);
  r[5] = uint8_t(h.day);
  r[6] = uint8_t(h.month);
  r[7] = uint8_t(h.year - 2000);
  r[8] = h.fixFlags;
  be::PutI32(&r[9], Milliarcseconds(h.latitude));
  be::PutI32(&r[13], Milliarcseconds(h.longitude));
  be::PutI32(&r[17], h.heightCm);
  be::PutU16(&r[21], h.speedCmS);
  for (size_t i = 0; i < 4; ++i) r[32 + i] = present[i];
  return r;
}

CTlfWriter& CTlfWriter::Fast(const TlfGpsHeader& header,
                             const std::array<std::optional<TlfReceiverBlock>, 4>& receivers) {
  std::array<uint8_t, 4> present{};
  size_t blocks = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (receivers[i]) {
      present[i] = 1;
      // blocks ends after the last present receiver. With receivers 0 and 2 present, blocks is 3
      // and slot 1 stays zero-filled, while absent receivers after the last present one add no
      // bytes.
      blocks = i + 1;
    }
  }
  std::vector<uint8_t> r = GpsHeader('F', header, present);
  r.resize(kHeaderSize + kReceiverBlock * blocks, 0);
  for (size_t i = 0; i < blocks; ++i) {
    if (!receivers[i]) continue;
    // Receiver i starts at 36 + 708 * i. The channel is at 0, the band at 2, and the 512 samples
    // at 22; bytes 14 to 21 and those after 533 stay zero.
    uint8_t* b = &r[kHeaderSize + kReceiverBlock * i];
    le::PutU16(b, receivers[i]->currentChannel);
    PutBand(b + 2, receivers[i]->band);
    std::copy(receivers[i]->samples.begin(), receivers[i]->samples.end(), b + 22);
  }
  Block(r);
  return *this;
}

CTlfWriter& CTlfWriter::Setup(const TlfGpsHeader& header, const std::array<TlfBandFields, 4>& bands) {
  // Passes all-zero present flags. The four bands then follow at offsets 36, 48, 60 and 72.
  std::vector<uint8_t> r = GpsHeader('S', header, {});
  r.resize(kHeaderSize + 48, 0);
  for (size_t i = 0; i < 4; ++i) PutBand(&r[kHeaderSize + 12 * i], bands[i]);
  Block(r);
  return *this;
}

CTlfWriter& CTlfWriter::Reading(char type, uint8_t receiver, uint16_t channel, uint8_t magnitude) {
  std::vector<uint8_t> r(7, 0);
  r[0] = uint8_t(type);
  r[1] = receiver;
  le::PutU16(&r[2], channel);
  r[4] = magnitude;
  Block(r);
  return *this;
}

CTlfWriter& CTlfWriter::PairedReading(char type, uint8_t receiver, int16_t mode, uint16_t channel,
                                      uint8_t magnitude) {
  // An 's' record is one byte longer than an 'r', and its last byte stays zero.
  std::vector<uint8_t> r(type == 's' ? 8 : 7, 0);
  r[0] = uint8_t(type);
  r[1] = receiver;
  le::PutI16(&r[2], mode);
  le::PutU16(&r[4], channel);
  r[6] = magnitude;
  Block(r);
  return *this;
}

CTlfWriter& CTlfWriter::Identification(const std::array<uint8_t, 6>& bytes) {
  std::vector<uint8_t> r{kIdentification};
  r.insert(r.end(), bytes.begin(), bytes.end());
  Block(r);
  return *this;
}

CTlfWriter& CTlfWriter::Record(uint8_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> r{type};
  r.insert(r.end(), payload.begin(), payload.end());
  Block(r);
  return *this;
}

// No length prefix is added, so the bytes land in the output exactly as given.
CTlfWriter& CTlfWriter::RawBytes(const std::vector<uint8_t>& bytes) {
  blocks_.insert(blocks_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> CTlfWriter::TakeBlocks() {
  std::vector<uint8_t> out;
  out.swap(blocks_);
  return out;
}

std::vector<uint8_t> CTlfWriter::File() const {
  const std::vector<uint8_t> header = Header();
  std::vector<uint8_t> out(header.size() + blocks_.size(), 0);
  std::copy(header.begin(), header.end(), out.begin());
  std::copy(blocks_.begin(), blocks_.end(), out.begin() + long(header.size()));
  return out;
}

// Goes through the same rounding as the header, so results compare exactly with what a reader
// decodes.
double CTlfWriter::Coordinate(double degrees) { return Milliarcseconds(degrees) / 3600000.0; }

double CTlfWriter::FrequencyOf(const TlfBandFields& b, int channel) {
  // The channel offset is computed in int64, so channels below firstChannel give negative offsets.
  // For example, wholeMHz 450, fractionMHz 1250, spacing 125, firstChannel 10 and channel 14 give
  // 4 * 125 / 10000 + 450 + 0.125, which is 450.175 MHz.
  return double((int64_t(channel) - b.firstChannel) * b.spacing) / 10000 + b.wholeMHz + b.fractionMHz / 10000.0;
}
