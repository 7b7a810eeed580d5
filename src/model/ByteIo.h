// Little-endian (and the few big-endian) field access for the binary formats.
// Every file field is read and written byte by byte, so nothing depends on the
// host's endianness or on how the compiler lays out a struct.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace le {

// The bytes 0x34 0x12 give 0x1234, whatever the host's byte order.
inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Conversion to the signed type wraps, so 0xFFFF gives -1.
inline int16_t I16(const uint8_t* p) { return int16_t(U16(p)); }
inline uint32_t U32(const uint8_t* p) {
  // Each byte is widened to 32 bits before shifting, so p[3] << 24 is not an int shift into the
  // sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }
// The low word comes from the first four bytes.
inline uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32); }
inline int64_t I64(const uint8_t* p) { return int64_t(U64(p)); }
// Reinterprets the stored bit pattern, not a numeric conversion.
inline double F64(const uint8_t* p) { return std::bit_cast<double>(U64(p)); }
inline float F32(const uint8_t* p) { return std::bit_cast<float>(U32(p)); }

inline void PutU16(uint8_t* p, uint16_t v) {
  // The uint8_t casts keep the low 8 bits of each shifted value.
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) { PutU16(p, uint16_t(v)); }
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, uint32_t(v)); }
inline void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, uint32_t(v));
  PutU32(p + 4, uint32_t(v >> 32));
}
inline void PutF64(uint8_t* p, double v) { PutU64(p, std::bit_cast<uint64_t>(v)); }
inline void PutF32(uint8_t* p, float v) { PutU32(p, std::bit_cast<uint32_t>(v)); }

}  // namespace le

namespace be {

// Big-endian: 0x12 0x34 gives 0x1234.
inline uint16_t U16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t U32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, uint32_t(v)); }

}  // namespace be

// Appends little-endian fields to a growing byte buffer (writers of every format).
class CByteWriter {
 public:
  // The output; callers take or move it once writing is done.
  std::vector<uint8_t> bytes;

  void U8(uint8_t v) { bytes.push_back(v); }
  void I8(int8_t v) { bytes.push_back(uint8_t(v)); }
  void U16(uint16_t v) { Grow(2, [&](uint8_t* p) { le::PutU16(p, v); }); }
  void I16(int16_t v) { U16(uint16_t(v)); }
  void U32(uint32_t v) { Grow(4, [&](uint8_t* p) { le::PutU32(p, v); }); }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void U64(uint64_t v) { Grow(8, [&](uint8_t* p) { le::PutU64(p, v); }); }
  void I64(int64_t v) { U64(uint64_t(v)); }
  void F64(double v) { U64(std::bit_cast<uint64_t>(v)); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void BeU16(uint16_t v) { Grow(2, [&](uint8_t* p) { be::PutU16(p, v); }); }
  void BeU32(uint32_t v) { Grow(4, [&](uint8_t* p) { be::PutU32(p, v); }); }
  void BeI32(int32_t v) { BeU32(uint32_t(v)); }
  // Copies n raw bytes with no byte-order change.
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  void Bytes(const std::vector<uint8_t>& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
  // Padding of n zero bytes, e.g. reserved fields.
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  size_t Size() const { return bytes.size(); }

 private:
  template <class F>
  void Grow(size_t n, F put) {
    size_t at = bytes.size();
    bytes.resize(at + n);
    put(bytes.data() + at);
  }
};

// Reads little-endian fields from a byte range; every read is bounds-checked and a
// read past the end sets `failed` and yields zeros instead of touching memory.
class CByteReader {
 public:
  CByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Keeps only a pointer into the vector, which must neither be freed nor resized while the reader
  // is used.
  explicit CByteReader(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}

  // Sticky: stays set after the first overrun, so a run of reads can be checked once at the end.
  bool failed = false;

  size_t Position() const { return pos_; }
  // Cannot underflow, since Seek, Skip and Take keep pos_ at most size_.
  size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  // A position past the end moves to the end and sets failed.
  void Seek(size_t pos) {
    if (pos > size_) {
      failed = true;
      pos_ = size_;
    } else {
      pos_ = pos;
    }
  }
  bool Skip(size_t n) {
    if (n > Remaining()) {
      failed = true;
      pos_ = size_;
      return false;
    }
    pos_ += n;
    return true;
  }
  // On overrun returns null and moves to the end, so every later read also fails rather than
  // picking up a shorter tail.
  const uint8_t* Take(size_t n) {
    if (n > Remaining()) {
      failed = true;
      pos_ = size_;
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool Bytes(void* out, size_t n) {
    // An empty read takes nothing and reports the earlier state.
    if (n == 0) return !failed;
    const uint8_t* p = Take(n);
    if (!p) {
      // The destination is zeroed so callers never see stale bytes.
      std::memset(out, 0, n);
      return false;
    }
    std::memcpy(out, p, n);
    return true;
  }
  // Each field read gives 0 on overrun; F64 and F32 then give +0.0.
  uint8_t U8() { const uint8_t* p = Take(1); return p ? *p : 0; }
  int8_t I8() { return int8_t(U8()); }
  uint16_t U16() { const uint8_t* p = Take(2); return p ? le::U16(p) : 0; }
  int16_t I16() { return int16_t(U16()); }
  uint32_t U32() { const uint8_t* p = Take(4); return p ? le::U32(p) : 0; }
  int32_t I32() { return int32_t(U32()); }
  uint64_t U64() { const uint8_t* p = Take(8); return p ? le::U64(p) : 0; }
  int64_t I64() { return int64_t(U64()); }
  double F64() { return std::bit_cast<double>(U64()); }
  float F32() { return std::bit_cast<float>(U32()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
