/*
 * Reads files through a 1 MiB buffer, or reads a byte range in memory through the same Read, Seek
 * and Tell, and writes files through that same buffer. Fail keeps the first failure's errno text.
 * Later failures set the flag but keep that text. CSafeFileWriter stages bytes in a temporary
 * CBinaryFile and renames it over the target on Commit. ReadWholeFile and WriteWholeFile wrap
 * these, beside a few path and folder helpers.
 */
#include "model/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// Reads the current errno, so it must run before any other call can change errno.
std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

}  // namespace

CBinaryFile::~CBinaryFile() { Close(); }

// Sets the flag on every failure but keeps only the first reason, so a later close failure does
// not hide an earlier write failure.
void CBinaryFile::Fail(const std::string& what) {
  error_ = true;
  if (errorText_.empty()) errorText_ = ErrnoText(what, path_);
}

// Close comes first so that reopening flushes and releases any previous source; O_CLOEXEC keeps
// the descriptor out of child processes.
bool CBinaryFile::Open(const std::string& path, Mode mode) {
  Close();
  path_ = path;
  error_ = false;
  errorText_.clear();
  writing_ = mode == Mode::Create;
  int flags = writing_ ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    Fail(writing_ ? "Cannot create" : "Cannot open");
    return false;
  }
  struct stat st {};
  // POSIX lets a directory be opened read-only, so one is refused here with EISDIR.
  if (::fstat(fd_, &st) != 0 || (!writing_ && S_ISDIR(st.st_mode))) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : errno;
    Fail("Cannot open");
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // A read length is fixed at open from the stat size; a written file starts at 0 and grows with
  // each Flush.
  length_ = writing_ ? 0 : uint64_t(st.st_size);
  buffer_.reset(new uint8_t[kBufferSize]);
  bufPos_ = bufLen_ = 0;
  filePos_ = 0;
  return true;
}

bool CBinaryFile::OpenMemory(const uint8_t* data, size_t size) {
  Close();
  AttachMemory(data, size);
  return true;
}

bool CBinaryFile::OpenMemory(std::vector<uint8_t> data) {
  Close();
  ownedMemory_ = std::move(data);
  AttachMemory(ownedMemory_.data(), ownedMemory_.size());
  return true;
}

// A null pointer is swapped for a static byte, so memory_ is non-null and IsOpen holds even for an
// empty range, whose reads return 0.
void CBinaryFile::AttachMemory(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  memory_ = data ? data : &kEmpty;
  memorySize_ = size;
  length_ = size;
  filePos_ = 0;
  path_ = "<memory>";
  error_ = false;
  errorText_.clear();
}

bool CBinaryFile::Close() {
  bool ok = true;
  if (fd_ >= 0) {
    if (writing_) ok = Flush();
    if (::close(fd_) != 0 && ok) {
      Fail("Cannot close");
      ok = false;
    }
    fd_ = -1;
  }
  // error_ and errorText_ outlive Close, so the reason can still be read afterwards, as Commit
  // does.
  memory_ = nullptr;
  memorySize_ = 0;
  ownedMemory_.clear();
  ownedMemory_.shrink_to_fit();
  buffer_.reset();
  bufPos_ = bufLen_ = 0;
  filePos_ = 0;
  length_ = 0;
  return ok && !error_;
}

// True only when bytes arrived; false at end of file (read returns 0) or on a read error. EINTR is
// retried.
bool CBinaryFile::FillBuffer() {
  bufPos_ = 0;
  bufLen_ = 0;
  for (;;) {
    ssize_t got = ::read(fd_, buffer_.get(), kBufferSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read");
      return false;
    }
    bufLen_ = size_t(got);
    filePos_ += uint64_t(got);
    return got > 0;
  }
}

size_t CBinaryFile::Read(void* out, size_t n) {
  auto* dst = static_cast<uint8_t*>(out);
  if (memory_) {
    // filePos_ can lie past the end after a Seek; nothing is then available.
    size_t avail = filePos_ < memorySize_ ? memorySize_ - size_t(filePos_) : 0;
    size_t take = std::min(n, avail);
    if (take) std::memcpy(dst, memory_ + filePos_, take);
    filePos_ += take;
    return take;
  }
  // A file opened for writing yields nothing.
  if (fd_ < 0 || writing_) return 0;
  size_t done = 0;
  while (done < n) {
    if (bufPos_ == bufLen_) {
      size_t want = n - done;
      // Taken only with an empty buffer. A 3 MiB read then goes in direct read calls, looping on
      // short reads, with no copy through the buffer.
      if (want >= kBufferSize) {
        // Large reads go straight to the caller's memory.
        ssize_t got = ::read(fd_, dst + done, want);
        if (got < 0) {
          if (errno == EINTR) continue;
          Fail("Cannot read");
          break;
        }
        if (got == 0) break;
        filePos_ += uint64_t(got);
        done += size_t(got);
        continue;
      }
      if (!FillBuffer()) break;
    }
    size_t take = std::min(n - done, bufLen_ - bufPos_);
    std::memcpy(dst + done, buffer_.get() + bufPos_, take);
    bufPos_ += take;
    done += take;
  }
  return done;
}

// Bytes reach the OS only when the buffer fills or on Flush, Seek or Close; nothing more is
// accepted after any earlier failure.
bool CBinaryFile::Write(const void* data, size_t n) {
  if (fd_ < 0 || !writing_ || error_) return false;
  const auto* src = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (bufLen_ == kBufferSize && !Flush()) return false;
    size_t take = std::min(n, kBufferSize - bufLen_);
    std::memcpy(buffer_.get() + bufLen_, src, take);
    bufLen_ += take;
    src += take;
    n -= take;
  }
  return true;
}

