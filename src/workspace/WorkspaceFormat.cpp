/*
 * Reads and writes the two workspace file variants, C and G, through a single serialization walk.
 * SerializeProject describes the file section by section and runs with either of two archives.
 * CWriteArchive takes the data as const and streams bytes to a caller's sink through a
 * one-megabyte buffer. CReadArchive fills a CTesselData from a byte span, bounds every count by
 * the bytes left before it allocates, and keeps the first failure. Sections at the end are
 * optional and are read only while More() reports bytes left. DecodeWorkspace then turns the
 * archive's state into a status and fills in the channel and grid data that a variant does not
 * store.
 */
#include "workspace/WorkspaceFormat.h"

#include <cstring>
#include <functional>
#include <type_traits>

#include "model/ByteIo.h"
#include "model/FileTypes.h"

// The file is described once, by Serialize* functions templated on an archive: the
// writer archive appends each field, the reader archive fills it in. Both walk the same
// code, so the two directions cannot drift apart.

namespace {

class CWriteArchive {
 public:
  // kReading lets the shared templates choose direction-specific steps at compile time.
  static constexpr bool kReading = false;

  // Bytes are gathered in a fixed buffer and handed to the sink whenever it fills.
  explicit CWriteArchive(std::function<bool(const uint8_t*, size_t)> sink)
      : sink_(std::move(sink)), buffer_(kBufferSize) {}
  // This must be called last, because bytes still in the buffer reach the sink only here. It
  // returns false once any sink call has failed.
  bool Finish() {
    Flush();
    return ok_;
  }

  void U8(const uint8_t& v) { *Grow(1) = v; }
  void I16(const int16_t& v) { le::PutI16(Grow(2), v); }
  void I32(const int32_t& v) { le::PutI32(Grow(4), v); }
  void U32(const uint32_t& v) { le::PutU32(Grow(4), v); }
  void F32(const float& v) { le::PutF32(Grow(4), v); }
  void F64(const double& v) { le::PutF64(Grow(8), v); }
  // Only the low eight bits are kept, so channel 300 (0x12C) is stored as 44 (0x2C). The CHNO
  // section carries the full value when one is needed.
  void LowByte(const int16_t& v) { *Grow(1) = uint8_t(v & 0xFF); }
  void Reserved(size_t n) { std::memset(Grow(n), 0, n); }  // reserved runs are a few bytes
  // The value is written, but the reader skips these bytes without checking them.
  void ReservedI32(int32_t value) { I32(value); }
  void ReservedI16(int16_t value) { I16(value); }
  // The array holds four characters plus the terminator, and only the four characters are written.
  void Magic(const char (&bytes)[5]) { Bytes(reinterpret_cast<const uint8_t*>(bytes), 4); }
  void FileMagic(const char (&bytes)[5]) { Magic(bytes); }
  void ByteBlock(const std::vector<uint8_t>& bytes) {
    I32(int32_t(bytes.size()));
    Bytes(bytes.data(), bytes.size());
  }
  void Bytes(const uint8_t* data, size_t n) {
    if (n == 0) return;
    // A run over half the buffer bypasses it. Pending bytes are flushed first so the sink still
    // receives the bytes in file order.
    if (n > kBufferSize / 2) {
      Flush();
      if (ok_) ok_ = sink_(data, n);
      return;
    }
    std::memcpy(Grow(n), data, n);
  }
  void String(const std::string& s) {
    // The count includes the terminating zero. For example, "abc" is stored as 4 followed by a, b,
    // c and 0, eight bytes in all.
    I32(int32_t(s.size() + 1));
    Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    U8(0);
  }
  // The minimum element size is ignored when writing; the count written is the list's size.
  template <class V, class F>
  void List(const V& list, size_t, F element) {
    I32(int32_t(list.size()));
    for (const auto& e : list) element(e);
  }
  // Elements without a count of their own: exactly n, padded with defaults if the list is short.
  template <class V, class F>
  void Fixed(const V& list, size_t n, F element) {
    using T = typename V::value_type;
    static const T kDefault{};
    for (size_t i = 0; i < n; ++i) element(i < list.size() ? list[i] : kDefault);
  }
  // Writing always reports more room and no failure, so every optional section guarded by More()
  // is written.
  bool More() const { return true; }
  bool Ok() const { return true; }
  void Fail(const char*) {}

 private:
  static constexpr size_t kBufferSize = 1 << 20;

  // When n more bytes would overrun the buffer it is flushed first, and then the next n bytes are
  // handed out. n must not exceed the buffer size, which holds because Bytes sends large runs
  // straight to the sink.
  uint8_t* Grow(size_t n) {
    if (size_ + n > kBufferSize) Flush();
    uint8_t* p = buffer_.data() + size_;
    size_ += n;
    return p;
  }
  // After a sink failure ok_ stays false, and later bytes are dropped instead of being sent.
  void Flush() {
    if (size_ && ok_) ok_ = sink_(buffer_.data(), size_);
    size_ = 0;
  }

  std::function<bool(const uint8_t*, size_t)> sink_;
  std::vector<uint8_t> buffer_;
  size_t size_ = 0;
  bool ok_ = true;
};

class CReadArchive {
 public:
  static constexpr bool kReading = true;
  CReadArchive(const uint8_t* data, size_t size) : in_(data, size) {}

