#include <cstdio>
#include <ctime>

#include "model/ByteIo.h"
#include "readers/LogReaders.h"
#include "readers/LogStream.h"

namespace {

constexpr uint32_t kMagicSpace = 0x43534420;  // "CSD " read as a little-endian word
constexpr uint32_t kMagicStar = 0x4353442A;   // "CSD*"
constexpr size_t kHeaderSize = 25;
constexpr size_t kTrailerSize = 24;           // after a marker entry
// No location record of any CSD version comes near this; a larger size means the file
// is not a CSD log.
constexpr uint32_t kMaxRecordSize = 1 << 20;

// The header of a CSD log of a version this reader knows: version 0-2, either magic.
bool KnownHeader(const uint8_t* h) {
  const uint32_t magic = le::U32(h + 4);
  return h[12] <= 2 && (magic == kMagicSpace || magic == kMagicStar);
}

bool RejectFile(const CTesselData& doc, IFeedback& feedback) {
  feedback.ShowMessage(doc.currentFilePath + ": Unsupported CSD Filetype. May be for a different product.",
                       "Invalid File", MsgIcon::Error);
  return false;
}

}  // namespace

std::string CsdTimeText(int64_t createdTime) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = std::time_t(createdTime);
  std::tm tm{};
  if (int64_t(t) != createdTime || !localtime_r(&t, &tm)) return {};
  if (tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 || tm.tm_mon > 11) return {};
  // The C library's local-time text: "Wed Jun 30 21:49:08 1993\n".
  char text[96];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %lld\n", kDays[tm.tm_wday], kMonths[tm.tm_mon],
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900LL + tm.tm_year);
  std::string result(text);
  if (result.size() > 64) result.resize(64);
  return result;
}

bool CsdLogIsGpsPositioned(const std::string& path) {
  CBinaryFile file;
  if (!file.Open(path, CBinaryFile::Mode::Read)) return true;
  CLogStream in(file);
  const uint8_t* h = in.Take(kHeaderSize);
  if (!h || !KnownHeader(h)) return true;
  if (!in.SeekTo(le::U32(h + 21))) return true;
  const uint8_t* d = in.Take(8);
  if (!d || le::U32(d) < LOCATIONBLOCK::kSize || le::U32(d + 4) == 0) return true;
  const uint8_t* r = in.Take(LOCATIONBLOCK::kSize);
  return !r || LOCATIONBLOCK::FromBytes(r).isGps != 0;
}

bool ReadCsdFile(CTesselData& doc, CBinaryFile& file, IFeedback& feedback) {
  if (!file.Seek(0)) return false;
  CLogStream in(file);

  // Header; the version is tested before the magic, both with one message.
  const uint8_t* h = in.Take(kHeaderSize);
  if (!h) return false;
  if (!KnownHeader(h)) return RejectFile(doc, feedback);

  doc.csdHeaderWord1 = le::I16(h + 8);
  doc.csdHeaderWord2 = le::I16(h + 10);
  doc.fileTimeText = CsdTimeText(le::I64(h + 13));
  const uint32_t dataOffset = le::U32(h + 21);

  if (!in.SeekTo(dataOffset)) return false;
  const uint8_t* d = in.Take(8);
  if (!d) return false;
  const uint32_t recordSize = le::U32(d);
  const uint32_t locationCount = le::U32(d + 4);
  if (recordSize < LOCATIONBLOCK::kSize || recordSize > kMaxRecordSize) return RejectFile(doc, feedback);

  // Records are read one at a time; nothing is reserved from the counts, which a
  // damaged file may make absurd.
  const size_t before = doc.csdLocations.size();
  bool allPositioned = true;
  uint64_t entries = 0;
  for (;;) {
    const uint8_t* r = in.Take(LOCATIONBLOCK::kSize);
    if (!r) break;
    const LOCATIONBLOCK block = LOCATIONBLOCK::FromBytes(r);
    if (!in.Skip(recordSize - LOCATIONBLOCK::kSize)) break;
    if (++entries > locationCount) break;
    if (doc.mapKind == kMapGeo && block.isGps == 0) {
      allPositioned = false;
      break;
    }
    if (block.isMarker) {
      in.Skip(kTrailerSize);
      continue;
    }
    CDataLocation& location = doc.csdLocations.emplace_back(block);
    bool ended = false;
    for (uint32_t c = 0; c < block.channelCount && !ended; ++c) {
      const uint8_t* ch = in.Take(10);
      if (!ch) {
        ended = true;
        break;
      }
      CCsdData data;
      data.frequencyMHz = le::U32(ch) / 20.0;
      data.channelWord = le::I16(ch + 4);
      const int32_t totalSamples = le::I32(ch + 6);
      const int32_t blocks = totalSamples / 64;
      const int32_t rest = totalSamples - 64 * blocks;
      // A block the file does not hold in full ends the reading; the location keeps
      // the blocks read before it.
      for (int32_t b = 0; b < blocks && !ended; ++b) {
        const uint8_t* s = in.Take(128);
        if (!s) {
          ended = true;
          break;
        }
        data.sampleCount = 64;
        for (size_t k = 0; k < 64; ++k) data.samplesRaw[k] = le::I16(s + 2 * k);
        location.samples.push_back(data);
      }
      if (!ended && rest > 0) {
        const uint8_t* s = in.Take(2 * size_t(rest));
        if (!s) {
          ended = true;
          break;
        }
        data.samplesRaw.fill(0);
        data.sampleCount = rest;
        for (size_t k = 0; k < size_t(rest); ++k) data.samplesRaw[k] = le::I16(s + 2 * k);
        location.samples.push_back(data);
      }
    }
    if (ended) break;
  }

  if (doc.mapKind == kMapGeo && !allPositioned) {
    feedback.ShowMessage(doc.currentFilePath + ": non GPS-projected CSD File.", "Invalid File", MsgIcon::Error);
    return false;
  }
  doc.readingsPerFile.push_back(int32_t(doc.csdLocations.size() - before));
  return true;
}
