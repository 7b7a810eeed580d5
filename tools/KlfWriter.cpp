/*
 * Builds KLF logs record by record into one growing buffer, blocks_. Each record method packs its
 * payload into a fixed array or a CByteWriter and passes it to Block, which adds a length field
 * and the type byte in front. The output methods read blocks_ without changing it, except
 * TakeBlocks, which empties it. SizedFile walks the blocks back through their length fields to
 * size its header. The static helpers repeat the writer's rounding, so tests can predict the
 * values a reader gets back.
 */
#include "tools/KlfWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/ByteIo.h"

namespace {

// Whole degrees and millionths of |degrees|, as a fix record stores them.
void FixParts(double degrees, uint16_t& whole, uint32_t& millionths) {
  // The sign is dropped here; callers store it as a hemisphere letter or reapply it.
  double a = std::fabs(degrees);
  double w = std::floor(a);
  double m = std::round((a - w) * 1e6);
  // Rounding can reach a whole degree: 51.9999999 gives w = 51 and m = round(999999.9) = 1000000,
  // which carries over to 52 and 0.
  if (m >= 1e6) {
    w += 1;
    m -= 1e6;
  }
  whole = uint16_t(w);
  millionths = uint32_t(m);
}

}  // namespace

// The length field counts the type byte plus the payload, so the largest payload is 0xFFFE bytes;
// a 152-byte GPS message gets length 153.
void CKlfWriter::Block(uint8_t type, const uint8_t* payload, size_t n) {
  if (n + 1 > 0xFFFF) throw std::length_error("KLF record too long");
  CByteWriter w;
  w.U16(uint16_t(n + 1));
  w.U8(type);
  // An empty payload still yields a three-byte block: the length 1 and the type byte.
  if (n) w.Bytes(payload, n);
  blocks_.insert(blocks_.end(), w.bytes.begin(), w.bytes.end());
}

CKlfWriter& CKlfWriter::Record(uint8_t type, const std::vector<uint8_t>& payload) {
  Block(type, payload.data(), payload.size());
  return *this;
}

// This bypasses Block, so there is no length field; SizedFile's walk will read these bytes as
// lengths.
CKlfWriter& CKlfWriter::RawBytes(const std::vector<uint8_t>& bytes) {
  blocks_.insert(blocks_.end(), bytes.begin(), bytes.end());
  return *this;
}

CKlfWriter& CKlfWriter::GpsMessage(const KlfGpsMessage& s) {
  // Value-initialised, so every byte not set below stays zero.
  std::array<uint8_t, kGpsMessageSize> m{};
  m[0] = '@';
  m[1] = '@';
  m[2] = 'H';
  m[3] = 'a';
  m[4] = uint8_t(s.month);
  m[5] = uint8_t(s.day);
  be::PutU16(&m[6], uint16_t(s.year));
  m[8] = uint8_t(s.hour);
  m[9] = uint8_t(s.minute);
  m[10] = uint8_t(s.second);
  // Degrees become milliarcseconds, rounded: 51.5 becomes 185400000.
  be::PutI32(&m[15], int32_t(std::llround(s.latitude * 3600000.0)));
  be::PutI32(&m[19], int32_t(std::llround(s.longitude * 3600000.0)));
  be::PutI32(&m[23], s.heightCm);
  be::PutU16(&m[47], s.speed);
  be::PutU16(&m[49], s.groundSpeed);
  be::PutU16(&m[51], s.heading);
  m[129] = s.status;
  m[138] = s.byte138;
  uint8_t checksum = 0;
  // The XOR covers bytes 2 to 150; it skips the two '@' bytes and the checksum slot itself.
  for (size_t i = 2; i < kGpsMessageSize - 1; ++i) checksum ^= m[i];
  m[kGpsMessageSize - 1] = checksum;
  Block(kGpsMessage, m.data(), m.size());
  return *this;
}