  void U8(uint8_t& v) { v = in_.U8(); }
  void I16(int16_t& v) { v = in_.I16(); }
  void I32(int32_t& v) { v = in_.I32(); }
  void U32(uint32_t& v) { v = in_.U32(); }
  void F32(float& v) { v = in_.F32(); }
  void F64(double& v) { v = in_.F64(); }
  // One byte is widened to int16_t, so the value comes back in the range 0 to 255.
  void LowByte(int16_t& v) { v = in_.U8(); }
  void Reserved(size_t n) { in_.Skip(n); }
  void ReservedI32(int32_t) { in_.Skip(4); }
  void ReservedI16(int16_t) { in_.Skip(2); }
  // The caller has already matched the file's magic (and may read one variant as the other).
  void FileMagic(const char (&)[5]) { in_.Skip(4); }
  void ByteBlock(std::vector<uint8_t>& bytes) {
    int32_t n = in_.I32();
    bytes.clear();
    // A negative or oversized count fails before any allocation, so a damaged count cannot request
    // a huge vector.
    if (n < 0 || size_t(n) > in_.Remaining()) return Fail("a picture is larger than the file");
    bytes.resize(size_t(n));
    in_.Bytes(bytes.data(), bytes.size());
  }
  // Whether a DPF block header (145, " FPD") comes next; nothing is consumed.
  bool PeekDpfHeader() const {
    // Reading from a copy of the reader leaves the real position untouched.
    CByteReader peek = in_;
    const uint8_t* p = peek.Take(8);
    return p && le::I32(p) == 145 && std::memcmp(p + 4, " FPD", 4) == 0;
  }
  void Magic(const char (&bytes)[5]) {
    const uint8_t* p = in_.Take(4);
    // Only a marker that was read and differs from the expected one fails here.
    if (p && std::memcmp(p, bytes, 4) != 0) Fail("a block marker is wrong");
  }
  void Bytes(uint8_t* data, size_t n) { in_.Bytes(data, n); }
  void String(std::string& s) {
    int32_t n = in_.I32();
    s.clear();
    // The stored count includes a terminator. The text ends at the first zero byte, or takes all n
    // bytes if there is none. Example: count 4 with the bytes a, b, c, 0 gives "abc".
    if (n < 0 || size_t(n) > in_.Remaining()) return Fail("a text is longer than the file");
    const uint8_t* p = in_.Take(size_t(n));
    if (!p || n == 0) return;
    const void* nul = std::memchr(p, 0, size_t(n));
    size_t len = nul ? size_t(static_cast<const uint8_t*>(nul) - p) : size_t(n);
    s.assign(reinterpret_cast<const char*>(p), len);
  }
  // A list whose count must fit in what is left, each element taking at least minSize bytes.
  template <class V, class F>
  void List(V& list, size_t minSize, F element) {
    int32_t n = in_.I32();
    list.clear();
    // Example: with 100 bytes left and 11-byte elements, at most 9 elements fit, so a count of 10
    // fails before the resize.
    if (n < 0 || (minSize > 0 && size_t(n) > in_.Remaining() / minSize)) return Fail("a count cannot fit in the file");
    list.resize(size_t(n));
    for (auto& e : list) {
      // Once a read has failed, the remaining elements stay default-constructed and are not read.
      if (!Ok()) break;
      element(e);
    }
  }
  template <class V, class F>
  void Fixed(V& list, size_t n, F element, size_t minSize = 1) {
    list.clear();
    // n comes from fields read earlier, such as a grid's rows times columns, so it is bounded here
    // in the same way as a stored count.
    if (n > in_.Remaining() / minSize) return Fail("a table cannot fit in the file");
    list.resize(n);
    for (auto& e : list) element(e);
  }
  bool More() const { return Ok() && !in_.AtEnd(); }
  bool Ok() const { return !in_.failed && failure_ == nullptr; }
  // Only the first reason is kept. Seeking to the end makes More() false and leaves nothing for
  // later reads, so the walk runs to its end without consuming data.
  void Fail(const char* why) {
    if (!failure_) failure_ = why;
    in_.Seek(SIZE_MAX);  // nothing more is read
  }
  // A reader that ran short without an explicit Fail is reported as ending early. nullptr means
  // there was no failure.
  const char* Failure() const { return failure_ ? failure_ : (in_.failed ? "the file ends early" : nullptr); }
  size_t Remaining() const { return in_.Remaining(); }

