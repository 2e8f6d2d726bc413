// wexan-render: renders a sound file through the Wexan bundle, loaded and driven as a VST3 host
// does. Parameters are given in real units and reach the plug-in as changes of the first block.
// Nothing the user named is replaced until a render has completed.
#include "tests/host/TestHost.h"
#include "tools/wexan-render/Failure.h"
#include "tools/wexan-render/Files.h"
#include "tools/wexan-render/SoundFiles.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using render::Container;
using render::Failure;

namespace {

// Goes to stdout for --help. The ranges here, in kParamOptions and in Parse() are separate copies,
// so a change to one has to reach the others.
const char* kUsage =
  "usage: wexan-render [--bundle PATH] --in IN --out OUT [--gain dB] [--low v] [--high v]\n"
  "                    [--output dB] [--bypass 0|1] [--block N] [--bits 32|64]\n"
  "                    [--state-in FILE] [--state-out FILE]\n"
  "       wexan-render --make-signal OUT [--seconds S]\n"
  "\n"
  "  --gain    drive in dB (-30 to 30)        --low   100 Hz setting (-0.3 to 0.3)\n"
  "  --output  output level in dB (-15 to 15) --high  10 kHz setting (-0.85 to 0.85)\n"
  "  --bypass  the plug-in's own bypass       --block frames per block (1 to 1048576, default 512)\n"
  "  --bits    32- or 64-bit processing (default 64)\n"
  "  --state-in/--state-out  the plug-in's 44-byte saved state, read before / written after\n"
  "  --make-signal  writes a stereo test signal (48 kHz, 32-bit) instead of rendering\n"
  "  --seconds      its length (above 0, at most 600; default 2)\n"
  "\n"
  "IN is any file libsndfile reads, with 1 or 2 channels. The extension of OUT picks the container:\n"
  "  .wav          float samples of the processing size (32- or 64-bit)\n"
  "  .aiff, .aif   float samples of the processing size (32- or 64-bit)\n"
  "  .flac         24-bit integer samples, clipped at full scale\n"
  "  .ogg          Ogg Vorbis (lossy)\n"
  "  a device such as /dev/null: as .wav\n"
  "OUT and the --state-out file are replaced only once the render is complete; after a failure\n"
  "they are as they were.\n";

struct ParamOption
{
  const char* name;
  ParamID id;
  double min, max;
  const char* range;  // as the message shows it
};

// A row here is enough for Parse() to accept a new parameter option; id is the parameter number
// handed to the plug-in's controller. Parse() also asks for a whole number where id is 4, since
// 0.5 would pass the range test.
const ParamOption kParamOptions[] = {
  {"--gain", 0, -30, 30, "-30 to 30 dB"},
  {"--low", 1, -0.3, 0.3, "-0.3 to 0.3"},
  {"--high", 2, -0.85, 0.85, "-0.85 to 0.85"},
  {"--output", 3, -15, 15, "-15 to 15 dB"},
  {"--bypass", 4, 0, 1, "0 or 1"},
};

// Options that take a value but are not parameters. Each one also has its own branch in Parse(); a
// name without a branch would have its value swallowed without effect.
const char* const kValueOptions[] = {"--bundle", "--in", "--out", "--state-in", "--state-out",
                                     "--make-signal", "--seconds", "--block", "--bits"};

// What the command line asks for. An empty string means the option was not given, and a parameter
// absent from params is left to the plug-in or its loaded state.
struct Options
{
  bool help = false;
  std::string bundle = testhost::DefaultBundlePath();
  std::string in, out, stateIn, stateOut, makeSignal;
  std::map<ParamID, double> params;  // real values by parameter index
  long block = 512;
  int bits = 64;
  double seconds = 2.0;
};

double ParseNumber(const std::string& option, const char* text)
{
  // strtod reports overflow through errno but does not reset it. The test below turns down an
  // empty text (nothing parsed), '3dB' (text left over), '1e999' (overflow) and 'nan' or 'inf'.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != 0 || !std::isfinite(v))
    throw Failure(option + " needs a number, not '" + text + "'", 2);
  return v;
}

bool IsWhole(double v) { return v == std::floor(v); }

// Walks the arguments in pairs of option and value, where a repeated option keeps its last value.
// Help returns at once, before the required options are checked, though a bad argument standing
// earlier is still refused. Failures thrown from here carry exit code 2.
Options Parse(int argc, char** argv)
{
  Options o;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help")
    {
      o.help = true;
      return o;
    }
    if (arg.rfind("--", 0) != 0)
      throw Failure("unexpected argument '" + arg + "' (see --help)", 2);
    const ParamOption* param = nullptr;
    for (const ParamOption& p : kParamOptions)
      if (arg == p.name)
        param = &p;
    bool known = param != nullptr;
    for (const char* name : kValueOptions)
      known = known || arg == name;
    if (!known)
      throw Failure("unknown option '" + arg + "' (see --help)", 2);
    if (i + 1 >= argc)
      throw Failure(arg + " needs a value", 2);
    // Taken whatever it looks like, so '--gain -6' works.
    const char* value = argv[++i];

    if (param)
    {
      const double v = ParseNumber(arg, value);
      if (v < param->min || v > param->max || (param->id == 4 && !IsWhole(v)))
        throw Failure(arg + " " + value + " is outside its range, " + param->range, 2);
      o.params[param->id] = v;
    }
    else if (arg == "--bundle")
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
        throw Failure(std::string("--seconds ") + value + " is outside its range, above 0 and at most 600", 2);
    }
    else if (arg == "--block")
    {
      const double n = ParseNumber(arg, value);
      if (n < 1 || n > 1048576 || !IsWhole(n))
        throw Failure(std::string("--block ") + value + " is outside its range, a whole number from 1 to 1048576", 2);
      o.block = static_cast<long>(n);
    }
    else if (arg == "--bits")
    {
      const double b = ParseNumber(arg, value);
      if (b != 32 && b != 64)
        throw Failure(std::string("--bits ") + value + " is outside its range, 32 or 64", 2);
      o.bits = static_cast<int>(b);
    }
  }
  // Called for its Failure alone: an unusable extension ends the tool with code 2 before a file is
  // opened. With --make-signal, --in and --out are not required.
  if (!o.makeSignal.empty())
    render::ContainerFor(o.makeSignal);
  else if (o.in.empty() || o.out.empty())
    throw Failure("--in and --out are required (see --help)", 2);
  else
    render::ContainerFor(o.out);
  return o;
}

