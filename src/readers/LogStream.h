// Sequential reading of a log through a large window of the open file, so records
// can be decoded in place without a call into the file per field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/BinaryFile.h"
#include "model/ByteIo.h"

class CLogStream {
 public:
  // Reads from the file's current position.
  explicit CLogStream(CBinaryFile& file);

  // The next n contiguous bytes (n at most kMaxTake), consumed; nullptr when fewer than
  // n bytes are left, in which case the stream is at the end of the file.
  const uint8_t* Take(size_t n) {
    if (tail_ - head_ < n) return TakeSlow(n);
    const uint8_t* p = window_.data() + head_;
    head_ += n;
    return p;
  }
  // The unread bytes in memory, at least `want` of them when the file still holds
  // that many (want at most kMaxTake); Consume moves past bytes used from them.
  const uint8_t* Window(size_t want, size_t& available) {
    if (tail_ - head_ < want) Fill(want);
    available = tail_ - head_;
    return window_.data() + head_;
  }
  void Consume(size_t n) { head_ += n; }
  // Skips n bytes; false (and at the end) when the file holds fewer.
  bool Skip(uint64_t n);
  // Moves to an absolute position; false (and at the end) when it lies past the end.
  bool SeekTo(uint64_t position);
  uint64_t Position() const { return windowStart_ + head_; }
  uint64_t Length() const { return length_; }

  static constexpr size_t kMaxTake = 8192;
  // Bytes after the window's data that may be read (their values are meaningless), so
  // a record can be copied with a fixed-size copy of up to this many bytes.
  static constexpr size_t kSlack = 64;

 private:
  const uint8_t* TakeSlow(size_t n);
  bool Fill(size_t n);
  void ToEnd();

  CBinaryFile& file_;
  uint64_t length_ = 0;
  std::vector<uint8_t> window_;  // data, then kSlack bytes never filled
  size_t capacity_ = 0;          // bytes of window_ that hold data
  uint64_t windowStart_ = 0;  // file position of window_[0]
  size_t head_ = 0;           // next unread byte
  size_t tail_ = 0;           // end of the valid bytes
};

// Makes room for the points the rest of a log will likely add, at the rate seen so far
// (done of total bytes read): a vector of points grown by doubling would move every
// point a few times and leave up to half its room unused.
template <class Point>
void ReserveForRest(std::vector<Point>& points, uint64_t done, uint64_t total) {
  if (done == 0 || points.empty() || total <= done) return;
  const double perByte = double(points.size()) / double(done);
  const double rest = perByte * double(total - done);
  // A couple of windows' worth left: nothing to do yet.
  const size_t ahead = size_t(std::min(rest, perByte * double(2u << 20))) + 16;
  if (points.capacity() - points.size() >= ahead) return;
  points.reserve(points.size() + size_t(rest * 1.03) + 16);
}

// The longest block of a KLF or TLF log.
inline constexpr size_t kMaxLogBlock = 4096;

// Walks the blocks of a KLF or TLF log from the stream's position up to stop, each a
// 16-bit length and then that many bytes (1 .. kMaxLogBlock), handled in place, as many
// as the window holds: handle(record, length). Before each window, room is made in points
// for what the rest will likely add; settle() comes before the window moves on (the
// parser copies what it still points into). False on a zero or oversized length, or a
// block the file does not hold.
template <class Point, class Handle, class Settle>
bool ReadLogBlocks(CLogStream& in, uint64_t stop, std::vector<Point>& points, const Handle& handle,
                   const Settle& settle) {
  while (in.Position() < stop) {
    ReserveForRest(points, in.Position(), stop);
    size_t available = 0;
    const uint8_t* const first = in.Window(2 + kMaxLogBlock, available);
    const uint8_t* p = first;
    const uint8_t* const end = first + available;
    uint64_t position = in.Position();
    while (position < stop && end - p >= 2) {
      const size_t blockLength = le::U16(p);
      if (blockLength == 0 || blockLength > kMaxLogBlock) return false;
      if (size_t(end - p) < 2 + blockLength) break;
      handle(p + 2, blockLength);
      p += 2 + blockLength;
      position += 2 + blockLength;
    }
    if (p == first) return false;  // a block the file does not hold
    settle();
    in.Consume(size_t(p - first));
  }
  return true;
}

// "%d/%d/%d, %d:%s:%s": month, day, year, hour, then minute and second each written
// with a leading zero below 10.
std::string LogTimeText(int month, int day, int year, int hour, int minute, int second);
