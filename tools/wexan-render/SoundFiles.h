#pragma once
// The sound files the tool reads and writes. The output's container follows its extension;
// its sample format follows the processing sample size where the container holds it.
#include <sndfile.h>

#include <memory>
#include <string>

namespace render {

enum class Container { kWav, kAiff, kFlac, kOgg };

// The container a file name asks for (WAV for a device such as /dev/null); a Failure (exit 2)
// for an extension it does not know.
Container ContainerFor(const std::string& path);

// What a file of this container holds for samples processed at this size, e.g. "64-bit float WAV".
std::string Describe(Container container, int bits);

// Said on stderr when the container cannot hold the samples as processed; empty otherwise.
std::string ConversionNote(Container container);

// A Failure (naming the file) when the container cannot hold this many channels at this rate,
// or this many frames in its 32-bit sizes; checked before anything is rendered.
void CheckCanHold(Container container, int bits, int channels, int sampleRate, long long frames,
                  const std::string& path);

// Writes interleaved frames to an open file; Finish() completes the headers.
class SoundWriter
{
public:
  static std::unique_ptr<SoundWriter> Open(int fd, const std::string& path, Container container, int bits,
                                           int channels, int sampleRate);
  virtual ~SoundWriter() = default;
  virtual void Write(const float* interleaved, long frames) = 0;
  virtual void Write(const double* interleaved, long frames) = 0;
  virtual void Finish() = 0;
};

// An input file opened for reading. When a WAV header promises more frames than the file
// holds, says so on stderr; the frames it holds are what gets read.
class SoundReader
{
public:
  explicit SoundReader(const std::string& path);  // a Failure naming the file
  ~SoundReader();
  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;

  const SF_INFO& Info() const { return mInfo; }
  long Read(float* interleaved, long frames);
  long Read(double* interleaved, long frames);

private:
  void CheckRead(sf_count_t n);

  std::string mPath;
  SF_INFO mInfo = {};
  SNDFILE* mFile = nullptr;
};

}  // namespace render