CKlfWriter& CKlfWriter::Band(uint8_t enableBits, const KlfBandFields& a, const KlfBandFields& b) {
  CByteWriter w;
  w.U8(enableBits);
  // The enable byte, then 12 bytes per receiver, A before B: 25 payload bytes.
  for (const KlfBandFields* band : {&a, &b}) {
    w.I32(band->firstCode);
    w.I32(band->spare);
    w.U16(band->stepUnits);
    w.U16(band->bandFlags);
  }
  Block(kBand, w.bytes.data(), w.bytes.size());
  return *this;
}

CKlfWriter& CKlfWriter::Scan(int receiver, const std::vector<int8_t>& rssi) {
  std::vector<uint8_t> payload(rssi.begin(), rssi.end());
  payload.push_back(0);  // the record's last byte is not a slot
  // Receiver 0 selects A; any other value selects B.
  Block(receiver == 0 ? kScanA : kScanB, payload.data(), payload.size());
  return *this;
}

CKlfWriter& CKlfWriter::Auxiliary(const std::array<uint8_t, 7>& bytes) {
  Block(kAuxiliary, bytes.data(), bytes.size());
  return *this;
}

CKlfWriter& CKlfWriter::SingleChannel(int32_t codeA, int32_t codeB) {
  CByteWriter w;
  w.I32(codeA);
  w.I32(codeB);
  Block(kSingleChannel, w.bytes.data(), w.bytes.size());
  return *this;
}

CKlfWriter& CKlfWriter::ChannelList(const std::array<int32_t, 10>& codesA, const std::array<int32_t, 10>& codesB) {
  CByteWriter w;
  for (int32_t c : codesA) w.I32(c);
  for (int32_t c : codesB) w.I32(c);
  Block(kChannelList, w.bytes.data(), w.bytes.size());
  return *this;
}

CKlfWriter& CKlfWriter::SparseReadings(const std::vector<KlfSparseEntry>& entries) {
  // Fewer than five entries are padded with 0xFF entries, so the payload is always 15 bytes.
  if (entries.size() > 5) throw std::invalid_argument("a sparse reading record holds five entries");
  CByteWriter w;
  for (size_t i = 0; i < 5; ++i) {
    KlfSparseEntry e = i < entries.size() ? entries[i] : KlfSparseEntry{0xFF, 0xFF, 0};
    w.U8(e.receiver);
    w.U8(e.slot);
    w.I8(e.rssi);
  }
  Block(kSparseReading, w.bytes.data(), w.bytes.size());
  return *this;
}

CKlfWriter& CKlfWriter::IndexedReadings(const std::array<KlfIndexedEntry, 4>& entries) {
  CByteWriter w;
  for (const auto& e : entries) {
    w.U8(e.receiver);
    // The index is written low byte first, whatever CByteWriter's order is: 300 gives 0x2C, then
    // 0x01.
    w.U8(uint8_t(e.index));
    w.U8(uint8_t(e.index >> 8));
    w.I8(e.rssi);
  }
  Block(kIndexedReading, w.bytes.data(), w.bytes.size());
  return *this;
}

CKlfWriter& CKlfWriter::Identification(const std::array<uint8_t, 6>& bytes) {
  Block(kIdentification, bytes.data(), bytes.size());
  return *this;
}

CKlfWriter& CKlfWriter::Fix(const KlfFix& f) {
  // 20 bytes, because kFixRecordSize also counts the type byte.
  std::array<uint8_t, kFixRecordSize - 1> p{};
  p[0] = uint8_t(f.second);
  p[1] = uint8_t(f.minute);
  p[2] = uint8_t(f.hour);
  p[3] = uint8_t(f.day);
  // Stored with offsets: June 2006 becomes month 5, year 106.
  p[4] = uint8_t(f.month - 1);
  p[5] = uint8_t(f.year - 1900);
  uint16_t whole = 0;
  uint32_t millionths = 0;
  p[6] = f.latitude < 0 ? 'S' : 'N';
  FixParts(f.latitude, whole, millionths);
  le::PutU16(&p[7], whole);
  le::PutU32(&p[9], millionths);
  p[13] = f.longitude < 0 ? 'W' : 'E';
  FixParts(f.longitude, whole, millionths);
  le::PutU16(&p[14], whole);
  le::PutU32(&p[16], millionths);
  Block(kGpsFix, p.data(), p.size());
  return *this;
}

