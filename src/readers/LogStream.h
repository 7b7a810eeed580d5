// Sequential reading of a log through a large window of the open file, so records
// can be decoded in place without a call into the file per field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/BinaryFile.h"

class CLogStream {
 public:
  // Reads from the file's current position.
  explicit CLogStream(CBinaryFile& file);

  // The next n contiguous bytes (n at most kMaxTake), consumed; nullptr when fewer than
  // n bytes are left, in which case the stream is at the end of the file.
  const uint8_t* Take(size_t n);
  // Skips n bytes; false (and at the end) when the file holds fewer.
  bool Skip(uint64_t n);
  // Moves to an absolute position; false (and at the end) when it lies past the end.
  bool SeekTo(uint64_t position);
  uint64_t Position() const { return windowStart_ + head_; }
  uint64_t Length() const { return length_; }

  static constexpr size_t kMaxTake = 8192;

 private:
  bool Fill(size_t n);
  void ToEnd();

  CBinaryFile& file_;
  uint64_t length_ = 0;
  std::vector<uint8_t> window_;
  uint64_t windowStart_ = 0;  // file position of window_[0]
  size_t head_ = 0;           // next unread byte
  size_t tail_ = 0;           // end of the valid bytes
};

// "%d/%d/%d, %d:%s:%s": month, day, year, hour, then minute and second each written
// with a leading zero below 10.
std::string LogTimeText(int month, int day, int year, int hour, int minute, int second);
