/*
 * Turns the records of a TLF log into data points. Each 'F' or 'S' GPS record opens a point
 * through StartPoint, and 'c', 'v', 'r' and 's' records pass readings to AddReading, which files
 * them by channel in CChannelGroups. A reading that comes while no point is open is dropped. A
 * later header closes the open point, and FinishPoint then reduces each channel's readings to one
 * mean, thinned by the distance covered. 'S' records and the receiver blocks of 'F' records set
 * the bands that map channels to frequencies, and ReadTlfFile feeds the records in file order.
 */
#include <algorithm>
#include <iterator>
#include <limits>

#include "mapping/GroundDistance.h"
#include "model/ByteIo.h"
#include "readers/LogReaders.h"
#include "readers/LogStream.h"
#include "readers/ReadingGroups.h"
#include "readers/TlfParser.h"

namespace {

// Decodes the 12 little-endian bytes of a band in the order of TlfBand's fields; p must be
// readable for 12 bytes.
TlfBand BandAt(const uint8_t* p) {
  TlfBand b;
  b.flags = p[0];
  b.wholeMHz = le::U16(p + 1);
  b.fractionMHz = le::U16(p + 3);
  b.spacing = le::U16(p + 5);
  b.firstChannel = le::U16(p + 7);
  b.lastChannel = le::U16(p + 9);
  b.extra = p[11];
  return b;
}

}  // namespace

// Rehashes into a table twice as large (64 at first), carrying over only the slots stamped for the
// open point. The size stays a power of two so that masking the hash picks a slot. New slots have
// stamp 0, which stamp_ never equals, so they read as free.
void CChannelGroups::Grow() {
  std::vector<Slot> old;
  old.swap(table_);
  table_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const size_t mask = table_.size() - 1;
  for (const Slot& s : old) {
    if (s.stamp != stamp_) continue;
    size_t at = (s.channel * 40503u) & mask;
    while (table_[at].stamp == stamp_) at = (at + 1) & mask;
    table_[at] = s;
  }
}

void CChannelGroups::AddToNewGroup(int16_t channelNumber, double frequencyMHz, int16_t rssi) {
  // Keeps the table at most half full, so probing always meets a free slot; the first group of an
  // empty table grows it to 64, since 2 > 0.
  if ((groupCount_ + 1) * 2 > table_.size()) Grow();
  const uint16_t channel = uint16_t(channelNumber);
  const size_t mask = table_.size() - 1;
  size_t at = (channel * 40503u) & mask;
  while (table_[at].stamp == stamp_) at = (at + 1) & mask;
  table_[at] = Slot{stamp_, channel, int32_t(groupCount_)};
  if (groupCount_ == groups_.size()) groups_.emplace_back();
  Group& g = groups_[groupCount_++];
  g.channelNumber = channelNumber;
  g.frequencyMHz = frequencyMHz;
  g.rssi.clear();
  g.rssi.push_back(rssi);
  ++readingCount_;
}

void CChannelGroups::StartPoint() {
  groupCount_ = 0;
  readingCount_ = 0;
  // A new stamp makes every slot of earlier points stale at once, so the table is never cleared;
  // when the stamp wraps to 0, all stamps are reset so an old slot cannot match a reused stamp.
  if (++stamp_ == 0) {
    for (Slot& s : table_) s.stamp = 0;
    stamp_ = 1;
  }
}

// Stores the reading negated (magnitude 70 becomes -70); receivers outside 0..3 are ignored.
void CTamrack::AddReading(int receiver, uint16_t channel, uint8_t magnitude, bool onlyPositive) {
  if (receiver < 0 || size_t(receiver) >= kReceivers) return;
  const TlfBand& band = bands[size_t(receiver)];
  // The frequency takes two divisions: worked out only where it is used.
  if (onlyPositive) {
    // Paired 'r' readings are dropped when the band gives no positive frequency, so the frequency
    // is needed up front.
    const double f = band.FrequencyOf(channel);
    if (!(f > 0)) return;
    if (havePoint) raw_.Add(int16_t(channel), [f] { return f; }, int16_t(-int(magnitude)));
    return;
  }
  // Readings before the first point would be emptied when it starts.
  if (havePoint) raw_.Add(int16_t(channel), [&] { return band.FrequencyOf(channel); }, int16_t(-int(magnitude)));
}

