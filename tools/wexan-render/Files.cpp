/*
 * Turns path names into files that can be compared, read whole or replaced in one step. A
 * replacement is written through Fd() to a temporary file in the target's folder; Commit() syncs,
 * closes and renames it over the target, while destruction without Commit() deletes it. The
 * temporary name also sits in a fixed global table, so the signal handler can delete the file when
 * no destructor will run. Signals are held back from the file's creation until its entry in that
 * table is made.
 */
#include "tools/wexan-render/Files.h"

#include "tools/wexan-render/Failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string RealPath(const std::string& path)
{
  std::string resolved;
  if (char* r = realpath(path.c_str(), nullptr))
  {
    resolved = r;
    std::free(r);
  }
  return resolved;
}

// 'a/b.wav' gives 'a' and 'b.wav', '/b.wav' gives '/' and 'b.wav', and a bare 'b.wav' gives '.' as
// its folder.
void SplitPath(const std::string& path, std::string* dir, std::string* name)
{
  const size_t slash = path.find_last_of('/');
  *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where writing a path would go: the file itself when it exists, else its folder resolved
// and its own name as given.
std::string ResolvedPath(const std::string& path)
{
  std::string resolved = RealPath(path);
  if (!resolved.empty())
    return resolved;
  std::string dir, name;
  SplitPath(path, &dir, &name);
  resolved = RealPath(dir);
  if (!resolved.empty())
    return resolved + (resolved == "/" ? "" : "/") + name;
  if (!path.empty() && path[0] == '/')
    return path;
  char cwd[PATH_MAX];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

mode_t CurrentUmask()
{
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Temporary files still to be removed if a signal stops the tool; the handler may only use
// what is async-signal-safe, hence fixed buffers.
constexpr int kSlots = 4;
char gTempPaths[kSlots][PATH_MAX];
volatile sig_atomic_t gTempInUse[kSlots];
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempFilesAndStop(int sig)
{
  for (int i = 0; i < kSlots; ++i)
    if (gTempInUse[i])
      unlink(gTempPaths[i]);
  // The signal is blocked while its handler runs, so the raised one takes effect on return and
  // ends the tool by its default action; the parent then sees a death by signal.
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallCleanupHandlers()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  for (int sig : kCleanupSignals)
  {
    struct sigaction action = {}, previous = {};
    action.sa_handler = RemoveTempFilesAndStop;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &previous);
    if (previous.sa_handler == SIG_IGN)  // nohup and the like: stay deaf to it
      sigaction(sig, &previous, nullptr);
  }
}

int RegisterTempFile(const std::string& path)
{
  if (path.size() >= PATH_MAX)
    return -1;
  for (int i = 0; i < kSlots; ++i)
    if (!gTempInUse[i])
    {
      // The path goes in before the flag, so the handler does not meet a flagged slot with an
      // unfinished name.
      std::memcpy(gTempPaths[i], path.c_str(), path.size() + 1);
      gTempInUse[i] = 1;
      return i;
    }
  return -1;
}

// Holds back the cleanup signals while a temporary file exists but is not yet registered.
class CleanupSignalsBlocked
{
public:
  CleanupSignalsBlocked()
  {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals)
      sigaddset(&set, sig);
    // A signal sent meanwhile stays pending and arrives once the destructor restores the old mask,
    // also when a Failure leaves the scope.
    sigprocmask(SIG_BLOCK, &set, &mPrevious);
  }
  ~CleanupSignalsBlocked() { sigprocmask(SIG_SETMASK, &mPrevious, nullptr); }

private:
  sigset_t mPrevious;
};

}  // namespace

