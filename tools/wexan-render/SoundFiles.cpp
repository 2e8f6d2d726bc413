/*
 * Picks a container from a file name, checks that it can hold the sound, and moves interleaved
 * frames to and from disk. Output takes one of two writers: WAV is laid out byte by byte here, and
 * the other containers go through libsndfile. Both write to a descriptor that stays the caller's,
 * and both need Finish() after the last Write(), since that is when remaining data and final sizes
 * reach the file. Input goes through libsndfile, with a second pass over WAV headers to notice
 * files that were cut short.
 */
#include "tools/wexan-render/SoundFiles.h"

#include "tools/wexan-render/Failure.h"
#include "tools/wexan-render/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace render {

namespace {

// AppendValue copies float and double memory straight into the file, and WAV data is
// little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are stored as the CPU holds them");

// WAV and AIFF keep their sizes in 32 bits.
constexpr unsigned long long kMaxDataBytes = 0xFFFFFFFFull - 1024;

// The bits argument matters for WAV and AIFF; FLAC is 24-bit and Ogg is Vorbis at either size. The
// WAV value serves the check in CheckCanHold, as Open() sends WAV to the handwritten writer.
int SndfileFormat(Container container, int bits)
{
  switch (container)
  {
    case Container::kAiff: return SF_FORMAT_AIFF | (bits == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);
    case Container::kFlac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    case Container::kOgg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Container::kWav: break;
  }
  return SF_FORMAT_WAV | (bits == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);
}

void Put16(std::vector<uint8_t>& out, unsigned v)
{
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so 0x12345678 becomes 78 56 34 12. Bits above 32 are dropped, which the limit on
// mDataBytes keeps from happening to the sizes.
void Put32(std::vector<uint8_t>& out, unsigned long long v)
{
  Put16(out, static_cast<unsigned>(v & 0xFFFF));
  Put16(out, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

void PutId(std::vector<uint8_t>& out, const char* id)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(id[i]));
}

// Float WAV written by hand: readers expect the format chunk of a non-PCM WAV to carry its
// extension size (18 bytes, cbSize 0), which libsndfile leaves out, and a fact chunk.
class WavFloatWriter : public SoundWriter
{
public:
  // The first header carries zero sizes and reserves the 58 bytes that Finish() overwrites; its
  // length does not depend on the sizes.
  WavFloatWriter(int fd, const std::string& path, int bits, int channels, int sampleRate)
    : mFd(fd), mPath(path), mBits(bits), mChannels(channels), mSampleRate(sampleRate)
  {
    std::vector<uint8_t> header = Header();
    WriteAll(mFd, header.data(), header.size(), mPath);
  }

  void Write(const float* interleaved, long frames) override { Append(interleaved, frames); }
  void Write(const double* interleaved, long frames) override { Append(interleaved, frames); }

  void Finish() override
  {
    // Buffered samples must go out before the seek moves the write position away from the end of
    // the data.
    Flush();
    std::vector<uint8_t> header = Header();
    if (lseek(mFd, 0, SEEK_SET) != 0)
      throw Failure("cannot write '" + mPath + "': " + std::strerror(errno));
    WriteAll(mFd, header.data(), header.size(), mPath);
  }

private:
  std::vector<uint8_t> Header() const
  {
    const unsigned blockAlign = static_cast<unsigned>(mChannels * mBits / 8);
    std::vector<uint8_t> h;
    PutId(h, "RIFF");
    // RIFF counts what follows its own 8 bytes: 50 bytes of headers plus the data. Two seconds of
    // 48 kHz stereo at 32 bits are 768000 data bytes, so 768050 here and 768058 for the whole
    // file.
    Put32(h, 4 + (8 + 18) + (8 + 4) + 8 + mDataBytes);
    PutId(h, "WAVE");
    PutId(h, "fmt ");
    Put32(h, 18);
    Put16(h, 3);  // IEEE float
    Put16(h, static_cast<unsigned>(mChannels));
    Put32(h, static_cast<unsigned>(mSampleRate));
    Put32(h, static_cast<unsigned long long>(mSampleRate) * blockAlign);
    Put16(h, blockAlign);
    Put16(h, static_cast<unsigned>(mBits));
    Put16(h, 0);  // no further extension
    PutId(h, "fact");
    Put32(h, 4);
    Put32(h, mDataBytes / blockAlign);
    PutId(h, "data");
    Put32(h, mDataBytes);
    return h;
  }

  template <class Sample>
  void Append(const Sample* interleaved, long frames)
  {
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(mChannels);
    for (size_t i = 0; i < count; ++i)
    {
      if (mBits == 64)
        AppendValue(static_cast<double>(interleaved[i]));
      else
        AppendValue(static_cast<float>(interleaved[i]));
    }
  }

  template <class Stored>
  void AppendValue(Stored value)
  {
    if (mBuffered + sizeof value > sizeof mBuffer)
      Flush();
    std::memcpy(mBuffer + mBuffered, &value, sizeof value);
    mBuffered += sizeof value;
    mDataBytes += sizeof value;
    // Catches lengths CheckCanHold could not know beforehand. The limit stops 1024 bytes short of
    // the 32-bit maximum, leaving room for the 50 that the RIFF size adds.
    if (mDataBytes > kMaxDataBytes)
      throw Failure("cannot write '" + mPath + "': a WAV file holds at most 4 GiB");
  }

  void Flush()
  {
    WriteAll(mFd, mBuffer, mBuffered, mPath);
    mBuffered = 0;
  }

  int mFd;
  std::string mPath;
  int mBits, mChannels, mSampleRate;
  unsigned long long mDataBytes = 0;
  uint8_t mBuffer[1 << 16];
  size_t mBuffered = 0;
};

class SndfileWriter : public SoundWriter
{
public:
  SndfileWriter(int fd, const std::string& path, Container container, int bits, int channels, int sampleRate)
    : mPath(path), mChannels(channels), mIntegerSamples(container == Container::kFlac)
  {
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SndfileFormat(container, bits);
    // SF_FALSE keeps sf_close from closing the descriptor, which ReplacedFile still has to sync
    // and close.
    mFile = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!mFile)
      throw Failure("cannot write '" + mPath + "': " + sf_strerror(nullptr));
    // Without clipping, libsndfile wraps samples beyond full scale around.
    if (mIntegerSamples)
      sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }

  // Closes a file left unfinished by an exception; after Finish() mFile is null. libsndfile may
  // still write while closing, so the writer has to go before the descriptor does.
  ~SndfileWriter() override
  {
    if (mFile)
      sf_close(mFile);
  }

  void Write(const float* interleaved, long frames) override
  {
    CountClipped(interleaved, frames);
    Check(sf_writef_float(mFile, interleaved, frames) == frames);
  }

  void Write(const double* interleaved, long frames) override
  {
    CountClipped(interleaved, frames);
    Check(sf_writef_double(mFile, interleaved, frames) == frames);
  }

  void Finish() override
  {
    Check(sf_error(mFile) == SF_ERR_NO_ERROR);
    // Cleared first, so the destructor does not close it again if this throws. The handle is gone
    // after sf_close, hence the error text by number.
    SNDFILE* file = mFile;
    mFile = nullptr;
    const int error = sf_close(file);
    if (error != 0)
      throw Failure("cannot write '" + mPath + "': " + sf_error_number(error));
    if (mClipped > 0)
      std::fprintf(stderr, "wexan-render: warning: %lld samples beyond full scale were clipped in '%s'\n",
                   mClipped, mPath.c_str());
  }

private:
  void Check(bool ok)
  {
    if (!ok)
      throw Failure("cannot write '" + mPath + "': " + sf_strerror(mFile));
  }

  // Counts samples, not frames: a stereo frame of 1.5 and -2 adds 2, and exactly 1 or -1 adds
  // nothing. Containers other than FLAC keep no count, as mIntegerSamples is false for them.
  template <class Sample>
  void CountClipped(const Sample* interleaved, long frames)
  {
    if (!mIntegerSamples)
      return;
    for (long i = 0; i < frames * mChannels; ++i)
      if (std::fabs(interleaved[i]) > 1)
        ++mClipped;
  }

  std::string mPath;
  int mChannels;
  bool mIntegerSamples;
  long long mClipped = 0;
  SNDFILE* mFile = nullptr;
};

uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The frame count a RIFF WAV header gives for its data chunk, or -1 if it gives none.
long long WavHeaderFrames(const std::string& path)
{
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return -1;
  // Stays -1 when the file is not RIFF/WAVE, or when no usable format chunk comes before the data.
  long long frames = -1;
  uint8_t riff[12];
  unsigned blockAlign = 0;
  if (std::fread(riff, 1, 12, f) == 12 && !std::memcmp(riff, "RIFF", 4) && !std::memcmp(riff + 8, "WAVE", 4))
  {
    uint8_t chunk[8];
    while (std::fread(chunk, 1, 8, f) == 8)
    {
      const uint32_t size = Get32(chunk + 4);
      if (!std::memcmp(chunk, "data", 4))
      {
        if (blockAlign > 0)
          frames = size / blockAlign;
        break;
      }
      // Chunks are padded to even length: a size of 5 moves on by 6. The 14 format bytes read
      // below come off that distance, so an 18-byte chunk leaves 4 to skip.
      long skip = static_cast<long>(size) + (size & 1);
      if (!std::memcmp(chunk, "fmt ", 4) && size >= 14)
      {
        uint8_t fmt[14];
        if (std::fread(fmt, 1, 14, f) != 14)
          break;
        blockAlign = fmt[12] | fmt[13] << 8;
        skip -= 14;
      }
      if (std::fseek(f, skip, SEEK_CUR) != 0)
        break;
    }
  }
  std::fclose(f);
  return frames;
}

}  // namespace

