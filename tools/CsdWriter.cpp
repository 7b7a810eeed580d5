/*
 * Builds a CSD log in memory. Location, LocationAsIs, Marker and RawBytes append to one body
 * buffer in call order, and File puts the fixed header and the data-section header in front of a
 * copy of that buffer. Only the first three raise the entry count that File writes by default, so
 * bytes added through RawBytes never count as a location. PixelSegment and GpsSegment make
 * ready-filled blocks to pass in.
 */
#include "tools/CsdWriter.h"

#include <algorithm>

#include "model/ByteIo.h"

CCsdWriter& CCsdWriter::LocationAsIs(const LOCATIONBLOCK& block, const std::vector<CsdChannel>& channels) {
  // The buffer is at least the block's own size, so ToBytes always has room. Resizing to
  // recordSize_ afterwards pads with zeros, or cuts the block short when the record is smaller.
  std::vector<uint8_t> record(std::max<size_t>(recordSize_, LOCATIONBLOCK::kSize), 0);
  block.ToBytes(record.data());
  record.resize(recordSize_);
  body_.insert(body_.end(), record.begin(), record.end());
  CByteWriter w;
  for (const auto& c : channels) {
    w.U32(c.frequencySteps);
    w.I16(c.channelWord);
    // Each channel block is the frequency steps, the channel word, a sample count, then the
    // samples. A declaredSamples value replaces the count without changing how many samples
    // follow.
    w.I32(c.declaredSamples.value_or(int32_t(c.samples.size())));
    for (int16_t s : c.samples) w.I16(s);
  }
  body_.insert(body_.end(), w.bytes.begin(), w.bytes.end());
  ++entries_;
  return *this;
}

CCsdWriter& CCsdWriter::Location(LOCATIONBLOCK block, const std::vector<CsdChannel>& channels) {
  block.channelCount = uint16_t(channels.size());
  block.isMarker = 0;
  return LocationAsIs(block, channels);
}

CCsdWriter& CCsdWriter::Marker(LOCATIONBLOCK block, const std::array<uint8_t, 24>& trailer) {
  block.isMarker = 1;
  LocationAsIs(block, {});
  body_.insert(body_.end(), trailer.begin(), trailer.end());
  return *this;
}

CCsdWriter& CCsdWriter::RawBytes(const std::vector<uint8_t>& bytes) {
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> CCsdWriter::File(const CsdHeader& h, std::optional<uint32_t> locationCount) const {
  // The header, the zero-filled gap up to the data section, the data section header.
  const size_t dataAt = std::max<size_t>(kHeaderSize, h.dataOffset);
  // A dataOffset below 25 still puts the data at byte 25, while the header keeps the given value.
  // For example, dataOffset 10 writes 10 at byte 21 and the data at 25.
  std::vector<uint8_t> out(dataAt + 8 + body_.size(), 0);
  uint8_t* p = out.data();
  le::PutU32(p, h.headerReserved);
  le::PutU32(p + 4, h.magic);
  le::PutI16(p + 8, h.headerWord1);
  le::PutI16(p + 10, h.headerWord2);
  p[12] = h.fileVersion;
  le::PutU64(p + 13, uint64_t(h.createdTime));
  le::PutU32(p + 21, h.dataOffset);
  le::PutU32(p + dataAt, recordSize_);
  le::PutU32(p + dataAt + 4, locationCount.value_or(uint32_t(entries_)));
  std::copy(body_.begin(), body_.end(), out.begin() + long(dataAt + 8));
  return out;
}

LOCATIONBLOCK CCsdWriter::PixelSegment(uint16_t startX, uint16_t startY, uint16_t endX, uint16_t endY) {
  LOCATIONBLOCK b;
  b.month = 6;
  b.day = 15;
  b.year = 26;  // 2006
  b.startHour = 10;
  b.endHour = 10;
  b.endSecond = 20;
  b.startX = startX;
  b.startY = startY;
  b.endX = endX;
  b.endY = endY;
  return b;
}

LOCATIONBLOCK CCsdWriter::GpsSegment(double startLat, double startLon, double endLat, double endLon) {
  LOCATIONBLOCK b = PixelSegment(0, 0, 0, 0);
  b.isGps = 1;
  b.startLat = startLat;
  b.startLon = startLon;
  b.endLat = endLat;
  b.endLon = endLon;
  return b;
}
