#pragma once
// The files the tool names on its command line: whether two names lead to one file, reading a
// small file whole, and replacing a file only once its new content is complete.
#include <cstdint>
#include <string>
#include <vector>

namespace render {

// True when both names lead to one file: the same device and inode for files that exist
// (through ./, symlinks and hard links alike), the same resolved path otherwise.
bool SameFile(const std::string& a, const std::string& b);

// The whole file; a Failure naming the file when it cannot be read or is larger than maxBytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxBytes);

// Writes everything or throws a Failure naming the file.
void WriteAll(int fd, const void* data, size_t size, const std::string& nameForMessages);

// The new content of a file goes to a temporary file beside it (beside a symlink's target),
// which replaces the file only in Commit(), after the last write, sync and close succeeded.
// Until then the file is untouched; the temporary file is removed on any failure, when the
// object is destroyed uncommitted, and when the tool is stopped by SIGINT, SIGTERM or SIGHUP.
// An existing device or pipe (/dev/null, a FIFO) is written in place.
class ReplacedFile
{
public:
  explicit ReplacedFile(const std::string& path);  // a Failure when the file cannot be created
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  int Fd() const { return mFd; }
  const std::string& Path() const { return mPath; }
  void Commit();

private:
  void Discard();

  std::string mPath;    // as the user named it
  std::string mTarget;  // what gets replaced
  std::string mTemp;    // empty when written in place
  int mFd = -1;
  int mSlot = -1;       // in the list the signal handler cleans up
};

}  // namespace render