// Any two of the files named must differ: reading a file while it is replaced, or writing the
// state over the audio, loses the user's data.
void RefuseSameFiles(const Options& o)
{
  const std::pair<const char*, std::string> files[] = {
    {"--in", o.in}, {"--out", o.out}, {"--state-in", o.stateIn}, {"--state-out", o.stateOut}};
  // Four names make six pairs, and a pair with a name not given is skipped. SameFile also
  // recognises two spellings of an output that does not exist yet.
  for (size_t a = 0; a < std::size(files); ++a)
    for (size_t b = a + 1; b < std::size(files); ++b)
      if (!files[a].second.empty() && !files[b].second.empty() && render::SameFile(files[a].second, files[b].second))
        throw Failure(std::string(files[b].first) + " '" + files[b].second + "' is the same file as " + files[a].first +
                          " '" + files[a].second + "'; nothing was written",
                      2);
}

// Two tones and a low rumble under a slow swell: something for drive and both shelves to act on.
int MakeSignal(const Options& o)
{
  const int channels = 2, sampleRate = 48000, bits = 32;
  const long frames = static_cast<long>(o.seconds * sampleRate);
  const Container container = render::ContainerFor(o.makeSignal);
  render::CheckCanHold(container, bits, channels, sampleRate, frames, o.makeSignal);
  // Declared before the writer, so on an exception the writer is destroyed first, while the
  // descriptor is still open.
  render::ReplacedFile file(o.makeSignal);
  std::unique_ptr<render::SoundWriter> writer =
    render::SoundWriter::Open(file.Fd(), o.makeSignal, container, bits, channels, sampleRate);
  const double pi = 3.14159265358979323846;
  std::vector<float> frame(2);
  for (long i = 0; i < frames; ++i)
  {
    double t = static_cast<double>(i) / sampleRate;
    // Rises from 0 at the start to 1 halfway through and returns to 0 at the end, whatever the
    // length, so the signal starts and stops without a click.
    double swell = 0.5 - 0.5 * std::cos(2 * pi * t / o.seconds);
    double low = 0.3 * std::sin(2 * pi * 60 * t), mid = 0.3 * std::sin(2 * pi * 440 * t);
    double high = 0.15 * std::sin(2 * pi * 6000 * t);
    // The weights add up to at most 0.75 on the left and 0.72 on the right, so the signal stays
    // below full scale and FLAC has nothing to clip.
    frame[0] = static_cast<float>(swell * (low + mid + high));
    frame[1] = static_cast<float>(swell * (low + 0.8 * mid + 1.2 * high));
    writer->Write(frame.data(), 1);
  }
  writer->Finish();
  file.Commit();
  std::printf("wrote %ld frames of test signal to %s\n", frames, o.makeSignal.c_str());
  return 0;
}

