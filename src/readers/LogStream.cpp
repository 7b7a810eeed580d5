#include "readers/LogStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A refill asks the file for at least this much at once: reads of the file's own
// buffer size or more go straight into our window instead of through its buffer.
constexpr size_t kRefill = size_t(1) << 20;

}  // namespace

CLogStream::CLogStream(CBinaryFile& file) : file_(file), length_(file.Length()) {
  windowStart_ = file.Tell();
  // Small files get a window of their own size: nothing is allocated that the file
  // could not fill.
  capacity_ = size_t(std::min<uint64_t>(length_, kRefill + kMaxTake));
  window_.assign(capacity_ + kSlack, 0);
}

void CLogStream::ToEnd() {
  windowStart_ = std::max<uint64_t>(length_, Position());
  head_ = tail_ = 0;
}

bool CLogStream::Fill(size_t n) {
  // Keep the unread bytes, move them to the front and read behind them.
  size_t unread = tail_ - head_;
  if (unread && head_) std::memmove(window_.data(), window_.data() + head_, unread);
  windowStart_ += head_;
  head_ = 0;
  tail_ = unread;
  while (tail_ < n && tail_ < capacity_) {
    size_t got = file_.Read(window_.data() + tail_, capacity_ - tail_);
    if (got == 0) break;
    tail_ += got;
  }
  return tail_ >= n;
}

const uint8_t* CLogStream::TakeSlow(size_t n) {
  if (n > kMaxTake || !Fill(n)) {
    ToEnd();
    return nullptr;
  }
  const uint8_t* p = window_.data() + head_;
  head_ += n;
  return p;
}

bool CLogStream::Skip(uint64_t n) {
  if (n <= tail_ - head_) {
    head_ += size_t(n);
    return true;
  }
  return SeekTo(Position() + n);
}

bool CLogStream::SeekTo(uint64_t position) {
  if (position >= windowStart_ && position <= windowStart_ + tail_) {
    head_ = size_t(position - windowStart_);
    return true;
  }
  if (position > length_ || !file_.Seek(position)) {
    ToEnd();
    return false;
  }
  windowStart_ = position;
  head_ = tail_ = 0;
  return true;
}

std::string LogTimeText(int month, int day, int year, int hour, int minute, int second) {
  char text[96];
  std::snprintf(text, sizeof text, "%d/%d/%d, %d:%s%d:%s%d", month, day, year, hour, minute < 10 ? "0" : "", minute,
                second < 10 ? "0" : "", second);
  return text;
}