 private:
  CByteReader in_;
  const char* failure_ = nullptr;
};

// Fixed-count element tables need the archive-specific Fixed with a minimum element size.
template <class Ar, class V, class F>
void FixedTable(Ar& ar, V& list, size_t n, size_t minSize, F element) {
  if constexpr (Ar::kReading)
    ar.Fixed(list, n, element, minSize);
  else
    ar.Fixed(list, n, element);
}

// ---- Elements -------------------------------------------------------------------------

template <class Ar, class F>
void DataFileG(Ar& ar, F& f) {
  // A data file is four strings followed by the used flag, at least 4 * 4 + 4 = 20 bytes, which is
  // the minimum the list calls pass.
  ar.String(f.fileName);
  ar.String(f.filePath);
  ar.String(f.timeText);
  ar.String(f.notes);
  ar.I32(f.isUsed);
}

template <class Ar, class F>
void DataFileC(Ar& ar, F& f) {
  DataFileG(ar, f);
  // Variant C stores the file type after the variant G fields, so the minimum rises to 24 bytes.
  ar.I32(f.fileType);
}

template <class Ar, class A>
void Antenna(Ar& ar, A& a) {
  ar.String(a.direction);
  ar.String(a.height);
  ar.String(a.antenna);
  ar.String(a.notes);
  ar.String(a.power);
}

template <class Ar, class B>
void LocationBlock(Ar& ar, B& block) {
  // Both blocks are fixed-size byte records converted by their own FromBytes and ToBytes, so their
  // layout is not described here.
  uint8_t raw[LOCATIONBLOCK::kSize];
  if constexpr (Ar::kReading) {
    ar.Bytes(raw, sizeof raw);
    block = LOCATIONBLOCK::FromBytes(raw);
  } else {
    block.ToBytes(raw);
    ar.Bytes(raw, sizeof raw);
  }
}

template <class Ar, class B>
void PointBlock(Ar& ar, B& block) {
  uint8_t raw[POINTBLOCK::kSize];
  if constexpr (Ar::kReading) {
    ar.Bytes(raw, sizeof raw);
    block = POINTBLOCK::FromBytes(raw);
  } else {
    block.ToBytes(raw);
    ar.Bytes(raw, sizeof raw);
  }
}

// These are the minimum stored bytes per element, matching the fields that the element functions
// below read or write. List and Fixed divide the bytes left by these sizes to bound counts. For
// example, a reading is a channel byte, an int16 RSSI and a double frequency: 1 + 2 + 8 = 11.
constexpr size_t kCsdSampleSize = 4 + 8 + 2 + 128;
constexpr size_t kReadingSize = 1 + 2 + 8;
constexpr size_t kPathPointSize = 4 + 3 * 8;
constexpr size_t kPolygonSize = 4 + 8 * 8;
constexpr size_t kContourSize = 4 * 8;
constexpr size_t kRawPolygonSize = 80;
constexpr size_t kRawContourSize = 40;
constexpr size_t kRawColourSize = 20;
constexpr size_t kTimeSize = 6;
constexpr size_t kStringMin = 4;
constexpr size_t kListMin = 4;

template <class Ar, class L>
void CsdLocation(Ar& ar, L& loc) {
  LocationBlock(ar, loc.block);
  ar.List(loc.samples, kCsdSampleSize, [&](auto& s) {
    ar.I32(s.sampleCount);
    ar.F64(s.frequencyMHz);
    ar.I16(s.channelWord);
    for (auto& v : s.samplesRaw) ar.I16(v);
  });
}

template <class Ar, class P>
void GpsPoint(Ar& ar, P& point) {
  PointBlock(ar, point.block);
  ar.List(point.readings, kReadingSize, [&](auto& r) {
    ar.LowByte(r.channelNumber);
    ar.I16(r.rssi);
    ar.F64(r.frequencyMHz);
  });
}

// PathPoint stores the level before the coordinates and StationPoint stores it after them, so the
// two cannot be swapped.
template <class Ar, class D>
void PathPoint(Ar& ar, D& p) {
  ar.I32(p.count);
  ar.F64(p.rssiDbm);
  ar.F64(p.y);
  ar.F64(p.x);
}

template <class Ar, class D>
void StationPoint(Ar& ar, D& p) {
  ar.I32(p.count);
  ar.F64(p.y);
  ar.F64(p.x);
  ar.F64(p.rssiDbm);
}

template <class Ar, class A>
void Polygon(Ar& ar, A& a) {
  ar.I32(a.vertexCount);
  for (auto& v : a.xs) ar.F64(v);
  for (auto& v : a.ys) ar.F64(v);
}

template <class Ar, class C>
void Contour(Ar& ar, C& c) {
  ar.F64(c.x1);
  ar.F64(c.y1);
  ar.F64(c.x2);
  ar.F64(c.y2);
}

template <class Ar, class A>
void RawPolygon(Ar& ar, A& a) {
  ar.Reserved(8);
  for (auto& v : a.xs) ar.F64(v);
  for (auto& v : a.ys) ar.F64(v);
  ar.I32(a.vertexCount);
  ar.Reserved(4);
}

template <class Ar, class C>
void RawContour(Ar& ar, C& c) {
  ar.Reserved(8);
  Contour(ar, c);
}

template <class Ar, class P>
void RawColour(Ar& ar, P& p) {
  ar.Reserved(4);
  ar.I32(p.count);
  ar.I32(p.red);
  ar.I32(p.green);
  ar.I32(p.blue);
}

template <class Ar, class T>
void Time(Ar& ar, T& t) {
  // The time is stored seconds first and year last, one byte each.
  ar.U8(t.second);
  ar.U8(t.minute);
  ar.U8(t.hour);
  ar.U8(t.day);
  ar.U8(t.month);
  ar.U8(t.year);
}

template <class Ar, class G>
void Geo(Ar& ar, G& g) {
  ar.F64(g.y);
  ar.F64(g.x);
}

template <class Ar, class C>
void Channel(Ar& ar, C& ch) {
  ar.I32(ch.channelIndex);
  ar.F64(ch.frequencyMHz);
  ar.F64(ch.resultA);
  ar.F64(ch.resultB);
  // Ten levels follow, each an area count, a contour count and a colour, which gives the 120 bytes
  // counted in kChannelMin.
  for (size_t i = 0; i < 10; ++i) {
    ar.I32(ch.levelAreaCounts[i]);
    ar.I32(ch.levelContourCounts[i]);
    ar.U32(ch.levelColours[i]);
  }
  ar.List(ch.readingTimes, kTimeSize, [&](auto& t) { Time(ar, t); });
  ar.List(ch.pointTimes, kTimeSize, [&](auto& t) { Time(ar, t); });
  ar.List(ch.gridValues, 8, [&](auto& v) { ar.F64(v); });
  ar.List(ch.areas, kPolygonSize, [&](auto& a) { Polygon(ar, a); });
  ar.List(ch.contours, kContourSize, [&](auto& c) { Contour(ar, c); });
}

template <class Ar, class S>
void Station(Ar& ar, S& bs, WorkspaceVariant variant) {
  ar.F64(bs.frequencyMHz);
  ar.String(bs.label);
  ar.String(bs.name);
  ar.I32(bs.markerIcon);
  ar.I32(bs.markerState);
  ar.U8(bs.isLocated);
  ar.I32(bs.stateWord);
  ar.U8(bs.isSelected);
  ar.U32(bs.colour);
  ar.LowByte(bs.channelNumber);
  ar.F64(bs.pathLossSlopeDb);
  ar.F64(bs.pathLossInterceptDb);
  ar.F64(bs.shadowingSigmaDb);
  Geo(ar, bs.position);
  Geo(ar, bs.coverageOrigin);
  Geo(ar, bs.coverageExtent);
  ar.I32(bs.gridRows);
  ar.I32(bs.gridCols);
  ar.F32(bs.cellRadius);
  ar.F64(bs.gridMaxDbm);
  ar.F64(bs.gridMinDbm);
  // Only variant G stores the station's work grid, rows times columns doubles, and a non-positive
  // dimension means no grid. Example: 3 rows by 4 columns gives 12 values, 96 bytes.
  if (variant == WorkspaceVariant::G) {
    size_t cells = bs.gridRows > 0 && bs.gridCols > 0 ? size_t(bs.gridRows) * size_t(bs.gridCols) : 0;
    FixedTable(ar, bs.workValues, cells, 8, [&](auto& v) { ar.F64(v); });
  }
  ar.List(bs.points, kPathPointSize, [&](auto& p) { StationPoint(ar, p); });
  ar.List(bs.rawReadings, kPathPointSize, [&](auto& p) { StationPoint(ar, p); });
}

// ---- Sections ---------------------------------------------------------------------------

template <class Ar, class D>
bool ProjectionBlock(Ar& ar, D& d, WorkspaceVariant variant, IFeedback& feedback) {
  auto image = [&] {
    ar.I32(d.mapImageByteCount);
    // When reading, the count must fit in the bytes left. A positive count marks a map as loaded
    // and clears latLonAxes.
    if constexpr (Ar::kReading) {
      if (d.mapImageByteCount < 0 || size_t(d.mapImageByteCount) > ar.Remaining())
        return ar.Fail("the map image is larger than the file");
      d.mapImageBytes.resize(size_t(d.mapImageByteCount));
      ar.Bytes(d.mapImageBytes.data(), d.mapImageBytes.size());
      d.mapLoaded = d.mapImageByteCount > 0 ? 1 : 0;
      if (d.mapLoaded) d.latLonAxes = 0;
    } else {
      // The count is the member; the bytes are the image it describes.
      size_t n = size_t(d.mapImageByteCount > 0 ? d.mapImageByteCount : 0);
      // A negative count writes no bytes, and no more bytes are written than the vector holds.
      if (n > d.mapImageBytes.size()) n = d.mapImageBytes.size();
      ar.Bytes(d.mapImageBytes.data(), n);
    }
  };
  auto dpfHeader = [&]() -> bool {
    int32_t headerSize = 145;
    ar.I32(headerSize);
    // The writer always emits 145, and on reading any other size fails the file.
    if (Ar::kReading && headerSize != 145) ar.Fail("the map header is wrong");
    ar.Magic(" FPD");
    // The two shorts are written as 1 and 0 and are skipped on reading.
    ar.ReservedI16(1);
    ar.ReservedI16(0);
    return true;
  };
  auto typeCode = [&]() -> bool {
    ar.U8(d.projectionTypeCode);
    // The type is checked only while the read is sound, so a truncated file is reported as damaged
    // rather than as an unsupported type. Returning false makes SerializeProject stop with
    // UnsupportedType.
    if (Ar::kReading && ar.Ok() && d.projectionTypeCode > 1) {
      feedback.ShowMessage("Unsupported HWS Filetype. May be for a different product.", "Invalid File",
                           MsgIcon::Error);
      return false;
    }
    return true;
  };
  // withImage false: a map set's combined map, whose pictures are in the map-set block.
  auto dpfBlock = [&](bool withImage) -> bool {
    dpfHeader();
    if (!typeCode()) return false;
    for (auto& v : d.mapTransform) ar.F64(v);
    ar.ReservedI32(0);
    ar.I32(d.mapWidthPx);
    ar.I32(d.mapHeightPx);
    if constexpr (!Ar::kReading) {
      // Without the image only a zero count is written. The reader still calls image(), finds zero
      // bytes and leaves mapLoaded at 0.
      if (!withImage) {
        ar.I32(0);
        return true;
      }
    }
    image();
    return true;
  };
  switch (d.projectionType) {
    // Type 1 and CPF share the same block.
    case 1:
    case kProjCpf:
      ar.Magic(" FPC");
      ar.I32(d.mapWidthPx);
      ar.I32(d.mapHeightPx);
      for (auto& v : d.mapTransform) ar.F64(v);
      image();
      break;
    case kProjDpf:
      if (!dpfBlock(true)) return false;
      break;
    case kProjBpf:
      // In variant G this type stores no block here at all.
      if (variant != WorkspaceVariant::C) break;
      ar.Magic(" FPB");
      if (!typeCode()) return false;
      ar.I32(d.mapWidthPx);
      ar.I32(d.mapHeightPx);
      for (auto& v : d.mapTransform) ar.F64(v);
      image();
      break;
    default:
      // Maps whose type has no block of its own (GPF, LPF, a map set's combined map, and
      // BPF in variant G) travel in the DPF block, so they survive a save. Files written
      // before carry no block here; the marker after the type tells the two apart.
      if constexpr (Ar::kReading) {
        // Reading decides from the peeked DPF header, and writing decides from whether there is a
        // map or a map set to keep, so both sides agree on whether the block exists.
        if (!ar.PeekDpfHeader()) break;
      } else {
        if (!d.mapLoaded && !d.isMapSet) break;
      }
      if (!dpfBlock(!d.isMapSet)) return false;
      break;
  }
  return true;
}

template <class Ar, class D>
void PathCounts(Ar& ar, D& d) {
  int32_t n = int32_t(d.pathPointCounts.size());
  ar.I32(n);
  if constexpr (Ar::kReading) {
    // Each path needs at least 8 bytes, a point count and a colour, so the count is bounded by the
    // bytes left divided by 8.
    if (n < 0 || size_t(n) > ar.Remaining() / 8) return ar.Fail("a count cannot fit in the file");
    d.pathPointCounts.assign(size_t(n), 0);
    d.pathColours.assign(size_t(n), 0);
  }
  // When writing, pathColours is padded or cut to the length of pathPointCounts, because n comes
  // from pathPointCounts alone.
  FixedTable(ar, d.pathPointCounts, size_t(n), 4, [&](auto& v) { ar.I32(v); });
  FixedTable(ar, d.pathColours, size_t(n), 4, [&](auto& v) { ar.U32(v); });
}

template <class Ar, class D>
void Frame(Ar& ar, D& d) {
  ar.I32(d.planarPositions);
  ar.F64(d.metresPerPixelX);
  ar.F64(d.metresPerPixelY);
  Geo(ar, d.mapExtent);
  Geo(ar, d.mapOrigin);
  Geo(ar, d.dataExtent);
  Geo(ar, d.dataOrigin);
  Geo(ar, d.viewSpan);
  Geo(ar, d.viewOrigin);
}

// Field order here is the file layout. gridRows and gridCols read here size the result grids in
// CommonResults, and hasResults decides whether results follow at all, so this block must come
// before both.
template <class Ar, class D>
void ViewBlock(Ar& ar, D& d) {
  ar.I32(d.showRawReadings);
  ar.I32(d.canSelectPoints);
  ar.U8(d.projectStarted);
  ar.U8(d.savedOnce);
  ar.Reserved(2);
  ar.I32(d.resultsValid);
  ar.I32(d.showBsMarkers);
  ar.I32(d.hasResults);
  ar.I32(d.coverageReady);
  ar.I32(d.showCellRadius);
  ar.I32(d.showCoverageOverlay);
  ar.I32(d.showMultipleContours);
  ar.I32(d.showChannelCoverage);
  ar.I32(d.mapLoaded);
  ar.I32(d.graph.showMap);
  ar.I32(d.coverageVariant);
  ar.F64(d.metresPerUnit);
  ar.I32(d.gridDivisions);
  ar.I32(d.showYGrid);
  ar.I32(d.showXGrid);
  ar.I32(d.overlayAlpha);
  ar.Reserved(8);
  ar.I32(d.showWalkPath);
  ar.I32(d.gridCols);
  ar.I32(d.gridRows);
  ar.I32(d.coverageKind);
  ar.I32(d.bsAnalysisMode);
  ar.ReservedI32(1);
  ar.I32(d.treeColourMode);
  ar.I32(d.plotMaxDbm);
  ar.I32(d.plotMinDbm);
  ar.F64(d.powerRangeMaxDbm);
  ar.F64(d.powerRangeMinDbm);
  ar.F64(d.snrRangeMaxDb);
  ar.F64(d.snrRangeMinDb);
  ar.F64(d.gridCellB);
  ar.F64(d.gridCellA);
  ar.F64(d.meanLevelDbm);
  ar.F64(d.lastMeanLevelDbm);
  ar.F32(d.panel.cellReliability);
  ar.F32(d.panel.boundaryReliability);
  ar.F32(d.panel.reliabilityRadius);
  ar.F32(d.panel.reliabilityThresholdDbm);
  ar.I32(d.panel.selectedBsIndex);
  ar.I32(d.panel.channelSectionExpanded);
  ar.I32(d.panel.measurementInfoExpanded);
  ar.I32(d.panel.reliabilityExpanded);
  ar.I32(d.panel.viewOptionsExpanded);
}

template <class Ar, class D>
void CommonResults(Ar& ar, D& d) {
  ar.I32(d.panel.graphSelectionExpanded);
  ar.I32(d.panel.contourLevelLow);
  ar.I32(d.panel.contourLevelHigh);
  // Power, SNR and overlap results each store the same six lists, in this order.
  auto kind = [&](auto& areas1, auto& areas2, auto& contours, auto& positions1, auto& areas3, auto& positions2) {
    ar.List(areas1, kRawPolygonSize, [&](auto& a) { RawPolygon(ar, a); });
    ar.List(areas2, kRawPolygonSize, [&](auto& a) { RawPolygon(ar, a); });
    ar.List(contours, kRawContourSize, [&](auto& c) { RawContour(ar, c); });
    ar.List(positions1, kRawColourSize, [&](auto& p) { RawColour(ar, p); });
    ar.List(areas3, kRawPolygonSize, [&](auto& a) { RawPolygon(ar, a); });
    ar.List(positions2, kRawColourSize, [&](auto& p) { RawColour(ar, p); });
  };
  kind(d.powerAreas1, d.powerAreas2, d.powerContours, d.powerPositions1, d.powerAreas3, d.powerPositions2);
  kind(d.snrAreas1, d.snrAreas2, d.snrContours, d.snrPositions1, d.snrAreas3, d.snrPositions2);
  kind(d.overlapAreas1, d.overlapAreas2, d.overlapContours, d.overlapPositions1, d.overlapAreas3,
       d.overlapPositions2);
  // Each of the five grid tables holds rows times columns entries, using the dimensions stored in
  // the view block.
  size_t k = d.gridRows > 0 && d.gridCols > 0 ? size_t(d.gridRows) * size_t(d.gridCols) : 0;
  FixedTable(ar, d.gridBestColours, k, 4, [&](auto& v) { ar.U32(v); });
  FixedTable(ar, d.gridMixedColours, k, 4, [&](auto& v) { ar.U32(v); });
  FixedTable(ar, d.gridLevels, k, 8, [&](auto& v) { ar.F64(v); });
  FixedTable(ar, d.gridSnr, k, 8, [&](auto& v) { ar.F64(v); });
  FixedTable(ar, d.gridOverlap, k, 4, [&](auto& v) { ar.I32(v); });
}

template <class Ar, class D>
void ResultsC(Ar& ar, D& d) {
  ar.F64(d.csdCellSize);
  ar.F64(d.combinedMaxDbm);
  ar.F64(d.combinedMinDbm);
  for (size_t i = 0; i < 10; ++i) {
    ar.I32(d.combinedContourCounts[i]);
    ar.I32(d.combinedAreaCounts[i]);
  }
  ar.List(d.combinedValues, 8, [&](auto& v) { ar.F64(v); });
  ar.List(d.combinedAreas, kPolygonSize, [&](auto& a) { Polygon(ar, a); });
  ar.List(d.combinedContours, kContourSize, [&](auto& c) { Contour(ar, c); });
  CommonResults(ar, d);
}

// Path modes, colour ranges and the per-point reliabilities: absent from older files.
template <class Ar, class D>
void TrailingDisplay(Ar& ar, D& d, CWorkspaceReadResult& result) {
  // Each stage is read only if bytes remain, because a file may end before the path colour mode or
  // just after it. Writing always stores both stages.
  if (!ar.More()) return;
  ar.I32(d.pathModeColour);
  result.hadPathModes = true;
  if (!ar.More()) return;
  ar.I32(d.pathModeAveraged);
  ar.I32(d.pathModePoints);
  ar.I32(d.pathModeReliability);
  ar.I32(d.pathModeMargin);
  ar.F64(d.pointsRangeMax);
  ar.F64(d.pointsRangeMin);
  ar.F64(d.reliabilityRangeMax);
  ar.F64(d.reliabilityRangeMin);
  ar.F64(d.reliabilityVariationDb);
  ar.F64(d.marginRangeMaxDb);
  ar.F64(d.marginRangeMinDb);
  ar.F64(d.marginReliability);
  // One reliability is stored per point of each station, in list order, so the station lists must
  // already have been read.
  for (auto& bs : d.baseStations)
    for (auto& p : bs.points) ar.F64(p.reliability);
  result.hadReliabilities = true;
}

template <class Ar, class D>
void MapSetBlock(Ar& ar, D& d, CWorkspaceReadResult& result, bool writeEmpty = false) {
  // Reading takes the block if any bytes remain. Writing emits it only for a map set, or as the
  // empty placeholder when a CHNO section follows.
  if constexpr (Ar::kReading) {
    if (!ar.More()) return;
  } else {
    if (!d.isMapSet && !writeEmpty) return;
  }
  auto& m = d.mapSet;
  ar.U8(d.isMapSet);
  ar.List(d.mapSetFiles, 5 * kStringMin, [&](auto& f) { DataFileG(ar, f); });
  // The file list bounds the width and height loop below, so a list longer than kSlots fails
  // before that loop runs.
  if (d.mapSetFiles.size() > size_t(CMapSetData::kSlots)) return ar.Fail("a map set holds more than four maps");
  // These per-map arrays are stored in full, whatever the number of files.
  for (auto& t : m.transforms)
    for (auto& v : t) ar.F64(v);
  for (auto& v : m.sourceWidthsPx) ar.F64(v);
  for (auto& v : m.sourceHeightsPx) ar.F64(v);
  for (auto* bounds : {&m.south, &m.west, &m.north, &m.east})
    for (auto& v : *bounds) ar.F64(v);
  for (auto& v : m.northUp) ar.U8(v);
  for (auto& c : m.cornerLats)
    for (auto& v : c) ar.F64(v);
  for (auto& c : m.cornerLons)
    for (auto& v : c) ar.F64(v);
  for (auto& v : m.angles) ar.F64(v);  // stored as the set's scales
  for (auto& g : m.origins) {
    ar.Reserved(8);
    Geo(ar, g);
  }
  for (auto& g : m.extents) {
    ar.Reserved(8);
    Geo(ar, g);
  }
  ar.ByteBlock(m.imageBytes);
  int64_t total = 0;
  // The counts are checked in order against the stored picture bytes. With 250 bytes, counts of
  // 100 and then 200 fail at the second, because the total of 300 exceeds them.
  for (auto& v : m.imageByteCounts) {
    ar.I32(v);
    total += v;
    if (Ar::kReading && (v < 0 || total > int64_t(m.imageBytes.size())))
      return ar.Fail("a map image count does not match the stored images");
  }
  for (size_t i = 0; i < d.mapSetFiles.size(); ++i) {
    ar.I32(m.widthsPx[i]);
    ar.I32(m.heightsPx[i]);
  }
  if constexpr (Ar::kReading) {
    // File types are not stored; they are derived from each path.
    for (auto& f : d.mapSetFiles) f.fileType = MapSetFileTypeFromName(f.filePath);
  }
  result.hadMapSet = true;
}

// A map-set block that holds no map: it keeps the place of the block when a later
// section follows in a project without a map set.
struct CNoMapSet {
  // The placeholder is written with isMapSet 0, an empty file list and default map data, so a
  // reader consumes a well-formed block and then reaches CHNO.
  uint8_t isMapSet = 0;
  std::vector<CDataFile> mapSetFiles;
  CMapSetData mapSet;
};

// Channel numbers that do not fit the one byte the sections above keep for them.
bool ChannelNumbersNeeded(const CTesselData& d) {
  // A value needs the section when it is negative or above 255, for example -1 or 300.
  auto fits = [](int16_t v) { return v >= 0 && v <= 0xFF; };
  for (const auto& bs : d.baseStations)
    if (!fits(bs.channelNumber)) return true;
  for (const auto& point : d.gpsPoints)
    for (const auto& r : point.readings)
      if (!fits(r.channelNumber)) return true;
  return false;
}

constexpr char kChannelNumbersMagic[5] = "CHNO";

// Optional section after every other one: the full channel numbers of the stations and of
// the GPS readings, in list order. Files without it keep the low bytes read before; a
// section that does not match the lists read is ignored.
void ChannelNumbers(CWriteArchive& ar, const CTesselData& d) {
  ar.Magic(kChannelNumbersMagic);
  // Each list is preceded by its count so the reader can match it against the stations and
  // readings it has already read.
  ar.I32(int32_t(d.baseStations.size()));
  for (const auto& bs : d.baseStations) ar.I16(bs.channelNumber);
  int32_t readings = 0;
  for (const auto& point : d.gpsPoints) readings += int32_t(point.readings.size());
  ar.I32(readings);
  for (const auto& point : d.gpsPoints)
    for (const auto& r : point.readings) ar.I16(r.channelNumber);
}

void ChannelNumbers(CReadArchive& ar, CTesselData& d) {
  // Bytes after the map-set block that are not this section are left unread.
  if (ar.Remaining() < 4) return;
  uint8_t magic[4];
  ar.Bytes(magic, 4);
  // A different marker is treated as the section being absent, not as damage.
  if (std::memcmp(magic, kChannelNumbersMagic, 4) != 0) return;
  size_t readingCount = 0;
  for (const auto& point : d.gpsPoints) readingCount += point.readings.size();
  std::vector<int16_t> stations, readings;
  for (auto [list, expected] : {std::pair{&stations, d.baseStations.size()}, std::pair{&readings, readingCount}}) {
    int32_t n = -1;
    ar.I32(n);
    // Each count must equal the size of the list already read and must fit in what is left at two
    // bytes per entry. Otherwise the whole read is marked damaged.
    if (!ar.Ok() || n < 0 || size_t(n) != expected || size_t(n) > ar.Remaining() / 2)
      return ar.Fail("the channel numbers do not match the stations and readings");
    list->resize(size_t(n));
    for (auto& v : *list) ar.I16(v);
  }
  // The numbers are applied only after both lists are complete, so a failure never leaves the
  // stations half updated.
  if (!ar.Ok()) return;
  for (size_t i = 0; i < stations.size(); ++i) d.baseStations[i].channelNumber = stations[i];
  size_t k = 0;
  for (auto& point : d.gpsPoints)
    for (auto& r : point.readings) r.channelNumber = readings[k++];
}

// `count` pairs of the path side lists (height, then speed); short lists write zeros.
template <class Ar, class D>
void HeightsAndSpeeds(Ar& ar, D& d, size_t count) {
  if constexpr (Ar::kReading) {
    if (count > ar.Remaining() / 8) return ar.Fail("a count cannot fit in the file");
    d.pathPointHeights.assign(count, 0);
    d.pathPointSpeeds.assign(count, 0);
  }
  // Height and speed alternate for each point. Writing pads missing entries with zero, and reading
  // overwrites the zero-filled lists.
  for (size_t i = 0; i < count; ++i) {
    int32_t height = i < d.pathPointHeights.size() ? d.pathPointHeights[i] : 0;
    int32_t speed = i < d.pathPointSpeeds.size() ? d.pathPointSpeeds[i] : 0;
    ar.I32(height);
    ar.I32(speed);
    if constexpr (Ar::kReading) {
      d.pathPointHeights[i] = height;
      d.pathPointSpeeds[i] = speed;
    }
  }
}

template <class Ar, class D>
void SerializeProject(Ar& ar, D& d, WorkspaceVariant variant, IFeedback& feedback, CWorkspaceReadResult& result) {
  const bool c = variant == WorkspaceVariant::C;
  ar.FileMagic(c ? "1SWV" : " SWV");
  ar.I32(d.projectionType);
  // A rejected projection type stops the walk, and nothing after it is read or written.
  if (!ProjectionBlock(ar, d, variant, feedback)) {
    result.status = WorkspaceReadStatus::UnsupportedType;
    return;
  }
  // The minimum sizes are four string counts plus the stored type and the used flag in C (24), and
  // four string counts plus only the used flag in G (20).
  if (c)
    ar.List(d.dataFiles, 4 * kStringMin + 8, [&](auto& f) { DataFileC(ar, f); });
  else
    ar.List(d.dataFiles, 4 * kStringMin + 4, [&](auto& f) { DataFileG(ar, f); });
  if constexpr (Ar::kReading) {
    // Variant G does not store the types; they follow from the names as when the files were picked.
    if (!c)
      for (auto& f : d.dataFiles) f.fileType = DataFileTypeFromPath(f.filePath);
  }
  ar.List(d.apFiles, 5 * kStringMin, [&](auto& a) { Antenna(ar, a); });
  ar.I32(d.mergeData);
  ar.I32(d.showLegend);
  PathCounts(ar, d);
  ar.List(d.pointFixQuality, 4, [&](auto& v) { ar.I32(v); });
  if (c) ar.List(d.csdLocations, LOCATIONBLOCK::kSize + kListMin, [&](auto& l) { CsdLocation(ar, l); });
  ar.List(d.gpsPoints, POINTBLOCK::kSize + kListMin, [&](auto& p) { GpsPoint(ar, p); });
  // A channel is an index, three doubles, the ten level triples and five list counts: 4 + 24 + 120
  // + 20 = 168 bytes.
  constexpr size_t kChannelMin = 4 + 24 + 120 + 5 * kListMin;
  if (c) {
    ar.List(d.channels, kChannelMin, [&](auto& ch) { Channel(ar, ch); });
    ar.String(d.surveyNote);
    ar.I16(d.csdHeaderWord1);
    ar.I16(d.csdHeaderWord2);
    ar.I32(d.mapKind);
    ar.I32(d.dataKind);
  }
  Frame(ar, d);
  ar.List(d.readingsAll, kPathPointSize, [&](auto& p) { PathPoint(ar, p); });
  if (c) {
    ar.List(d.gpsPathPoints, kPathPointSize, [&](auto& p) { PathPoint(ar, p); });
    ar.List(d.csdSegmentPoints, kPathPointSize, [&](auto& p) { PathPoint(ar, p); });
    // Variant C stores its own pair count. G uses one pair per entry of readingsAll, so
    // readingsAll must be read first.
    int32_t n = int32_t(d.pathPointHeights.size());
    ar.I32(n);
    if (Ar::kReading && n < 0) ar.Fail("a count cannot fit in the file");
    HeightsAndSpeeds(ar, d, n > 0 ? size_t(n) : 0);
  } else {
    HeightsAndSpeeds(ar, d, d.readingsAll.size());
  }
  // This is the sum of Station's fixed fields plus two list counts, 143 bytes.
  constexpr size_t kStationMin = 8 + 2 * kStringMin + 8 + 1 + 4 + 1 + 4 + 1 + 24 + 48 + 8 + 4 + 16 + 2 * kListMin;
  ar.List(d.baseStations, kStationMin, [&](auto& bs) { Station(ar, bs, variant); });
  ViewBlock(ar, d);
  // On reading, hasResults has just been filled by ViewBlock and decides whether the result
  // sections follow.
  if (d.hasResults) {
    if (c)
      ResultsC(ar, d);
    else
      CommonResults(ar, d);
  }
  TrailingDisplay(ar, d, result);
  if (!c) {
    // Variant G keeps its channel list last. Without the list hadChannels is cleared, and
    // DecodeWorkspace then supplies one record per station.
    if (ar.More())
      ar.List(d.channels, kChannelMin, [&](auto& ch) { Channel(ar, ch); });
    else
      result.hadChannels = false;
  }
  if constexpr (Ar::kReading) {
    MapSetBlock(ar, d, result);
    if (ar.More()) ChannelNumbers(ar, d);
  } else {
    // A file that needs CHNO but has no map set gets an empty map-set block first, because the
    // reader always takes that block before it looks for CHNO.
    const bool numbers = ChannelNumbersNeeded(d);
    if (d.isMapSet) {
      MapSetBlock(ar, d, result);
    } else if (numbers) {
      CNoMapSet none;
      MapSetBlock(ar, none, result, true);
    }
    if (numbers) ChannelNumbers(ar, d);
  }
}

}  // namespace

