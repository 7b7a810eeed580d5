// A buffered binary file (or an in-memory byte range read the same way).
// Readers of every format take one of these "open files".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBinaryFile {
 public:
  enum class Mode { Read, Create };

  CBinaryFile() = default;
  ~CBinaryFile();
  CBinaryFile(const CBinaryFile&) = delete;
  CBinaryFile& operator=(const CBinaryFile&) = delete;

  // Create truncates an existing file. Returns false (and sets ErrorText) on failure.
  bool Open(const std::string& path, Mode mode);
  // Reads from a caller-owned byte range; the range must outlive the file object.
  bool OpenMemory(const uint8_t* data, size_t size);
  // Reads from an owned copy of the bytes.
  bool OpenMemory(std::vector<uint8_t> data);
  bool Close();  // flushes pending writes; false when they could not be written
  bool IsOpen() const { return fd_ >= 0 || memory_ != nullptr; }

  // Returns the number of bytes read; fewer than n only at the end of the file or on error.
  size_t Read(void* out, size_t n);
  bool ReadExact(void* out, size_t n) { return Read(out, n) == n; }
  bool Write(const void* data, size_t n);
  bool Flush();
  bool Seek(uint64_t position);
  uint64_t Tell() const;
  uint64_t Length() const;

  bool HasError() const { return error_; }
  const std::string& ErrorText() const { return errorText_; }
  const std::string& Path() const { return path_; }
  // Makes written data durable (used before a file is renamed over another).
  bool Sync();

 private:
  void Fail(const std::string& what);
  void AttachMemory(const uint8_t* data, size_t size);
  bool FillBuffer();

  static constexpr size_t kBufferSize = 1 << 20;

  int fd_ = -1;
  bool writing_ = false;
  std::string path_;
  bool error_ = false;
  std::string errorText_;

  // In-memory source.
  const uint8_t* memory_ = nullptr;
  size_t memorySize_ = 0;
  std::vector<uint8_t> ownedMemory_;

  // Read buffer: bytes [bufPos_, bufLen_) of buffer_ are file bytes at filePos_ - (bufLen_ - bufPos_).
  std::unique_ptr<uint8_t[]> buffer_;
  size_t bufPos_ = 0;
  size_t bufLen_ = 0;
  uint64_t filePos_ = 0;  // OS position (reading) or logical position (memory)
  uint64_t length_ = 0;
};

// Reads a whole file into memory. Returns false with a readable reason on failure.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* error = nullptr);

// Writes a file so that an existing file at the path is replaced only once the new
// content is complete and on disk: the bytes go to a temporary file beside the
// target, which is renamed over it by Commit(). Until then the old file is untouched.
class CSafeFileWriter {
 public:
  CSafeFileWriter() = default;
  ~CSafeFileWriter();
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

  // tempPath: where the bytes are staged; empty picks a unique name beside the target.
  bool Open(const std::string& targetPath, const std::string& tempPath = {});
  CBinaryFile& File() { return file_; }
  bool Write(const void* data, size_t n) { return file_.Write(data, n); }
  bool Commit();  // flush, sync, rename over the target
  void Abort();   // remove the temporary file, leave the target alone
  const std::string& ErrorText() const { return errorText_; }
  const std::string& TempPath() const { return tempPath_; }

 private:
  CBinaryFile file_;
  std::string targetPath_;
  std::string tempPath_;
  std::string errorText_;
  bool open_ = false;
};

// Writes size bytes as the whole new content of path through a CSafeFileWriter. On failure
// error (when given) says why, and a file already at path is left as it was.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

// Makes a folder and any missing folders above it. False, with the reason in `error`
// ("The folder "..." could not be made: ..."), when it is not a folder afterwards.
bool MakeFolders(const std::string& folder, std::string& error);

// The folder part of a path ("" when it has none) and the part after the last separator.
std::string PathFolder(const std::string& path);
std::string PathFileName(const std::string& path);
