/*
 * Decodes a KLF log into survey points, each a GPS position with the signal readings taken while
 * it was open. ReadKlfFile reads the size header, then walks the length-prefixed blocks and passes
 * each one to the parser. Band and channel records set each receiver slot's channel code, and from
 * it a channel number and a frequency. GPS message or fix records open and close points, and
 * readings arriving while a point is open are grouped by frequency in raw_. When a point closes,
 * FinishPoint thins each group by wavelength spacing and appends the result to points.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "mapping/GroundDistance.h"
#include "model/ByteIo.h"
#include "readers/KlfParser.h"
#include "readers/LogReaders.h"
#include "readers/LogStream.h"

namespace {

// Frequencies at or outside these bounds count as no frequency: SetSlot passes NaN for them, and
// indexed readings at or below kMinFrequency are not added.
constexpr double kMinFrequency = 0.01;
constexpr double kMaxFrequency = 1000000.0;

// A speed in m/s as the point's int16 field holds it (hundredths); values the field
// cannot hold are clamped.
int16_t SpeedField(double metresPerSecond) {
  // Truncates toward zero: 3.456 m/s gives 345 and 400 m/s clamps to 32767. The NaN test comes
  // before the clamp so that a NaN speed stores 0.
  double v = std::trunc(metresPerSecond * 100);
  if (std::isnan(v)) return 0;
  return int16_t(std::clamp(v, double(std::numeric_limits<int16_t>::min()),
                            double(std::numeric_limits<int16_t>::max())));
}

}  // namespace

// A band is 12 little-endian bytes, so the two bands of a band record sit at record+2 and
// record+14.
void KlfParser::SetBand(ReceiverBand& band, const uint8_t* p) {
  band.firstCode = le::I32(p);
  band.spare = le::I32(p + 4);
  band.stepUnits = le::U16(p + 8);
  band.bandFlags = le::U16(p + 10);
}

// Channel number is code - firstCode + 1. With bit 0 of bandFlags set and firstCode 100, code 140
// gives 41, then 7, while code 120 gives 21, then 1011. Negative results become 0. The stored
// frequency has no receiver offset; raw_ gets receiver 1's offset added.
void KlfParser::SetSlot(int r, int s, int32_t code) {
  const ReceiverBand& band = receivers[size_t(r)];
  slotCodes[size_t(r)][size_t(s)] = code;
  int64_t n = int64_t(code) - band.firstCode + 1;
  if (band.bandFlags & 1) n = n > 34 ? n - 34 : n + 990;
  if (n < 0) n = 0;
  slotChannels[size_t(r)][size_t(s)] = int16_t(n);
  const double f = double(code) * double(band.stepUnits) / 256000.0;
  slotFrequencies[size_t(r)][size_t(s)] = f;
  raw_.SetSlot(r, s,
               f > kMinFrequency && f < kMaxFrequency ? (r == 1 ? f + kReceiverBOffset : f)
                                                      : std::numeric_limits<double>::quiet_NaN());
}

// Four 4-byte entries follow the type byte: receiver, zero-based 16-bit channel, signed level.
// Entries for receivers 2 and above are skipped.
void KlfParser::HandleIndexed(const uint8_t* record) {
  MergeScans();
  for (auto& channels : slotChannels) channels.fill(0);
  for (int q = 0; q < 4; ++q) {
    const uint8_t* e = record + 1 + 4 * q;
    const int r = e[0];
    if (r >= 2) continue;
    const int n = (e[1] | (e[2] << 8)) + 1;
    const int8_t rssi = int8_t(e[3]);
    auto& channels = slotChannels[size_t(r)];
    auto& levels = slotRssi[size_t(r)];
    channels[size_t(q)] = int16_t(n);
    levels[size_t(q)] = rssi;
    const ReceiverBand& band = receivers[size_t(r)];
    // This is SetSlot's frequency formula with the code rebuilt as n + firstCode - 1, and no
    // bandFlags adjustment.
    double f = double(int64_t(n) + band.firstCode - 1) * double(band.stepUnits) / 256000.0;
    if (r == 1) f += kReceiverBOffset;
    // Slot 4 takes the entry when its channel number is no higher than the one held there, or its
    // level is at least as high.
    if (channels[4] >= n || rssi >= levels[4]) {
      channels[4] = int16_t(n);
      levels[4] = rssi;
    }
    if (havePoint && f > kMinFrequency) raw_.Add(f, int16_t(n), rssi);
  }
}

void KlfParser::HandleGpsMessage(const uint8_t* m) {
  CKlfGpsMessage g;
  g.month = m[4];
  g.day = m[5];
  // Fields are big-endian. Positions are in 1/3600000 degree, so 180000000 becomes 50.0 degrees.
  g.year = be::U16(m + 6);
  g.hour = m[8];
  g.minute = m[9];
  g.second = m[10];
  g.latitude = be::I32(m + 15) / 3600000.0;
  g.longitude = be::I32(m + 19) / 3600000.0;
  g.heightCm = be::I32(m + 23);
  g.speed = be::U16(m + 47);
  g.groundSpeed = be::U16(m + 49);
  g.heading = be::U16(m + 51);
  g.status = m[129];
  g.byte138 = m[138];
  anyMessage = true;
  lastMessage = g;

  // A second of 0 counts as 60, so 59 then 0 differs by 1. The uint8 difference turns a backward
  // step into a large value, for example 12 then 10 gives 254. Only a step under 3 closes the
  // point with its readings; otherwise StartPoint discards it.
  const int second = g.second == 0 ? 60 : g.second;
  if (havePoint && uint8_t(second - currentPoint.block.second) < 3) FinishPoint(g.latitude, g.longitude);

  POINTBLOCK& b = StartPoint();
  b.latitude = g.latitude;
  b.longitude = g.longitude;
  b.month = g.month;
  b.day = g.day;
  b.year = g.year;
  b.hour = g.hour;
  b.minute = g.minute;
  b.second = g.second;
  b.reserved23 = g.byte138;
  b.height = g.heightCm;
  b.speed = int16_t(g.speed);
  b.groundSpeed = int16_t(g.groundSpeed);
  b.heading = int16_t(g.heading);
  // Status 0xE0 gives kind 2 and 0xC0 gives kind 1; fix records use kind 3.
  b.fixKind = g.status == 0xE0 ? 2 : g.status == 0xC0 ? 1 : 0;
  messageSeen = true;
  havePoint = true;
}

void KlfParser::HandleFix(const uint8_t* p) {
  if (messageSeen) {
    // A point started from GPS messages is dropped once fix records take over.
    havePoint = false;
    messageSeen = false;
  }
  // The record holds whole degrees and millionths: 51 and 500000 give 51.5. Byte 7 and byte 14
  // hold the hemisphere letters.
  double latitude = le::U16(p + 8) + le::U32(p + 10) / 1e6;
  if (p[7] == 'S') latitude = -latitude;
  double longitude = le::U16(p + 15) + le::U32(p + 17) / 1e6;
  if (p[14] == 'W') longitude = -longitude;
  const uint8_t second = p[1], minute = p[2], hour = p[3];

  double speed = 0;
  bool start = true;
  if (havePoint) {
    const POINTBLOCK& cur = currentPoint.block;
    // Elapsed seconds in 8 bits; midnight counts as one hour on from 23:00.
    int hours = int(hour) - int(cur.hour);
    if (cur.hour == 23 && hour == 0) hours = 1;
    const uint8_t elapsed =
        uint8_t(hours * 3600 + (int(minute) - int(cur.minute)) * 60 + (int(second) - int(cur.second)));
    // Movement is the sum of the absolute degree differences, measured against 0.000005.
    const bool moved = std::fabs(latitude - cur.latitude) + std::fabs(longitude - cur.longitude) > 0.000005;
    double distance = 0;
    if (elapsed != 0 && moved) {
      distance = GroundDistance(latitude, longitude, cur.latitude, cur.longitude);
      speed = distance / elapsed;
    }
    // The point is accepted when at most 100 s have passed and the speed is under 100 per second,
    // in GroundDistance units.
    if (elapsed <= 100 && speed < 100) {
      // The distance is symmetric: it is also the length of the point being closed.
      if (moved && elapsed != 0)
        FinishPoint(latitude, longitude, distance);
      else
        start = false;  // the point keeps collecting readings
    }
    // Otherwise a jump in time or position: the open point is dropped.
  }
  // start stays true when no point was open, or after a jump.
  if (start) {
    // Filled in place: a block built aside and copied in stalls on the copy.
    POINTBLOCK& b = StartPoint();
    b.latitude = latitude;
    b.longitude = longitude;
    // The record's month is zero-based and its year counts from 1900.
    b.month = uint8_t(p[5] + 1);
    b.day = p[4];
    b.year = uint16_t(p[6] + 1900);
    b.hour = hour;
    b.minute = minute;
    b.second = second;
    b.reserved23 = 0;
    b.height = -100000;
    b.speed = SpeedField(speed);
    b.fixKind = 3;
    // TimeText uses this first fix point when no GPS message was seen.
    if (!anyFix) {
      anyFix = true;
      firstFixPoint = b;
    }
  }
  havePoint = true;
  fixRecordSeen = true;
}

// Every call discards the open point's block, readings and raw_ state, so anything not passed to
// FinishPoint first is lost.
POINTBLOCK& KlfParser::StartPoint() {
  currentPoint.block = POINTBLOCK{};
  currentPoint.readings.clear();
  raw_.StartPoint();
  return currentPoint.block;
}

double KlfParser::LambdaOf(double frequencyMHz) {
  // 0.38 of a wavelength in metres; receiver B's offset is no part of the carrier.
  return 114.0 / CarrierFrequencyMHz(frequencyMHz);
}

// Folds raw_'s pending slot sums, then writes one entry per kept group into finished_. finished_
// is reused across points, and only its first keptCount entries belong to this point.
void KlfParser::FinishPoint(double closeLatitude, double closeLongitude, double distance) {
  CFrequencyGroups& raw = raw_;
  raw.FinishPoint();
  const size_t groupCount = raw.GroupCount();
  // Room for every group up front: the loop below writes without growing.
  if (finished_.size() < groupCount) finished_.resize(groupCount);
  CDssData* const kept = finished_.data();
  size_t keptCount = 0;
  if (raw.ReadingCount() <= 1) {
    // A single reading stays as it is, whatever its level.
    for (size_t i = 0; i < groupCount; ++i) {
      const auto& g = raw.GroupAt(i);
      kept[keptCount++] = CDssData{g.channelNumber, int16_t(g.sum), g.frequencyMHz, 1};
    }
  } else {
    const POINTBLOCK& cur = currentPoint.block;
    const double d = std::isnan(distance) ? GroundDistance(cur.latitude, cur.longitude, closeLatitude, closeLongitude)
                                          : distance;
    for (size_t i = 0; i < groupCount; ++i) {
      const auto& g = raw.GroupAt(i);
      const size_t n = g.count;
      const double lambda = g.lambdaMetres;
      CTakenReadings taken;
      // Example: d 10, n 40, lambda 1 gives s 0.25, step 3 and gap 5. TakeStrided then takes
      // indices 0, 5, ..., 35, which is 8 readings.
      if (double(n) * lambda > d) {
        // Readings closer together than lambda: keep those at least lambda apart,
        // walking with the step the spacing gives.
        const double s = d / double(n);
        size_t step = 512;
        // A distance of almost zero (no movement) leaves step at 512. A non-positive q gives 0,
        // and then gap decides.
        if (!(s < 0.000001)) {
          const double q = std::floor(lambda / s) - 1;
          step = q >= 512 ? 512 : q > 0 ? size_t(q) : 0;
        }
        const size_t gap = SmallestGapBeyond(s, lambda, n);
        taken = TakeStrided(raw.ValuesOf(i), n, std::max(step, gap), std::max(step + 1, gap));
      } else {
        taken.sum = g.sum;
        taken.count = n;
      }
      const int64_t rssi = taken.Mean();
      // Groups whose mean level is below -120 are dropped, except on the single-reading path
      // above.
      if (rssi < -120) continue;
      kept[keptCount++] = CDssData{g.channelNumber, int16_t(rssi), g.frequencyMHz, uint16_t(taken.count)};
    }
  }
  // The block is copied into the new point, and readingTotal matches the readings that were kept.
  CDataPoint& out = points.emplace_back(currentPoint.block);
  out.readings.assign(kept, kept + keptCount);
  out.block.readingTotal = uint16_t(keptCount);
}

void KlfParser::HandleOtherRecord(const uint8_t* record, size_t length) {
  if (length == 0) return;
  // record[0] is the type. Each case first checks the length for the fixed offsets it reads, and
  // ignores a record that is too short.
  switch (record[0]) {
    case kGpsMessage:
      // The message's fields run to its byte 138.
      if (length >= 1 + 139 && !fixRecordSeen) HandleGpsMessage(record + 1);
      break;
    case kBand:
      if (length >= 26) {
        receivers[0].enabled = record[1] & 1;
        receivers[1].enabled = (record[1] >> 1) & 1;
        SetBand(receivers[0], record + 2);
        SetBand(receivers[1], record + 14);
      }
      break;
    case kAuxiliary:
      if (length >= 8) std::copy(record + 1, record + 8, auxiliary.begin());
      break;
    case kSingleChannel:
      if (length >= 9) {
        const int32_t codeA = le::I32(record + 1), codeB = le::I32(record + 5);
        // Every one of the 16 slots of each receiver gets the same code.
        for (int s = 0; s < 16; ++s) SetSlot(0, s, codeA);
        for (int s = 0; s < 16; ++s) SetSlot(1, s, codeB);
      }
      break;
    case kChannelList:
      if (length >= 81) {
        for (int s = 0; s < 10; ++s) SetSlot(0, s, le::I32(record + 1 + 4 * s));
        for (int s = 0; s < 10; ++s) SetSlot(1, s, le::I32(record + 41 + 4 * s));
      }
      break;
    case kSparseReading:
      if (length >= 16) {
        MergeScans();
        for (int e = 0; e < 5; ++e) {
          const uint8_t* p = record + 1 + 3 * e;
          // Five 3-byte entries of receiver, slot and level; an entry with an out-of-range
          // receiver or slot is skipped.
          if (p[0] < 2 && p[1] < kSlots) {
            slotRssi[p[0]][p[1]] = int8_t(p[2]);
            // Readings before the first point would be emptied when it starts.
            if (havePoint) raw_.AddSlot(p[0], p[1], slotChannels[p[0]][p[1]], int8_t(p[2]));
          }
        }
      }
      break;
    case kIndexedReading:
      if (length >= 17) HandleIndexed(record);
      break;
    case kGpsFix:
      if (length >= 21) HandleFix(record);
      break;
    default:
      break;  // identification and unknown records carry nothing we use
  }
}

// Prefers the latest GPS message's time, then the first fix point's time; otherwise returns empty
// text.
std::string KlfParser::TimeText() const {
  if (anyMessage) {
    const auto& m = lastMessage;
    return LogTimeText(m.month, m.day, m.year, m.hour, m.minute, m.second);
  }
  if (anyFix) {
    const auto& b = firstFixPoint;
    return LogTimeText(b.month, b.day, b.year, b.hour, b.minute, b.second);
  }
  return {};
}

bool ReadKlfFile(CTesselData& doc, CBinaryFile& file, IFeedback&) {
  // Cleared first, so any early false return leaves it at 0.
  doc.cfCardFalseSize = 0;
  if (!file.Seek(0)) return false;
  const uint64_t length = file.Length();
  CLogStream in(file);

  // Header: a size header when either of the first two fields is set.
  const uint8_t* h = in.Take(6);
  if (!h) return false;
  const uint32_t headerWord = le::U32(h);
  const uint16_t tailBytes = le::U16(h + 4);
  uint64_t contentSize = length;
  uint64_t stop = length;
  // Example: 10 sectors and 100 tail bytes give contentSize 5220, and blocks are read only up to
  // 5120.
  if (headerWord != 0 || tailBytes != 0) {
    const uint8_t* s = in.Take(4);
    if (!s) return false;
    const uint64_t sectors = le::U32(s);
    contentSize = sectors * 512 + tailBytes;
    stop = sectors * 512;
  }
  if (contentSize == 0) return false;

  KlfParser parser;
  // Every block must lie wholly inside the file, and be at least its type byte.
  if (!ReadLogBlocks(
          in, stop, parser.points, [&](const uint8_t* record, size_t n) { parser.HandleRecord(record, n); },
          [&] { parser.SettleScans(); }))
    return false;

  // Clamped to the int32 maximum.
  doc.cfCardRealSize = int32_t(std::min<uint64_t>(contentSize, uint64_t(std::numeric_limits<int32_t>::max())));
  // Set when the file is longer than the content by more than 3 bytes: content 5220 with length
  // 5224 gives 1, and with length 5223 gives 0.
  doc.cfCardFalseSize = contentSize + 3 < length ? 1 : 0;
  const size_t count = parser.points.size();
  // An empty list takes the whole vector by move; otherwise the points are moved onto its end.
  if (doc.gpsPoints.empty())
    doc.gpsPoints = std::move(parser.points);
  else
    doc.gpsPoints.insert(doc.gpsPoints.end(), std::make_move_iterator(parser.points.begin()),
                         std::make_move_iterator(parser.points.end()));
  doc.readingsPerFile.push_back(int32_t(count));
  doc.fileTimeText = parser.TimeText();
  return true;
}