bool SameFile(const std::string& a, const std::string& b)
{
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // With either file missing, resolved names are compared: 'x.wav' and './x.wav' both become the
  // working directory plus '/x.wav'.
  return ResolvedPath(a) == ResolvedPath(b);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxBytes)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw Failure("cannot read '" + path + "': " + Reason(errno));
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
  {
    close(fd);
    throw Failure("cannot read '" + path + "': it is a folder");
  }
  // One byte more than allowed, so a file over the limit shows itself by filling the extra byte,
  // with no need to rely on a size from fstat.
  std::vector<uint8_t> bytes(maxBytes + 1);
  size_t size = 0;
  while (size < bytes.size())
  {
    const ssize_t n = read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
    {
      const int error = errno;
      close(fd);
      throw Failure("cannot read '" + path + "': " + Reason(error));
    }
    if (n == 0)
      break;
    size += static_cast<size_t>(n);
  }
  close(fd);
  if (size > maxBytes)
    throw Failure("cannot read '" + path + "': it is larger than " + std::to_string(maxBytes) + " bytes");
  bytes.resize(size);
  return bytes;
}

void WriteAll(int fd, const void* data, size_t size, const std::string& nameForMessages)
{
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0)
  {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      throw Failure("cannot write '" + nameForMessages + "': " + Reason(n < 0 ? errno : EIO));
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

ReplacedFile::ReplacedFile(const std::string& path) : mPath(path), mTarget(path)
{
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode))
    throw Failure("cannot write '" + path + "': it is a folder");
  if (exists && !S_ISREG(st.st_mode))
  {
    // A rename would put a plain file in place of the device or pipe, so mTemp stays empty and
    // Commit() just closes.
    mFd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (mFd < 0)
      throw Failure("cannot write '" + path + "': " + Reason(errno));
    return;
  }
  if (exists)
  {
    // A write-protected file stays as it is, as it would for a plain write.
    if (access(path.c_str(), W_OK) != 0)
      throw Failure("cannot write '" + path + "': " + Reason(errno));
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      mTarget = ResolvedPath(path);  // the link keeps leading to the new content
  }
  // The old permission bits carry over; a new file under umask 022 gets 0644. mkostemp creates
  // with 0600, hence the fchmod below.
  const mode_t mode = exists ? (st.st_mode & 0777) : (0666 & ~CurrentUmask());

  std::string dir, name;
  SplitPath(mTarget, &dir, &name);
  // Same folder, because rename cannot cross file systems. Cutting the name at 200 keeps the
  // temporary name at 208 bytes, below the usual limit of 255.
  std::string pattern = dir + "/." + name.substr(0, 200) + ".XXXXXX";
  InstallCleanupHandlers();
  CleanupSignalsBlocked blocked;
  mFd = mkostemp(pattern.data(), O_CLOEXEC);
  if (mFd < 0)
    throw Failure("cannot write '" + path + "': " + Reason(errno));
  mTemp = pattern;
  mSlot = RegisterTempFile(mTemp);
  if (fchmod(mFd, mode) != 0)
  {
    const int error = errno;
    // A throwing constructor gets no destructor call, so the temporary file is removed by hand.
    Discard();
    throw Failure("cannot write '" + path + "': " + Reason(error));
  }
}

ReplacedFile::~ReplacedFile() { Discard(); }

void ReplacedFile::Commit()
{
  auto fail = [this](int error) {
    Discard();
    throw Failure("cannot write '" + mPath + "': " + Reason(error));
  };
  if (mFd < 0)
    fail(EBADF);
  if (mTemp.empty())
  {
    const int fd = mFd;
    // Cleared before close, so Discard() on the failure path does not close the descriptor again.
    mFd = -1;
    if (close(fd) != 0)
      fail(errno);
    return;
  }
  // On disk before it replaces the old file, so a crash leaves one of the two whole.
  if (fsync(mFd) != 0)
    fail(errno);
  const int fd = mFd;
  mFd = -1;
  if (close(fd) != 0)
    fail(errno);
  if (rename(mTemp.c_str(), mTarget.c_str()) != 0)
    fail(errno);
  // Released after the rename: a signal in between finds no file under the temporary name to
  // delete.
  if (mSlot >= 0)
    gTempInUse[mSlot] = 0;
  mSlot = -1;
  mTemp.clear();
}

void ReplacedFile::Discard()
{
  if (mFd >= 0)
    close(mFd);
  mFd = -1;
  if (!mTemp.empty())
    unlink(mTemp.c_str());
  mTemp.clear();
  if (mSlot >= 0)
    gTempInUse[mSlot] = 0;
  mSlot = -1;
}

}  // namespace render
