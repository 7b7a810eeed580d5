// Every reader survives damaged input: each small generated log is cut at every
// length and corrupted at every offset, and every reader reads every variant. A read
// either succeeds with consistent records or fails cleanly, and no single allocation
// is out of proportion to the file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/ReaderTestSupport.h"
#include "tools/CsdWriter.h"
#include "tools/KlfWriter.h"
#include "tools/TlfWriter.h"

namespace {

// Turned on only around each read in ReadVariant, so allocations made by gtest and by the sample
// builders are not counted.
std::atomic<bool> gTracking{false};
// Largest single request seen while tracking; it is reset to zero before each read.
std::atomic<size_t> gLargest{0};

// Raises gLargest to n. A failed compare_exchange_weak reloads seen, and the loop stops once the
// stored value is at least n, so the maximum can only grow.
void NoteAllocation(size_t n) {
  if (!gTracking.load(std::memory_order_relaxed)) return;
  size_t seen = gLargest.load(std::memory_order_relaxed);
  while (n > seen && !gLargest.compare_exchange_weak(seen, n)) {
  }
}

// malloc(0) may return null, so a zero request asks for one byte. A real failure throws bad_alloc,
// as a throwing operator new must.
void* Allocate(size_t n) {
  NoteAllocation(n);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Counting replacements of the global allocation functions (this test program only).
void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
// The nothrow forms too (std::stable_sort's buffer), so every block is released by the
// free() below.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  NoteAllocation(n);
  // Returns null on failure instead of throwing, as the nothrow form requires.
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  NoteAllocation(n);
  return std::malloc(n ? n : 1);
}
// Every form of delete frees with free, matching the malloc in every new above. The sized forms
// ignore the size.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// Builds a KLF log with GPS messages, band scans, a single-channel block, fixes, sparse and
// indexed readings and auxiliary records. sized selects the writer's sized file layout over the
// plain one.
std::vector<uint8_t> SampleKlf(bool sized) {
  const KlfBandFields band{34000, 0, 6400, 1};
  CKlfWriter w;
  w.Identification().Band(3, band, band).ChannelList({34760, 34800, 34840}, {34760, 34001});
  KlfGpsMessage m;
  m.latitude = 45.0;
  m.longitude = -75.0;
  m.second = 58;
  w.GpsMessage(m).Scan(0, {-60, -70, -80}).Scan(1, {-65, -75});
  m.second = 0;
  m.latitude = 45.0001;
  w.GpsMessage(m).SingleChannel(34760, 34780).Scan(0, std::vector<int8_t>(17, -90));
  for (int t = 0; t < 4; ++t) {
    w.Fix({45.0 + t * 0.0001, -75.0, 2006, 6, 15, 23, 59, 57 + t});
    w.Scan(0, {-61, -71}).Scan(1, {-66});
    w.SparseReadings({{0, 1, -50}, {1, 0, -55}});
    w.IndexedReadings({KlfIndexedEntry{0, 760, -60}, {1, 761, -70}, {0, 5, -65}, {1, 2, -1}});
    w.Auxiliary();
  }
  return sized ? w.SizedFile(20) : w.PlainFile();
}

// Builds a TLF log with two setups around a fast block, whose last three receiver blocks are
// empty, plus single and paired readings of several kinds.
std::vector<uint8_t> SampleTlf() {
  const TlfBandFields band{0, 450, 1250, 125, 100, 400, 0};
  CTlfWriter w;
  w.Identification();
  TlfGpsHeader h;
  h.latitude = 51.5;
  h.longitude = -0.1;
  h.second = 59;
  w.Setup(h, {band, band, band, band});
  w.Reading('c', 0, 300, 60).Reading('v', 1, 301, 61).PairedReading('r', 2, 1, 300, 62);
  w.PairedReading('r', 2, 2, 300, 62).PairedReading('s', 3, 0, 302, 63);
  h.second = 0;
  h.latitude = 51.5001;
  w.Fast(h, {TlfReceiverBlock::Steady(300, band, 80), std::nullopt, std::nullopt, std::nullopt});
  w.Reading('c', 0, 300, 70).Reading('c', 0, 300, 72);
  h.second = 1;
  h.latitude = 51.5002;
  w.Setup(h, {band, band, band, band});
  return w.File();
}

// Builds a CSD file with GPS and pixel locations, a marker, a location with no samples and a
// sample with 70 values. That is more than the 64 that ReadVariant allows in a read sample's
// count.
std::vector<uint8_t> SampleCsd() {
  CCsdWriter w(56);
  w.Location(CCsdWriter::GpsSegment(45, -75, 45.001, -75), {{18000, 1, {1, 2, 3}}, {17380, 2, std::vector<int16_t>(70, -5)}});
  w.Marker(CCsdWriter::PixelSegment(1, 1, 1, 1));
  w.Location(CCsdWriter::PixelSegment(1, 2, 3, 4), {{18020, 3, {7}}});
  w.Location(CCsdWriter::GpsSegment(45.001, -75, 45.002, -75), {});
  return w.File({0, 0x43534420, 1, 2, 2, 1150366147, 25});
}

// Pairs a reader with the map kind preset on the document, so the CSD reader runs both without a
// map and on a geographic map.
struct Reader {
  const char* name;
  LogReader read;
  int32_t mapKind;
};

const Reader kReaders[] = {
    {"KLF", ReadKlfFile, kMapNone},
    {"TLF", ReadTlfFile, kMapNone},
    {"CSD", ReadCsdFile, kMapNone},
    {"CSD on a geo map", ReadCsdFile, kMapGeo},
};

// Reads one variant with every reader and checks what the document holds afterwards.
void ReadVariant(const std::vector<uint8_t>& bytes, const std::string& what) {
  for (const Reader& reader : kReaders) {
    CTesselData doc;
    doc.mapKind = reader.mapKind;
    doc.currentFilePath = "damaged";
    CRecordingFeedback feedback;
    // Reset just before ReadBytes and tracked only across it, so setting up the document and the
    // feedback is not counted.
    gLargest = 0;
    gTracking = true;
    const bool ok = ReadBytes(reader.read, doc, bytes, feedback);
    gTracking = false;
    const size_t largest = gLargest;
    // A file of n bytes may cause no single allocation above 64 n plus 65536 bytes. The fixed part
    // leaves room for an empty file.
    ASSERT_LE(largest, 64 * bytes.size() + 65536) << reader.name << " " << what;

    if (ok) {
      // A successful read adds one per-file count, and it must equal the records produced: CSD
      // locations for the CSD reader, GPS points for the others.
      ASSERT_EQ(doc.readingsPerFile.size(), 1u) << reader.name << " " << what;
      const size_t records = reader.read == ReadCsdFile ? doc.csdLocations.size() : doc.gpsPoints.size();
      ASSERT_EQ(size_t(doc.readingsPerFile[0]), records) << reader.name << " " << what;
    } else {
      // A failed read must leave no per-file count and no GPS points behind.
      ASSERT_TRUE(doc.readingsPerFile.empty()) << reader.name << " " << what;
      ASSERT_TRUE(doc.gpsPoints.empty()) << reader.name << " " << what;
    }
    for (const auto& p : doc.gpsPoints) {
      // Each point's readingTotal must match its stored readings, and every reading carries at
      // least one sample.
      ASSERT_EQ(p.block.readingTotal, p.readings.size()) << reader.name << " " << what;
      for (const auto& r : p.readings) ASSERT_GE(r.sampleCount, 1) << reader.name << " " << what;
    }
    for (const auto& location : doc.csdLocations) {
      for (const auto& s : location.samples) {
        ASSERT_GE(s.sampleCount, 1) << reader.name << " " << what;
        ASSERT_LE(s.sampleCount, 64) << reader.name << " " << what;
      }
    }
  }
}

struct Sample {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Sample> Samples() {
  return {{"KLF", SampleKlf(false)}, {"sized KLF", SampleKlf(true)}, {"TLF", SampleTlf()}, {"CSD", SampleCsd()}};
}

}  // namespace

TEST(ReaderRobustness, SamplesAreReadByTheirOwnReader) {
  // The damage below starts from files that are good and exercise every record kind.
  for (const auto& s : Samples()) {
    CTesselData doc;
    // Picks the reader from the sample's name: KLF for both KLF variants, TLF for TLF and CSD
    // otherwise.
    LogReader reader = std::string(s.name).find("KLF") != std::string::npos ? ReadKlfFile
                       : std::string(s.name) == "TLF"                       ? ReadTlfFile
                                                                            : ReadCsdFile;
    ASSERT_TRUE(ReadBytes(reader, doc, s.bytes)) << s.name;
    // Each sample yields at least two records, so the damage tests start from non-trivial content.
    EXPECT_GE(doc.readingsPerFile.at(0), 2) << s.name;
  }
}

TEST(ReaderRobustness, TruncatedAtEveryLength) {
  for (const auto& s : Samples()) {
    // length goes up to the full size, so the undamaged file is read too.
    for (size_t length = 0; length <= s.bytes.size(); ++length) {
      ReadVariant(std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + long(length)),
                  std::string(s.name) + " cut to " + std::to_string(length));
      // Stops at the first fatal assertion raised by ReadVariant instead of repeating it for every
      // later variant.
      if (HasFatalFailure()) return;
    }
  }
}

TEST(ReaderRobustness, CorruptedAtEveryOffset) {
  for (const auto& s : Samples()) {
    for (size_t at = 0; at < s.bytes.size(); ++at) {
      // Four kinds of damage per offset: zero, 0xFF, the top bit flipped, and four 0xFF bytes cut
      // short at the end of the file.
      for (int variant = 0; variant < 4; ++variant) {
        std::vector<uint8_t> bytes = s.bytes;
        switch (variant) {
          case 0: bytes[at] = 0x00; break;
          case 1: bytes[at] = 0xFF; break;
          case 2: bytes[at] ^= 0x80; break;
          default:
            // Four bytes of 0xFF: huge counts, lengths and sizes.
            for (size_t k = at; k < std::min(at + 4, bytes.size()); ++k) bytes[k] = 0xFF;
            break;
        }
        ReadVariant(bytes, std::string(s.name) + " variant " + std::to_string(variant) + " at " + std::to_string(at));
        if (HasFatalFailure()) return;
      }
    }
  }
}