bool CBinaryFile::Flush() {
  if (fd_ < 0 || !writing_) return !error_;
  size_t off = 0;
  while (off < bufLen_) {
    // Partial writes loop until the whole buffer is out; on failure the buffered bytes are
    // dropped.
    ssize_t put = ::write(fd_, buffer_.get() + off, bufLen_ - off);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write");
      bufLen_ = 0;
      return false;
    }
    off += size_t(put);
    filePos_ += uint64_t(put);
  }
  bufLen_ = 0;
  // The maximum is kept so that seeking back and rewriting does not shrink Length.
  length_ = std::max(length_, filePos_);
  return !error_;
}

bool CBinaryFile::Sync() {
  if (!Flush()) return false;
  if (fd_ >= 0 && ::fsync(fd_) != 0) {
    Fail("Cannot write");
    return false;
  }
  return true;
}

bool CBinaryFile::Seek(uint64_t position) {
  // Any memory position is stored, but false is returned past the end; reads there give 0 bytes.
  if (memory_) {
    filePos_ = position;
    return position <= memorySize_;
  }
  if (fd_ < 0) return false;
  // Pending writes are flushed so that they land at the old position; the read buffer is discarded
  // below.
  if (writing_ && !Flush()) return false;
  if (::lseek(fd_, off_t(position), SEEK_SET) < 0) {
    Fail("Cannot seek");
    return false;
  }
  filePos_ = position;
  bufPos_ = bufLen_ = 0;
  return true;
}

uint64_t CBinaryFile::Tell() const {
  if (memory_) return filePos_;
  if (writing_) return filePos_ + bufLen_;
  // The OS position minus the unread buffered bytes: after filling 1048576 bytes from 0 and taking
  // 100, this is 1048576 - (1048576 - 100) = 100.
  return filePos_ - (bufLen_ - bufPos_);
}

uint64_t CBinaryFile::Length() const {
  // Counts bytes still in the buffer.
  if (writing_) return std::max(length_, filePos_ + bufLen_);
  return length_;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* error) {
  CBinaryFile file;
  if (!file.Open(path, CBinaryFile::Mode::Read)) {
    if (error) *error = file.ErrorText();
    return false;
  }
  // Sized from the stat at open; if the file is shorter by now, the resize below trims to what was
  // read.
  out.resize(size_t(file.Length()));
  size_t got = file.Read(out.data(), out.size());
  out.resize(got);
  if (file.HasError()) {
    if (error) *error = file.ErrorText();
    return false;
  }
  return true;
}

CSafeFileWriter::~CSafeFileWriter() { Abort(); }

bool CSafeFileWriter::Open(const std::string& targetPath, const std::string& tempPath) {
  Abort();
  targetPath_ = targetPath;
  errorText_.clear();
  if (!tempPath.empty()) {
    tempPath_ = tempPath;
    if (!file_.Open(tempPath_, CBinaryFile::Mode::Create)) {
      errorText_ = file_.ErrorText();
      return false;
    }
  } else {
    // mkstemp replaces the six X's, creating a unique file beside the target; it is closed and
    // reopened (truncated) through CBinaryFile.
    std::string pattern = targetPath + ".tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
      errorText_ = ErrnoText("Cannot create", targetPath);
      return false;
    }
    ::fchmod(fd, 0644);  // mkstemp's 0600 would otherwise end up on the saved file
    ::close(fd);
    tempPath_ = name.data();
    if (!file_.Open(tempPath_, CBinaryFile::Mode::Create)) {
      errorText_ = file_.ErrorText();
      ::unlink(tempPath_.c_str());
      return false;
    }
  }
  open_ = true;
  return true;
}

bool CSafeFileWriter::Commit() {
  if (!open_) return false;
  // Close runs even when Sync failed, so the descriptor is released; Abort then unlinks the
  // temporary file.
  bool ok = file_.Sync();
  ok = file_.Close() && ok;
  if (!ok) {
    errorText_ = file_.ErrorText();
    Abort();
    return false;
  }
  // The rename replaces the target in one step only within one filesystem, which is why the
  // temporary file is made beside it.
  if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
    errorText_ = ErrnoText("Cannot replace", targetPath_);
    Abort();
    return false;
  }
  open_ = false;
  tempPath_.clear();
  return true;
}

// Acts only while staging; a Close failure here is ignored.
void CSafeFileWriter::Abort() {
  if (!open_) return;
  file_.Close();
  ::unlink(tempPath_.c_str());
  open_ = false;
  tempPath_.clear();
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* error) {
  CSafeFileWriter writer;
  if (writer.Open(path) && writer.Write(data, size) && writer.Commit()) return true;
  // A failed write leaves its reason with the file, the others with the writer.
  if (error) *error = writer.ErrorText().empty() ? writer.File().ErrorText() : writer.ErrorText();
  return false;
}

std::string PathFolder(const std::string& path) {
  // "dir/sub/a.csd" gives "dir/sub" and "a.csd"; "/a" gives "" and "a".
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string PathFileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MakeFolders(const std::string& folder, std::string& error) {
  std::error_code ec;
  // Success is judged by a folder being there afterwards; the error code's message, when set, is
  // added to the reason.
  if (std::filesystem::is_directory(folder, ec)) return true;
  std::filesystem::create_directories(folder, ec);
  if (!ec && std::filesystem::is_directory(folder, ec)) return true;
  error = "The folder \"" + folder + "\" could not be made" + (ec ? ": " + ec.message() : std::string("."));
  return false;
}