// Takes the extension from the last path component in lower case: 'A.WAV' gives 'wav', while
// 'v1.2/out' and '.wav' give none.
Container ContainerFor(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "wav")
    return Container::kWav;
  if (ext == "aiff" || ext == "aif")
    return Container::kAiff;
  if (ext == "flac")
    return Container::kFlac;
  if (ext == "ogg")
    return Container::kOgg;
  struct stat st;
  if (ext.empty() && stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
    return Container::kWav;  // /dev/null and the like
  throw Failure("cannot write '" + path + "': " +
                    (ext.empty() ? std::string("it has no extension") : "unknown extension '." + ext + "'") +
                    "; use .wav, .flac, .aiff, .aif or .ogg",
                2);
}

std::string Describe(Container container, int bits)
{
  switch (container)
  {
    case Container::kAiff: return std::to_string(bits) + "-bit float AIFF";
    case Container::kFlac: return "24-bit FLAC";
    case Container::kOgg: return "Ogg Vorbis";
    case Container::kWav: break;
  }
  return std::to_string(bits) + "-bit float WAV";
}

std::string ConversionNote(Container container)
{
  switch (container)
  {
    case Container::kFlac: return "FLAC holds integer samples: writing 24-bit, clipped at full scale";
    case Container::kOgg: return "Ogg holds lossy Vorbis: the samples are not kept exactly";
    default: return "";
  }
}

