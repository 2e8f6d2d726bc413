// wexan-render: renders a sound file through the Wexan bundle, loaded and driven as a VST3 host
// does. Parameters are given in real units and reach the plug-in as changes of the first block.
#include "tests/host/TestHost.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

const char* kUsage =
  "usage: wexan-render [--bundle PATH] --in IN.wav --out OUT.wav [--gain dB] [--low v] [--high v]\n"
  "                    [--output dB] [--bypass 0|1] [--block N] [--bits 32|64]\n"
  "                    [--state-in FILE] [--state-out FILE]\n"
  "       wexan-render --make-signal OUT.wav [--seconds S]\n"
  "\n"
  "  --gain    drive in dB (-30 to 30)        --low   100 Hz setting (-0.3 to 0.3)\n"
  "  --output  output level in dB (-15 to 15) --high  10 kHz setting (-0.85 to 0.85)\n"
  "  --bypass  the plug-in's own bypass       --block samples per block (default 512)\n"
  "  --bits    32- or 64-bit processing (default 64); the output file holds samples of that size\n"
  "  --state-in/--state-out  the plug-in's 44-byte saved state, read before / written after\n"
  "  --make-signal  writes a short stereo test signal (48 kHz, float) instead of rendering\n";

struct Options
{
  std::string bundle = testhost::DefaultBundlePath();
  std::string in, out, stateIn, stateOut, makeSignal;
  std::map<ParamID, double> params;  // real values by parameter index
  long block = 512;
  int bits = 64;
  double seconds = 2.0;
};

[[noreturn]] void Fail(const std::string& message, int code = 1)
{
  std::fprintf(stderr, "wexan-render: %s\n", message.c_str());
  std::exit(code);
}

double ParseNumber(const std::string& option, const char* text)
{
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != 0 || !std::isfinite(v))
    Fail(option + " needs a number, not '" + text + "'", 2);
  return v;
}