// Pumps the input through the plug-in block by block and gives the number of frames written.
// Sample has to match the sample size given to Setup(), because it decides between Process64 and
// Process32. The output gets as many frames as were read; nothing is added or removed for delay or
// tail.
template <class Sample>
long long Render(testhost::Plugin& plugin, render::SoundReader& in, render::SoundWriter& out, int channels,
                 long block, testhost::ParamChanges& firstChanges)
{
  std::vector<Sample> interleaved(static_cast<size_t>(block) * channels);
  std::vector<std::vector<Sample>> ins(channels, std::vector<Sample>(block)), outs(channels, std::vector<Sample>(block));
  long long total = 0;
  bool first = true;
  for (;;)
  {
    // The last block may be shorter: 1000 frames at a block of 512 come as 512 and 488. The
    // buffers keep their size and n says how much of them counts.
    const long n = in.Read(interleaved.data(), block);
    if (n <= 0)
      break;
    for (long s = 0; s < n; ++s)
      for (int c = 0; c < channels; ++c)
        ins[c][s] = interleaved[s * channels + c];
    tresult r;
    if constexpr (sizeof(Sample) == 8)
      r = plugin.Process64(ins, outs, static_cast<int32>(n), first ? &firstChanges : nullptr);
    else
      r = plugin.Process32(ins, outs, static_cast<int32>(n), first ? &firstChanges : nullptr);
    if (r != kResultOk)
      throw Failure("the plug-in refused a block (result " + std::to_string(r) + ")");
    first = false;
    for (long s = 0; s < n; ++s)
      for (int c = 0; c < channels; ++c)
        interleaved[s * channels + c] = outs[c][s];
    out.Write(interleaved.data(), n);
    total += n;
  }
  return total;
}

