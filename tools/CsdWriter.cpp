#include "tools/CsdWriter.h"

#include <algorithm>

#include "model/ByteIo.h"

CCsdWriter& CCsdWriter::LocationAsIs(const LOCATIONBLOCK& block, const std::vector<CsdChannelSpec>& channels) {
  std::vector<uint8_t> record(std::max<size_t>(recordSize_, LOCATIONBLOCK::kSize), 0);
  block.ToBytes(record.data());
  record.resize(recordSize_);
  body_.insert(body_.end(), record.begin(), record.end());
  CByteWriter w;
  for (const auto& c : channels) {
    w.U32(c.frequencySteps);
    w.I16(c.channelWord);
    w.I32(c.declaredSamples.value_or(int32_t(c.samples.size())));
    for (int16_t s : c.samples) w.I16(s);
  }
  body_.insert(body_.end(), w.bytes.begin(), w.bytes.end());
  ++entries_;
  return *this;
}

CCsdWriter& CCsdWriter::Location(LOCATIONBLOCK block, const std::vector<CsdChannelSpec>& channels) {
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

std::vector<uint8_t> CCsdWriter::File(const CsdHeaderSpec& h, std::optional<uint32_t> locationCount) const {
  CByteWriter w;
  w.U32(h.headerReserved);
  w.U32(h.magic);
  w.I16(h.headerWord1);
  w.I16(h.headerWord2);
  w.U8(h.fileVersion);
  w.I64(h.createdTime);
  w.U32(h.dataOffset);
  if (h.dataOffset > w.Size()) w.Zeros(h.dataOffset - w.Size());
  w.U32(recordSize_);
  w.U32(locationCount.value_or(uint32_t(entries_)));
  w.Bytes(body_);
  return std::move(w.bytes);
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