void CheckCanHold(Container container, int bits, int channels, int sampleRate, long long frames,
                  const std::string& path)
{
  SF_INFO info = {};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SndfileFormat(container, bits);
  if (!sf_format_check(&info))
    throw Failure("cannot write '" + path + "': " + Describe(container, bits) + " does not take " +
                  std::to_string(channels) + " channel(s) at " + std::to_string(sampleRate) + " Hz");
  // At 16 bytes per stereo 64-bit frame the limit lets 268435391 frames through, about 93 minutes
  // at 48 kHz. A count of zero, below zero or SF_COUNT_MAX passes unmeasured.
  const bool sized32 = container == Container::kWav || container == Container::kAiff;
  if (sized32 && frames > 0 && frames < SF_COUNT_MAX &&
      static_cast<unsigned long long>(frames) * static_cast<unsigned>(channels * bits / 8) > kMaxDataBytes)
    throw Failure("cannot write '" + path + "': " + std::to_string(frames) + " frames need more than the 4 GiB " +
                  (container == Container::kWav ? "a WAV" : "an AIFF") + " file holds");
}

std::unique_ptr<SoundWriter> SoundWriter::Open(int fd, const std::string& path, Container container, int bits,
                                               int channels, int sampleRate)
{
  if (container == Container::kWav)
    return std::make_unique<WavFloatWriter>(fd, path, bits, channels, sampleRate);
  return std::make_unique<SndfileWriter>(fd, path, container, bits, channels, sampleRate);
}

SoundReader::SoundReader(const std::string& path) : mPath(path)
{
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw Failure("cannot read '" + path + "': it is a folder");
  mFile = sf_open(path.c_str(), SFM_READ, &mInfo);
  if (!mFile)
    throw Failure("cannot read '" + path + "': " + sf_strerror(nullptr));
  const int type = mInfo.format & SF_FORMAT_TYPEMASK;
  if (type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX)
  {
    // mInfo.frames covers the frames present, so the promised count is read from the header again.
    // A larger promise draws a warning and not a Failure, and the file can still be read.
    const long long promised = WavHeaderFrames(path);
    if (promised > mInfo.frames)
      std::fprintf(stderr, "wexan-render: warning: '%s' is cut short: its header says %lld frames, the file holds %lld\n",
                   path.c_str(), promised, static_cast<long long>(mInfo.frames));
  }
}

SoundReader::~SoundReader()
{
  if (mFile)
    sf_close(mFile);
}

// Gives the number of frames read, which may fall short of the request near the end and is 0 at
// the end. Integer files arrive scaled to the range -1 to 1, libsndfile's default.
long SoundReader::Read(float* interleaved, long frames)
{
  const sf_count_t n = sf_readf_float(mFile, interleaved, frames);
  CheckRead(n);
  return static_cast<long>(n);
}

long SoundReader::Read(double* interleaved, long frames)
{
  const sf_count_t n = sf_readf_double(mFile, interleaved, frames);
  CheckRead(n);
  return static_cast<long>(n);
}

// A read that gave some frames passes even with an error set, so those frames are returned; an
// error still set surfaces at the next read that gives none.
void SoundReader::CheckRead(sf_count_t n)
{
  if (n <= 0 && sf_error(mFile) != SF_ERR_NO_ERROR)
    throw Failure("cannot read '" + mPath + "': " + sf_strerror(mFile));
}

}  // namespace render