// Later output calls see only the blocks written after this.
std::vector<uint8_t> CKlfWriter::TakeBlocks() {
  std::vector<uint8_t> out;
  out.swap(blocks_);
  return out;
}

std::vector<uint8_t> CKlfWriter::PlainFile() const {
  // Six zero bytes, then the blocks.
  std::vector<uint8_t> out(6 + blocks_.size(), 0);
  std::copy(blocks_.begin(), blocks_.end(), out.begin() + 6);
  return out;
}

std::vector<uint8_t> CKlfWriter::FileWithHeader(const KlfHeader& header) const {
  // The header takes 10 bytes (U32, U16, U32), which is why SizedFile offsets block starts by 10.
  CByteWriter w;
  w.U32(header.headerWord);
  w.U16(header.tailBytes);
  w.U32(header.sectorCount);
  w.Bytes(blocks_);
  return std::move(w.bytes);
}

std::vector<uint8_t> CKlfWriter::SizedFile(size_t falseSizeBytes, uint8_t fillByte) const {
  // Blocks are parsed while their start lies below sectorCount * 512, so the sectors
  // must reach past the start of the last block.
  size_t lastStart = 10;
  // Records the file offset of each block. With lengths 153 and 26, the starts are 10 and 165. A
  // trailing single byte ends the walk.
  for (size_t at = 0; at + 2 <= blocks_.size();) {
    lastStart = 10 + at;
    at += 2 + le::U16(&blocks_[at]);
  }
  // lastStart 165 gives 1 sector and 600 gives 2, so the last block starts below sectors * 512.
  const size_t sectors = lastStart / 512 + 1;
  // The zero header is patched at the end, once the tail size is known.
  std::vector<uint8_t> content = FileWithHeader({});
  const size_t need = sectors * 512;
  // The filler needs at least its length field and type byte. A 1- or 2-byte gap therefore becomes
  // 3 bytes, and the overshoot counts as tail.
  if (content.size() < need) {
    // A filler block the reader skips brings the content to the last sector.
    size_t filler = std::max<size_t>(need - content.size(), 3);
    CByteWriter w;
    w.U16(uint16_t(filler - 2));
    w.U8(kFiller);
    w.Zeros(filler - 3);
    content.insert(content.end(), w.bytes.begin(), w.bytes.end());
  }
  // The bytes past the last whole sector; never negative, because the filler brings the content to
  // at least need.
  const size_t tail = content.size() - need;
  // Overwrites the zero header's fields, which sit at offsets 0, 4 and 6.
  le::PutU32(&content[0], kDefaultHeaderWord);
  le::PutU16(&content[4], uint16_t(tail));
  le::PutU32(&content[6], uint32_t(sectors));
  // Appended after the header is computed, so the header does not count these bytes.
  content.insert(content.end(), falseSizeBytes, fillByte);
  return content;
}

double CKlfWriter::FixCoordinate(double degrees) {
  uint16_t whole = 0;
  uint32_t millionths = 0;
  FixParts(degrees, whole, millionths);
  // -1.23456789 gives whole 1 and millionths 234568, so the result is -1.234568.
  double v = whole + millionths / 1e6;
  return degrees < 0 ? -v : v;
}

double CKlfWriter::MessageCoordinate(double degrees) {
  return int32_t(std::llround(degrees * 3600000.0)) / 3600000.0;
}

int32_t CKlfWriter::CodeFor(double frequencyMHz, uint16_t stepUnits) {
  // 450 MHz with a step of 6400 (25 kHz) gives 450 × 256000 / 6400 = 18000.
  return int32_t(std::llround(frequencyMHz * 256000.0 / stepUnits));
}