Options Parse(int argc, char** argv)
{
  Options o;
  const std::map<std::string, ParamID> paramOptions = {
    {"--gain", 0}, {"--low", 1}, {"--high", 2}, {"--output", 3}, {"--bypass", 4}};
  for (int i = 1; i < argc; ++i)
  {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help")
    {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (arg.rfind("--", 0) != 0)
      Fail("unexpected argument '" + arg + "'\n" + kUsage, 2);
    if (i + 1 >= argc)
      Fail(arg + " needs a value", 2);
    const char* value = argv[++i];
    if (arg == "--bundle")
      o.bundle = value;
    else if (arg == "--in")
      o.in = value;
    else if (arg == "--out")
      o.out = value;
    else if (arg == "--state-in")
      o.stateIn = value;
    else if (arg == "--state-out")
      o.stateOut = value;
    else if (arg == "--make-signal")
      o.makeSignal = value;
    else if (arg == "--seconds")
    {
      o.seconds = ParseNumber(arg, value);
      if (o.seconds <= 0 || o.seconds > 600)
        Fail("--seconds must be above 0 and at most 600", 2);
    }
    else if (arg == "--block")
    {
      double n = ParseNumber(arg, value);
      if (n < 1 || n > 1048576 || n != std::floor(n))
        Fail("--block must be a whole number from 1 to 1048576", 2);
      o.block = static_cast<long>(n);
    }
    else if (arg == "--bits")
    {
      double b = ParseNumber(arg, value);
      if (b != 32 && b != 64)
        Fail("--bits must be 32 or 64", 2);
      o.bits = static_cast<int>(b);
    }
    else if (paramOptions.count(arg))
    {
      double v = ParseNumber(arg, value);
      if (arg == "--bypass" && v != 0 && v != 1)
        Fail("--bypass must be 0 or 1", 2);
      o.params[paramOptions.at(arg)] = v;
    }
    else
      Fail("unknown option '" + arg + "'\n" + kUsage, 2);
  }
  if (o.makeSignal.empty() && (o.in.empty() || o.out.empty()))
    Fail(std::string("--in and --out are required\n") + kUsage, 2);
  return o;
}

// Two tones and a low rumble under a slow swell: something for drive and both shelves to act on.
int MakeSignal(const Options& o)
{
  SF_INFO info = {};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(o.makeSignal.c_str(), SFM_WRITE, &info);
  if (!f)
    Fail("cannot write '" + o.makeSignal + "': " + sf_strerror(nullptr));
  const long frames = static_cast<long>(o.seconds * info.samplerate);
  const double pi = 3.14159265358979323846;
  std::vector<float> frame(2);
  for (long i = 0; i < frames; ++i)
  {
    double t = static_cast<double>(i) / info.samplerate;
    double swell = 0.5 - 0.5 * std::cos(2 * pi * t / o.seconds);
    double low = 0.3 * std::sin(2 * pi * 60 * t), mid = 0.3 * std::sin(2 * pi * 440 * t);
    double high = 0.15 * std::sin(2 * pi * 6000 * t);
    frame[0] = static_cast<float>(swell * (low + mid + high));
    frame[1] = static_cast<float>(swell * (low + 0.8 * mid + 1.2 * high));
    sf_writef_float(f, frame.data(), 1);
  }
  sf_close(f);
  std::printf("wrote %ld frames of test signal to %s\n", frames, o.makeSignal.c_str());
  return 0;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  if (!f)
    Fail("cannot read state file '" + path + "'");
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

template <class Sample>
sf_count_t ReadFrames(SNDFILE* f, Sample* buffer, sf_count_t frames)
{
  if constexpr (sizeof(Sample) == 8)
    return sf_readf_double(f, buffer, frames);
  else
    return sf_readf_float(f, buffer, frames);
}

template <class Sample>
sf_count_t WriteFrames(SNDFILE* f, const Sample* buffer, sf_count_t frames)
{
  if constexpr (sizeof(Sample) == 8)
    return sf_writef_double(f, buffer, frames);
  else
    return sf_writef_float(f, buffer, frames);
}

template <class Sample>
long Render(testhost::Plugin& plugin, SNDFILE* in, SNDFILE* out, int channels, long block,
            testhost::ParamChanges& firstChanges)
{
  std::vector<Sample> interleaved(static_cast<size_t>(block) * channels);
  std::vector<std::vector<Sample>> ins(channels, std::vector<Sample>(block)), outs(channels, std::vector<Sample>(block));
  long total = 0;
  bool first = true;
  for (;;)
  {
    sf_count_t n = ReadFrames(in, interleaved.data(), block);
    if (n <= 0)
      break;
    for (sf_count_t s = 0; s < n; ++s)
      for (int c = 0; c < channels; ++c)
        ins[c][s] = interleaved[s * channels + c];
    tresult r;
    if constexpr (sizeof(Sample) == 8)
      r = plugin.Process64(ins, outs, static_cast<int32>(n), first ? &firstChanges : nullptr);
    else
      r = plugin.Process32(ins, outs, static_cast<int32>(n), first ? &firstChanges : nullptr);
    if (r != kResultOk)
      Fail("the plug-in refused a block (result " + std::to_string(r) + ")");
    first = false;
    for (sf_count_t s = 0; s < n; ++s)
      for (int c = 0; c < channels; ++c)
        interleaved[s * channels + c] = outs[c][s];
    if (WriteFrames(out, interleaved.data(), n) != n)
      Fail(std::string("writing the output failed: ") + sf_strerror(out));
    total += n;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv)
{
  Options o = Parse(argc, argv);
  if (!o.makeSignal.empty())
    return MakeSignal(o);

  std::vector<uint8_t> state;
  if (!o.stateIn.empty())
    state = ReadFile(o.stateIn);

  SF_INFO inInfo = {};
  SNDFILE* in = sf_open(o.in.c_str(), SFM_READ, &inInfo);
  if (!in)
    Fail("cannot open input '" + o.in + "': " + sf_strerror(nullptr));
  if (inInfo.channels < 1 || inInfo.channels > 2)
    Fail("'" + o.in + "' has " + std::to_string(inInfo.channels) + " channels; Wexan takes 1 or 2");

  testhost::Session session(o.bundle);
  if (!session.Ok())
    Fail("cannot use bundle '" + o.bundle + "': " + session.Error());
  std::unique_ptr<testhost::Plugin> plugin = session.NewPlugin();
  if (!plugin)
    Fail("cannot create the plug-in: " + session.Error());

  const int32 sampleSize = o.bits == 64 ? kSample64 : kSample32;
  SpeakerArrangement arr = inInfo.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
  if (plugin->Initialize() != kResultOk || plugin->processor->setBusArrangements(&arr, 1, &arr, 1) != kResultOk ||
      plugin->ActivateMainBusses() != kResultOk ||
      plugin->Setup(inInfo.samplerate, static_cast<int32>(o.block), sampleSize) != kResultOk ||
      plugin->SetActive(true) != kResultOk)
    Fail("the plug-in refused the set-up");

  if (!o.stateIn.empty())
  {
    if (state.size() != 44)
      std::fprintf(stderr, "wexan-render: warning: '%s' holds %zu bytes, a saved state holds 44\n",
                   o.stateIn.c_str(), state.size());
    if (plugin->SetState(state) != kResultOk)
      std::fprintf(stderr, "wexan-render: warning: the plug-in did not accept all of '%s'\n", o.stateIn.c_str());
  }

  testhost::ParamChanges changes;
  for (auto [id, value] : o.params)
    changes.Add(id, {plugin->controller->plainParamToNormalized(id, value)});

  SF_INFO outInfo = {};
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = inInfo.channels;
  outInfo.format = SF_FORMAT_WAV | (o.bits == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);
  SNDFILE* out = sf_open(o.out.c_str(), SFM_WRITE, &outInfo);
  if (!out)
    Fail("cannot write '" + o.out + "': " + sf_strerror(nullptr));

  long frames = o.bits == 64 ? Render<double>(*plugin, in, out, inInfo.channels, o.block, changes)
                             : Render<float>(*plugin, in, out, inInfo.channels, o.block, changes);
  sf_close(out);
  sf_close(in);

  if (!o.stateOut.empty())
  {
    tresult r = kResultFalse;
    std::vector<uint8_t> state = plugin->GetState(&r);
    std::ofstream f(o.stateOut, std::ios::binary);
    if (r != kResultOk || !f || !f.write(reinterpret_cast<const char*>(state.data()), long(state.size())))
      Fail("cannot write state file '" + o.stateOut + "'");
  }
  std::printf("rendered %ld frames (%d channel%s, %d Hz, %d-bit) to %s\n", frames, inInfo.channels,
              inInfo.channels == 1 ? "" : "s", inInfo.samplerate, o.bits, o.out.c_str());
  return 0;
}
