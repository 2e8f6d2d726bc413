/*
 * Runs a Wexan in this process with its own host context, initialized and set up for 64-bit
 * realtime blocks of up to 4096 frames, then forwards parameter sets and audio straight to it,
 * without bus activation or setActive.
 */
#include "tests/host/ReferenceWexan.h"

#include "plugin/Wexan.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

struct ReferenceWexan::Impl
{
  Wexan* plug = nullptr;
  Steinberg::Vst::HostApplication* host = nullptr;
};

ReferenceWexan::ReferenceWexan(double sampleRate) : mImpl(new Impl)
{
  mImpl->host = new Steinberg::Vst::HostApplication();
  mImpl->plug = new Wexan(IPlugInstanceInfo());
  mImpl->plug->initialize(mImpl->host);
  Steinberg::Vst::ProcessSetup setup = {Steinberg::Vst::kRealtime, Steinberg::Vst::kSample64, 4096, sampleRate};
  mImpl->plug->setupProcessing(setup);
}

ReferenceWexan::~ReferenceWexan()
{
  // The host is deleted last, because the plug-in was initialized with a pointer to it.
  mImpl->plug->terminate();
  mImpl->plug->release();
  delete mImpl->host;  // the SDK's HostApplication does not count references
}

void ReferenceWexan::SetNormalized(int paramIdx, double value)
{
  mImpl->plug->GetParam(paramIdx)->SetNormalized(value);
  mImpl->plug->OnParamChange(paramIdx);
}

void ReferenceWexan::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  mImpl->plug->ProcessDoubleReplacing(inputs, outputs, nFrames);
}