// The open point is stored only when the new header's second is 0 to 2 past its own; a second of 0
// counts as 60, so 58 then 0 gives 2. Any other gap, including an earlier second, whose byte
// difference wraps to a large value, leaves the open point unstored and replaced.
void CTamrack::StartPoint(const CTlfGpsHeader& h) {
  if (havePoint) {
    const int second = h.second == 0 ? 60 : h.second;
    if (uint8_t(second - currentPoint.block.second) < 3) FinishPoint(h.latitude, h.longitude);
  }
  POINTBLOCK b;
  b.latitude = h.latitude;
  b.longitude = h.longitude;
  b.month = h.month;
  b.day = h.day;
  b.year = uint16_t(2000 + h.year);
  b.hour = h.hour;
  b.minute = h.minute;
  b.second = h.second;
  b.height = h.heightCm / 100;
  // cm/s to mph, truncated: 1000 cm/s gives 22 356 000 / 1 000 000 = 22.
  b.speed = int16_t(int64_t(h.speed) * 22356 / 1000000);  // miles per hour
  b.fixKind = (h.fixFlags & 0x80) ? 2 : (h.fixFlags & 0x40) ? 1 : 0;
  currentPoint.block = b;
  currentPoint.readings.clear();
  raw_.StartPoint();
  havePoint = true;
}

// The close position is that of the header ending the point, so d is the ground covered while its
// readings came in.
void CTamrack::FinishPoint(double closeLatitude, double closeLongitude) {
  finished_.clear();
  const size_t groupCount = raw_.GroupCount();
  if (raw_.ReadingCount() <= 1) {
    for (size_t i = 0; i < groupCount; ++i) {
      const auto& g = raw_.GroupAt(i);
      finished_.push_back(CDssData{g.channelNumber, g.rssi[0], g.frequencyMHz, 1});
    }
  } else {
    const POINTBLOCK& cur = currentPoint.block;
    const double d = GroundDistance(cur.latitude, cur.longitude, closeLatitude, closeLongitude);
    for (size_t i = 0; i < groupCount; ++i) {
      const auto& g = raw_.GroupAt(i);
      const size_t n = g.rssi.size();
      const double lambda = 114.0 / g.frequencyMHz;  // 0.38 of a wavelength, metres
      const double s = d / double(n);
      CTakenReadings taken;
      // The readings are taken as spread evenly over d, s apart. When they are closer than lambda,
      // every gap-th one is kept: at 100 MHz lambda is 1.14 m, and 10 readings over 5 m lie 0.5 m
      // apart, so gap is 3 (1.5 > 1.14) and readings 0, 3, 6 and 9 are averaged. With d of zero
      // only the first is left.
      if (d < double(n) * lambda) {
        // Keep readings at least lambda apart.
        const size_t gap = SmallestGapBeyond(s, lambda, n);
        taken = TakeStrided(g.rssi.data(), n, gap, gap);
      } else {
        taken = TakeAll(g.rssi.data(), n);
      }
      finished_.push_back(
          CDssData{g.channelNumber, int16_t(taken.Mean()), g.frequencyMHz, uint16_t(taken.count)});
    }
  }
  CDataPoint& out = points.emplace_back(currentPoint.block);
  out.readings.assign(finished_.begin(), finished_.end());
  out.block.readingTotal = uint16_t(out.readings.size());
}

