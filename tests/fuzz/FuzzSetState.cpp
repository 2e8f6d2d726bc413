// Feeds the controller's setState arbitrary bytes through a stream whose reads may deliver
// fewer bytes or fail, then checks the record written back and runs a block with the result.
//
// Input: byte 0 picks the read call that fails (0 or 1; anything else: none), byte 1 caps the
// bytes the stream delivers (255: no cap), the rest is the stream's content.
#include "plugin/Wexan.h"

#include "pluginterfaces/base/ibstream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class FuzzStream : public IBStream
{
public:
  FuzzStream(const uint8_t* data, size_t size, int failCall, size_t limit)
  : mData(data), mSize(size), mFailCall(failCall), mLimit(limit)
  {
  }
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    int call = mCalls++;
    if (numBytesRead)
      *numBytesRead = 0;
    if (call == mFailCall || numBytes < 0)
      return kResultFalse;
    size_t n = std::min({static_cast<size_t>(numBytes), mSize - mPos, mLimit});
    std::memcpy(buffer, mData + mPos, n);
    mPos += n;
    mLimit -= n;
    if (numBytesRead)
      *numBytesRead = static_cast<int32>(n);
    return kResultOk;
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32*) override
  {
    const auto* b = static_cast<const uint8_t*>(buffer);
    mWritten.insert(mWritten.end(), b, b + numBytes);
    return kResultOk;
  }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult PLUGIN_API tell(int64*) override { return kNotImplemented; }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  std::vector<uint8_t> mWritten;

private:
  const uint8_t* mData;
  size_t mSize, mPos = 0;
  int mFailCall, mCalls = 0;
  size_t mLimit;
};

struct Instance
{
  Instance()
  {
    host = new HostApplication();
    plug = new Wexan(IPlugInstanceInfo());
    plug->initialize(host);
    ProcessSetup setup = {kRealtime, kSample64, 64, 48000.0};
    plug->setupProcessing(setup);
  }
  HostApplication* host;
  Wexan* plug;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Instance inst;
  // In this build the controller's getState/setState carry their renamed names; a host's
  // IEditController::setState lands in setEditorState.
  Wexan* controller = inst.plug;

  // Every input starts from the fresh instance's state.
  std::vector<uint8_t> zeros(44, 0);
  FuzzStream reset(zeros.data(), zeros.size(), -1, zeros.size());
  controller->setEditorState(&reset);

  int failCall = size > 0 && data[0] < 2 ? data[0] : -1;
  size_t limit = size > 1 && data[1] != 255 ? data[1] : SIZE_MAX;
  size_t skip = std::min<size_t>(size, 2);
  FuzzStream in(data + skip, size - skip, failCall, limit);
  tresult r = controller->setEditorState(&in);
  if (r != kResultOk && r != kResultFalse)
    std::abort();

  FuzzStream out(nullptr, 0, -1, 0);
  if (controller->getEditorState(&out) != kResultOk || out.mWritten.size() != 44)
    std::abort();
  const double lo[5] = {-30, -0.3, -0.85, -15, 0}, hi[5] = {30, 0.3, 0.85, 15, 1};
  for (int i = 0; i < 5; ++i)
  {
    double v;
    std::memcpy(&v, out.mWritten.data() + 8 * i, 8);
    if (!std::isnan(v) && (v < lo[i] || v > hi[i]))
      std::abort();
  }
  int32 flag;
  std::memcpy(&flag, out.mWritten.data() + 40, 4);
  if (flag != 0 && flag != 1)
    std::abort();

  // A block with the restored settings: the chain must take whatever the state gave it.
  double in0[64], in1[64], out0[64], out1[64];
  for (int s = 0; s < 64; ++s)
    in0[s] = in1[s] = std::sin(0.1 * s);
  double* ip[2] = {in0, in1};
  double* op[2] = {out0, out1};
  AudioBusBuffers ib = {}, ob = {};
  ib.numChannels = ob.numChannels = 2;
  ib.channelBuffers64 = ip;
  ob.channelBuffers64 = op;
  ProcessData pd = {};
  pd.symbolicSampleSize = kSample64;
  pd.numSamples = 64;
  pd.numInputs = pd.numOutputs = 1;
  pd.inputs = &ib;
  pd.outputs = &ob;
  static_cast<IAudioProcessor*>(inst.plug)->process(pd);
  return 0;
}