// Makes the checks that need no plug-in first, then sets up the plug-in, renders, and commits at
// the end. The order of the locals matters too: destruction runs in reverse, so the writer goes
// before out, and plugin before session.
int Run(int argc, char** argv)
{
  const Options o = Parse(argc, argv);
  if (o.help)
  {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!o.makeSignal.empty())
    return MakeSignal(o);
  RefuseSameFiles(o);

  std::vector<uint8_t> state;
  // Read before the plug-in is loaded, so an unreadable file stops the run early; the limit of 1
  // MiB is far above the 44 bytes expected.
  if (!o.stateIn.empty())
    state = render::ReadWholeFile(o.stateIn, 1 << 20);

  render::SoundReader in(o.in);
  const SF_INFO& inInfo = in.Info();
  if (inInfo.channels < 1 || inInfo.channels > 2)
    throw Failure("cannot render '" + o.in + "': it has " + std::to_string(inInfo.channels) +
                  " channels; Wexan takes 1 or 2");
  const Container container = render::ContainerFor(o.out);
  render::CheckCanHold(container, o.bits, inInfo.channels, inInfo.samplerate, inInfo.frames, o.out);

  // Both destinations can be created before a long render starts.
  render::ReplacedFile out(o.out);
  // Optional, because constructing a ReplacedFile already opens or creates a file, and without
  // --state-out there is none to make.
  std::optional<render::ReplacedFile> stateOut;
  if (!o.stateOut.empty())
    stateOut.emplace(o.stateOut);
  const std::string note = render::ConversionNote(container);
  if (!note.empty())
    std::fprintf(stderr, "wexan-render: note: %s ('%s')\n", note.c_str(), o.out.c_str());

  testhost::Session session(o.bundle);
  if (!session.Ok())
    throw Failure("cannot use bundle '" + o.bundle + "': " + session.Error());
  std::unique_ptr<testhost::Plugin> plugin = session.NewPlugin();
  if (!plugin)
    throw Failure("cannot create the plug-in from '" + o.bundle + "': " + session.Error());

  const int32 sampleSize = o.bits == 64 ? kSample64 : kSample32;
  SpeakerArrangement arr = inInfo.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
  // VST3 wants this order: buses and process set-up are settled while the component is inactive,
  // and activation comes last. The chain stops at the first refusal. Input and output get the same
  // arrangement, so the channel count is unchanged.
  if (plugin->Initialize() != kResultOk || plugin->processor->setBusArrangements(&arr, 1, &arr, 1) != kResultOk ||
      plugin->ActivateMainBusses() != kResultOk ||
      plugin->Setup(inInfo.samplerate, static_cast<int32>(o.block), sampleSize) != kResultOk ||
      plugin->SetActive(true) != kResultOk)
    throw Failure("the plug-in in '" + o.bundle + "' refused the set-up");

  if (!o.stateIn.empty())
  {
    if (state.size() != 44)
      std::fprintf(stderr, "wexan-render: warning: '%s' holds %zu bytes, a saved state holds 44\n",
                   o.stateIn.c_str(), state.size());
    if (plugin->SetState(state) != kResultOk)
      std::fprintf(stderr, "wexan-render: warning: the plug-in did not accept all of '%s'\n", o.stateIn.c_str());
  }

  // Sent with the first block, after the state is loaded, so an option given here overrides the
  // same parameter from --state-in. VST3 changes carry values normalised to the range 0 to 1, and
  // the controller does the conversion from real units.
  testhost::ParamChanges changes;
  for (auto [id, value] : o.params)
    changes.Add(id, {plugin->controller->plainParamToNormalized(id, value)});

  std::unique_ptr<render::SoundWriter> writer =
    render::SoundWriter::Open(out.Fd(), o.out, container, o.bits, inInfo.channels, inInfo.samplerate);
  const long long frames = o.bits == 64 ? Render<double>(*plugin, in, *writer, inInfo.channels, o.block, changes)
                                        : Render<float>(*plugin, in, *writer, inInfo.channels, o.block, changes);
  writer->Finish();

  if (stateOut)
  {
    tresult r = kResultFalse;
    // Taken after the render, when the plug-in has had the parameter changes. This comes before
    // either file is committed, so a plug-in that gives no state leaves both old files in place.
    const std::vector<uint8_t> saved = plugin->GetState(&r);
    if (r != kResultOk)
      throw Failure("cannot write '" + o.stateOut + "': the plug-in gave no state (result " + std::to_string(r) + ")");
    render::WriteAll(stateOut->Fd(), saved.data(), saved.size(), o.stateOut);
  }
  out.Commit();
  if (stateOut)
    stateOut->Commit();
  std::printf("rendered %lld frames (%d channel%s, %d Hz, %d-bit processing) to %s (%s)\n", frames,
              inInfo.channels, inInfo.channels == 1 ? "" : "s", inInfo.samplerate, o.bits, o.out.c_str(),
              render::Describe(container, o.bits).c_str());
  return 0;
}

}  // namespace

// Exceptions are caught here so that the stack unwinds and the ReplacedFile destructors remove
// their temporary files; an uncaught one may end the program without running them. Failure comes
// first because it is also a std::exception and carries its own exit code.
int main(int argc, char** argv)
{
  // Past a file-size limit, a write fails with an error the tool reports instead of killing it.
  std::signal(SIGXFSZ, SIG_IGN);
  try
  {
    return Run(argc, argv);
  }
  catch (const Failure& f)
  {
    std::fprintf(stderr, "wexan-render: %s\n", f.what());
    return f.code;
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "wexan-render: %s\n", e.what());
    return 1;
  }
  catch (...)
  {
    std::fprintf(stderr, "wexan-render: stopped by an unknown error\n");
    return 1;
  }
}