void CTamrack::HandleGpsRecord(const uint8_t* p, size_t length) {
  CTlfGpsHeader h;
  h.second = p[2];
  h.minute = p[3];
  h.hour = p[4];
  h.day = p[5];
  h.month = p[6];
  h.year = p[7];
  h.fixFlags = p[8];
  // Header fields are big-endian, while band and reading fields are little-endian; positions are
  // divided by 3 600 000 to give degrees.
  h.latitude = be::I32(p + 9) / 3600000.0;
  h.longitude = be::I32(p + 13) / 3600000.0;
  h.heightCm = be::I32(p + 17);
  h.speed = be::U16(p + 21);
  std::copy(p + 32, p + 36, h.present.begin());
  anyHeader = true;
  lastHeader = h;
  StartPoint(h);
  setupSeen = true;

  if (p[0] == kSetup) {
    for (size_t i = 0; i < kReceivers; ++i) bands[i] = BandAt(p + kReceiversAt + 12 * i);
    return;
  }
  for (size_t i = 0; i < kReceivers; ++i) {
    if (!h.present[i]) continue;
    const size_t at = kReceiversAt + kReceiverBlock * i;
    // Blocks lie at 36 + 708 × i whether or not earlier receivers are present. A block that runs
    // past the record, or a channel outside its band, ends the whole record, so later receivers
    // are not read.
    if (at + kReceiverBlock > length) return;  // the record ends before this block
    const uint8_t* block = p + at;
    const uint16_t channel = le::U16(block);
    currentChannels[i] = channel;
    bands[i] = BandAt(block + 2);
    const TlfBand& band = bands[i];
    if (channel < band.firstChannel || channel > band.lastChannel) return;
    uint32_t sum = 0;
    // The block's magnitude is the truncated mean of 512 bytes at offset 22; the sum is at most
    // 512 × 255.
    for (size_t k = 0; k < 512; ++k) sum += block[22 + k];
    AddReading(int(i), channel, uint8_t(sum / 512), false);
  }
}

void CTamrack::HandleRecord(const uint8_t* p, size_t length) {
  if (length == 0) return;
  switch (p[0]) {
    case kFast:
      if (length >= kReceiversAt) HandleGpsRecord(p, length);
      break;
    case kSetup:
      if (length >= kReceiversAt + 12 * kReceivers) HandleGpsRecord(p, length);
      break;
    case kReadingC:
    case kReadingV:
      if (length >= 5) AddReading(p[1], le::U16(p + 2), p[4], false);
      break;
    case kPairedR:
    case kPairedS:
      if (length >= 7) {
        if (p[0] == kPairedR && !setupSeen) break;
        if (le::I16(p + 2) == 1) break;  // the first half of a pair adds nothing
        AddReading(p[1], le::U16(p + 4), p[6], p[0] == kPairedR);
      }
      break;
    case kIdentification:
      ++identCount;
      break;
    default:
      break;
  }
}

std::string CTamrack::TimeText() const {
  if (!anyHeader) return {};
  const auto& h = lastHeader;
  return LogTimeText(h.month, h.day, 2000 + h.year, h.hour, h.minute, h.second);
}

bool ReadTlfFile(CTesselData& doc, CBinaryFile& file, IFeedback& feedback) {
  const uint64_t length = file.Length();
  doc.cfCardRealSize = int32_t(std::min<uint64_t>(length, uint64_t(std::numeric_limits<int32_t>::max())));
  if (!file.Seek(0)) return false;
  CLogStream in(file);
  in.Skip(6);  // header bytes, not used

  CTamrack parser;
  if (!ReadLogBlocks(
          in, length, parser.points, [&](const uint8_t* record, size_t n) { parser.HandleRecord(record, n); },
          [] {}))
    return false;

  // Either lack rejects the file with nothing added to doc, and both messages can show for one
  // file.
  if (parser.identCount == 0 || !parser.setupSeen) {
    if (parser.identCount == 0)
      feedback.ShowMessage(
          "This file is generated from an old-version tamrack data log software. Please update the software.",
          "Invalid File", MsgIcon::Error, MsgButtons::OkCancel);
    if (!parser.setupSeen)
      feedback.ShowMessage(
          "This file has no information about the receivers. Please collect the data with Fast mode first.",
          "Invalid File", MsgIcon::Error, MsgButtons::OkCancel);
    return false;
  }

  const size_t count = parser.points.size();
  doc.gpsPoints.insert(doc.gpsPoints.end(), std::make_move_iterator(parser.points.begin()),
                       std::make_move_iterator(parser.points.end()));
  doc.readingsPerFile.push_back(int32_t(count));
  doc.fileTimeText = parser.TimeText();
  return true;
}