// For any other magic, variant is left untouched and the function returns false.
bool WorkspaceVariantFromMagic(uint32_t magic, WorkspaceVariant& variant) {
  if (magic == kWorkspaceMagicC) {
    variant = WorkspaceVariant::C;
    return true;
  }
  if (magic == kWorkspaceMagicG) {
    variant = WorkspaceVariant::G;
    return true;
  }
  return false;
}

bool WriteWorkspace(const CTesselData& doc, WorkspaceVariant variant,
                    const std::function<bool(const uint8_t*, size_t)>& sink) {
  CWriteArchive ar(sink);
  // Writing never shows feedback or fills a result; these objects only satisfy the shared
  // signature.
  CWorkspaceReadResult unused;
  CSilentFeedback silent;
  SerializeProject(ar, doc, variant, silent, unused);
  // The result is false if any sink call refused its bytes.
  return ar.Finish();
}

std::vector<uint8_t> EncodeWorkspace(const CTesselData& doc, WorkspaceVariant variant) {
  std::vector<uint8_t> out;
  // This sink never refuses, so the write's result is not checked.
  WriteWorkspace(doc, variant, [&](const uint8_t* data, size_t n) {
    out.insert(out.end(), data, data + n);
    return true;
  });
  return out;
}

CWorkspaceReadResult DecodeWorkspace(const std::vector<uint8_t>& bytes, WorkspaceVariant variant, CTesselData& doc,
                                     IFeedback& feedback) {
  // doc is filled in place, so after a failed read it may hold part of the file.
  CReadArchive ar(bytes.data(), bytes.size());
  CWorkspaceReadResult result;
  SerializeProject(ar, doc, variant, feedback, result);
  // Only the first problem sets the status, and each later step runs only while the status is
  // still Ok.
  if (result.status == WorkspaceReadStatus::Ok && !ar.Ok()) {
    result.status = WorkspaceReadStatus::Damaged;
    result.detail = ar.Failure();
  }
  if (result.status == WorkspaceReadStatus::Ok && variant == WorkspaceVariant::G && !result.hadChannels) {
    // Files without the channel list still pair every station with a channel record.
    doc.channels.assign(doc.baseStations.size(), CChanInfo{});
    // Each filled record takes its station's frequency, and its other fields keep the defaults of
    // CChanInfo.
    for (size_t i = 0; i < doc.baseStations.size(); ++i) doc.channels[i].frequencyMHz = doc.baseStations[i].frequencyMHz;
  }
  // The grid copy below indexes channels by station index, so a count mismatch is treated as
  // damage.
  if (result.status == WorkspaceReadStatus::Ok && doc.channels.size() != doc.baseStations.size()) {
    result.status = WorkspaceReadStatus::Damaged;
    result.detail = "the stations and channels do not pair up";
  }
  if (result.status == WorkspaceReadStatus::Ok && variant == WorkspaceVariant::C) {
    // Variant C keeps no station grid; processing wrote the same values to the channel.
    for (size_t i = 0; i < doc.baseStations.size(); ++i) {
      CAPInfo& bs = doc.baseStations[i];
      const long long cells = (long long)bs.gridRows * bs.gridCols;
      // The grid is copied only when the station has none and the channel holds exactly rows times
      // columns values; for example, a 3 by 4 grid needs 12.
      if (bs.workValues.empty() && cells > 0 && doc.channels[i].gridValues.size() == size_t(cells))
        bs.workValues = doc.channels[i].gridValues;
    }
  }
  return result;
}
