#include "kit/vst3/IPlugVST3.h"

#include "kit/IGraphics/IGraphics.h"
#include "kit/vst3/HostText.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The host's view of one IParam: title, units, steps and default follow from the parameter's
// settings once, when the controller is initialised.
class IPlugVST3Parameter : public Parameter
{
public:
  IPlugVST3Parameter(IParam* param, ParamID id) : mParam(param)
  {
    CopyToString128(param->GetNameForHost(), info.title);
    CopyToString128(param->GetLabelForHost(), info.units);
    info.shortTitle[0] = 0;
    info.stepCount =
      param->Type() == IParam::kTypeDouble ? 0 : static_cast<int32>(param->GetMax() - param->GetMin());
    info.defaultNormalizedValue = valueNormalized = param->GetNormalized(param->GetDefault());
    info.flags = param->GetCanAutomate() ? ParameterInfo::kCanAutomate : ParameterInfo::kNoFlags;
    info.id = id;
    info.unitId = kRootUnitId;
  }

  ParamValue toPlain(ParamValue normalized) const SMTG_OVERRIDE { return mParam->GetNonNormalized(normalized); }
  ParamValue toNormalized(ParamValue plain) const SMTG_OVERRIDE { return mParam->GetNormalized(plain); }

private:
  IParam* mParam;
};

SpeakerArrangement ArrangementForChannels(int32 channels)
{
  return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

// A host's ProcessData arrives by reference, but hosts have passed null; the address is laundered
// through an empty asm so the compiler cannot assume a reference is never null.
bool IsNullAddress(const void* p)
{
  asm volatile("" : "+r"(p));
  return p == nullptr;
}

}  // namespace

IPlugVST3::IPlugVST3(IPlugInstanceInfo, int nParams, const char* channelIOStr, int nPresets,
                     const char* effectName, const char* productName, const char* mfrName,
                     int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
                     bool plugDoesChunks, bool plugIsInst, int plugScChans)
: IPlugBase(nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion, uniqueID,
            mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst, kAPIVST3, plugScChans)
{
  mInChannels.resize(static_cast<size_t>(std::max(0, NInChannels())));
  mOutChannels.resize(static_cast<size_t>(std::max(0, NOutChannels())));
  mInPtrs.resize(mInChannels.size(), nullptr);
  mOutPtrs.resize(mOutChannels.size(), nullptr);
}

// A press the editor still holds ends while the host's handler can still hear it; the editor
// itself goes later, with the plug-in base.
IPlugVST3::~IPlugVST3()
{
  if (IGraphics* g = GetGUI())
    g->ReleaseMouseCapture();
}

// ---- set-up ------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  // The SDK base refuses a second initialize only when a context is stored; a host that passed
  // none would otherwise get every bus and parameter twice.
  tresult result = mInitialized ? kResultFalse : SingleComponentEffect::initialize(context);
  if (result == kResultOk)
    mInitialized = true;

  if (context)
  {
    FUnknownPtr<IHostApplication> app(context);
    String128 name = {};
    if (app && app->getName(name) == kResultOk)
    {
      const std::string hostName = HostTextToUtf8(name, std::size(name));
      std::strncpy(mHostName, hostName.c_str(), sizeof(mHostName) - 1);
      mHostName[sizeof(mHostName) - 1] = 0;
    }
  }

  if (result == kResultOk)
  {
    WDL_MutexLock lock(&mMutex);
    int mainInputs = NInChannels() - GetSideChainChannels();
    if (mainInputs > 0)
      addAudioInput(STR16("Main Input"), ArrangementForChannels(mainInputs));
    if (NOutChannels() > 0)
      addAudioOutput(STR16("Output"), ArrangementForChannels(NOutChannels()));

    if (NPresets() > 0)
      parameters.addParameter(new RangeParameter(STR16("Preset"), kPresetParam, STR16(""), 0, NPresets(), 0,
                                                 NPresets(), ParameterInfo::kIsProgramChange));
    if (!IsInst())
    {
      auto* bypass = new StringListParameter(
        STR16("Bypass"), kBypassParam, nullptr,
        ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass | ParameterInfo::kIsList);
      bypass->appendString(STR16("off"));
      bypass->appendString(STR16("on"));
      parameters.addParameter(bypass);
    }
    for (int i = 0; i < NParams(); ++i)
      parameters.addParameter(new IPlugVST3Parameter(GetParam(i), static_cast<ParamID>(i)));
  }

  OnHostIdentified();
  RestorePreset(0);
  return result;
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  // An edit a press left open ends before the host's handler is let go.
  if (IGraphics* g = GetGUI())
    g->ReleaseMouseCapture();
  {
    // process reads the busses; a host that terminates while processing must not race it.
    WDL_MutexLock lock(&mMutex);
    mInitialized = false;
    removeAllBusses();
  }
  // Outside the lock: releasing the host's handler and context runs host code.
  return SingleComponentEffect::terminate();
}

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  // process reads the active flags; a host that activates busses while processing must not race it.
  WDL_MutexLock lock(&mMutex);
  return SingleComponentEffect::activateBus(type, dir, index, state);
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
{
  OnActivate(state != 0);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
  WDL_MutexLock lock(&mMutex);
  if (numIns < 1 || numOuts < 1 || !inputs || !outputs)
    return kResultFalse;

  int32 reqIn = SpeakerArr::getChannelCount(inputs[0]);
  int32 reqOut = SpeakerArr::getChannelCount(outputs[0]);
  if (!LegalIO(reqIn, reqOut))
    return kResultFalse;

  auto channelsOf = [](BusList& list) {
    auto* bus = list.empty() ? nullptr : FCast<AudioBus>(list[0].get());
    return bus ? SpeakerArr::getChannelCount(bus->getArrangement()) : -1;
  };
  if (channelsOf(audioInputs) != reqIn)
  {
    audioInputs.clear();
    addAudioInput(STR16("Input"), ArrangementForChannels(reqIn));
  }
  if (channelsOf(audioOutputs) != reqOut)
  {
    audioOutputs.clear();
    addAudioOutput(STR16("Output"), ArrangementForChannels(reqOut));
  }
  // More than one input arrangement asks for a side chain, which this plug-in has not.
  return numIns == 1 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultOk : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples() { return static_cast<uint32>(std::max(0, GetLatency())); }

void IPlugVST3::SizeScratchBuffers(int maxBlock)
{
  try
  {
    for (Channel& c : mInChannels)
      c.scratch.assign(static_cast<size_t>(maxBlock), 0.0);
    for (Channel& c : mOutChannels)
      c.scratch.assign(static_cast<size_t>(maxBlock), 0.0);
    mMaxBlock = maxBlock;
  }
  catch (const std::bad_alloc&)
  {
    // Blocks that would need the buffers are then left to the host untouched.
    for (Channel& c : mInChannels)
      std::vector<double>().swap(c.scratch);
    for (Channel& c : mOutChannels)
      std::vector<double>().swap(c.scratch);
    mMaxBlock = 0;
  }
}

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
{
  if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)
    return kResultFalse;
  {
    // The host does not set up while processing; the lock only guards against one that does.
    // The host bypass stays as it is: hosts set up a running instance again when the block size
    // changes and send 'bpas' only when it changes, so clearing it would process behind a switch
    // the host still shows as bypassed.
    WDL_MutexLock lock(&mMutex);
    SetSampleRate(setup.sampleRate);
    int maxBlock = std::max<int32>(0, setup.maxSamplesPerBlock);
    if (maxBlock != mMaxBlock)
      SizeScratchBuffers(maxBlock);
    SetBlockSize(mMaxBlock);
  }
  Reset();
  WDL_MutexLock lock(&mMutex);
  processSetup = setup;
  return kResultOk;
}

// ---- processing --------------------------------------------------------------------------

void IPlugVST3::ApplyParameterChanges(IParameterChanges* changes)
{
  int32 numQueues = changes->getParameterCount();
  for (int32 i = 0; i < numQueues; ++i)
  {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (!queue)
      continue;
    int32 points = queue->getPointCount();
    int32 offset = 0;
    ParamValue value = 0.0;
    // Changes apply per block: only the last point counts, its offset is not used.
    if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk)
      continue;

    ParamID id = queue->getParameterId();
    if (id == kBypassParam)
    {
      mHostBypass = value > 0.5;
    }
    else if (id == kPresetParam)
    {
      // Truncation toward zero, range-checked first so that no out-of-range double is cast.
      double preset = static_cast<double>(NPresets()) * value;
      if (preset > -1.0 && preset < static_cast<double>(NPresets()))
        RestorePreset(static_cast<int>(preset));
    }
    else if (id < static_cast<ParamID>(NParams()))
    {
      int idx = static_cast<int>(id);
      GetParam(idx)->SetNormalized(value);
      if (GetGUI())
        GetGUI()->SetParameterFromPlug(idx, value, true);
      OnParamChange(idx);
    }
  }
}

void IPlugVST3::ProcessAudio(ProcessData& data)
{
  const int32 frames = data.numSamples;
  const bool is64 = processSetup.symbolicSampleSize == kSample64;
  // A block whose sample size differs from the set-up's would be read with the wrong width.
  if (frames < 0 || data.symbolicSampleSize != processSetup.symbolicSampleSize)
    return;

  const size_t nIn = mInChannels.size(), nOut = mOutChannels.size();
  bool needsScratch = !is64;
  for (Channel& c : mInChannels)
    c.host64 = nullptr, c.host32 = nullptr;
  for (Channel& c : mOutChannels)
    c.host64 = nullptr, c.host32 = nullptr;

  // Inputs: the first channels of input bus 0, as many as the host passes.
  if (data.numInputs > 0 && data.inputs)
  {
    const AudioBusBuffers& bus = data.inputs[0];
    void** buffers = is64 ? reinterpret_cast<void**>(bus.channelBuffers64)
                          : reinterpret_cast<void**>(bus.channelBuffers32);
    size_t count = buffers ? static_cast<size_t>(std::max<int32>(0, bus.numChannels)) : 0;
    for (size_t c = 0; c < std::min(count, nIn); ++c)
    {
      if (is64)
        mInChannels[c].host64 = static_cast<double*>(buffers[c]);
      else
        mInChannels[c].host32 = static_cast<float*>(buffers[c]);
    }
  }
  // Outputs: the plug-in has one output bus; busses beyond it are not touched.
  if (data.numOutputs > 0 && data.outputs && !audioOutputs.empty() && audioOutputs[0]->isActive())
  {
    const AudioBusBuffers& bus = data.outputs[0];
    void** buffers = is64 ? reinterpret_cast<void**>(bus.channelBuffers64)
                          : reinterpret_cast<void**>(bus.channelBuffers32);
    size_t count = buffers ? static_cast<size_t>(std::max<int32>(0, bus.numChannels)) : 0;
    for (size_t c = 0; c < std::min(count, nOut); ++c)
    {
      if (is64)
        mOutChannels[c].host64 = static_cast<double*>(buffers[c]);
      else
        mOutChannels[c].host32 = static_cast<float*>(buffers[c]);
    }
  }
  if (is64)
  {
    for (Channel& c : mInChannels)
      needsScratch = needsScratch || !c.host64;
    for (Channel& c : mOutChannels)
      needsScratch = needsScratch || !c.host64;
  }

  // A block longer than the scratch buffers goes through in pieces of the maximum block size;
  // before any set-up there are no buffers, and the host's buffers are left as they are.
  const int32 chunk = needsScratch ? mMaxBlock : frames;
  if (frames > 0 && chunk <= 0)
    return;

  int32 done = 0;
  do
  {
    const int32 n = std::min(frames - done, chunk);
    for (size_t c = 0; c < nIn; ++c)
    {
      Channel& ch = mInChannels[c];
      if (ch.host64)
        mInPtrs[c] = ch.host64 + done;
      else
      {
        mInPtrs[c] = ch.scratch.data();
        if (ch.host32)
          for (int32 s = 0; s < n; ++s)
            ch.scratch[static_cast<size_t>(s)] = ch.host32[done + s];
      }
    }
    for (size_t c = 0; c < nOut; ++c)
    {
      Channel& ch = mOutChannels[c];
      mOutPtrs[c] = ch.host64 ? ch.host64 + done : ch.scratch.data();
    }

    if (mHostBypass)
    {
      for (size_t c = 0; c < nOut; ++c)
      {
        if (c < nIn)
        {
          if (mOutPtrs[c] != mInPtrs[c] && n > 0)
            std::memmove(mOutPtrs[c], mInPtrs[c], static_cast<size_t>(n) * sizeof(double));
        }
        else if (n > 0)
          std::memset(mOutPtrs[c], 0, static_cast<size_t>(n) * sizeof(double));
      }
    }
    else
      ProcessDoubleReplacing(mInPtrs.data(), mOutPtrs.data(), n);

    for (size_t c = 0; c < nOut; ++c)
    {
      Channel& ch = mOutChannels[c];
      if (ch.host32)
        for (int32 s = 0; s < n; ++s)
          ch.host32[done + s] = static_cast<float>(ch.scratch[static_cast<size_t>(s)]);
    }
    done += n;
  } while (done < frames);
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
{
  if (IsNullAddress(&data))
    return kInvalidArgument;
  WDL_MutexLock lock(&mMutex);
  if (data.processContext)
    mProcessContext = *data.processContext;
  if (data.inputParameterChanges)
    ApplyParameterChanges(data.inputParameterChanges);
  ProcessAudio(data);
  return kResultOk;
}

// ---- saved state -------------------------------------------------------------------------

// The host's stream is read and written outside the lock (its calls are host code); the record
// is taken, and applied, under the lock in one piece, so no block sees half of it.
tresult PLUGIN_API IPlugVST3::getEditorState(IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  ByteChunk chunk;
  int32 bypass = 0;
  {
    WDL_MutexLock lock(&mMutex);
    if (!SerializeState(&chunk))
      return kResultFalse;
    bypass = mHostBypass ? 1 : 0;
  }
  state->write(chunk.GetBytes(), chunk.Size(), nullptr);
  state->write(&bypass, sizeof(bypass), nullptr);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setEditorState(IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  // The block starts as the current values, so every byte the stream does not deliver keeps the
  // byte of the current value.
  ByteChunk chunk;
  {
    WDL_MutexLock lock(&mMutex);
    if (!SerializeState(&chunk) || chunk.Size() <= 0)
      return kResultFalse;
  }
  state->read(chunk.GetBytes(), chunk.Size(), nullptr);
  int32 bypass = 0;
  const bool flagRead = state->read(&bypass, sizeof(bypass), nullptr) == kResultOk;

  WDL_MutexLock lock(&mMutex);
  UnserializeState(&chunk, 0);
  if (!flagRead)
    return kResultFalse;
  mHostBypass = bypass != 0;
  RedrawParamControls();
  return kResultOk;
}

// ---- controller --------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  // The SDK's container indexes with at(), which would throw into the host.
  if (paramIndex < 0 || paramIndex >= parameters.getParameterCount())
    return kResultFalse;
  return SingleComponentEffect::getParameterInfo(paramIndex, info);
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID tag)
{
  if (tag == kBypassParam)
    return mHostBypass ? 1.0 : 0.0;
  if (tag < static_cast<ParamID>(NParams()))
    return GetParam(static_cast<int>(tag))->GetNormalized();
  return 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID tag, ParamValue value)
{
  if (tag >= static_cast<ParamID>(NParams()))
    return kResultFalse;
  GetParam(static_cast<int>(tag))->SetNormalized(value);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID tag, ParamValue valueNormalized, String128 string)
{
  if (tag >= static_cast<ParamID>(NParams()))
    return kResultFalse;
  if (!string)
    return kInvalidArgument;
  // Mapped as it comes, outside [0, 1] too; the display itself has a safe text for values beyond
  // int and for NaN.
  char text[IParam::kDisplayLen] = {};
  GetParam(static_cast<int>(tag))->GetDisplayForHost(valueNormalized, true, text);
  text[sizeof(text) - 1] = 0;
  CopyToString128(text, string);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID tag, TChar* string, ParamValue& valueNormalized)
{
  if (!string)
    return kInvalidArgument;
  if (tag < static_cast<ParamID>(NParams()))
  {
    const std::string text = HostTextToUtf8(string);
    // Read as a number independent of the host's locale; text that is no number reads as 0.
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
      ++p;
    if (*p == '+')
      ++p;
    double value = 0.0;
    if (std::from_chars(p, p + std::strlen(p), value).ec != std::errc())
      value = 0.0;
    valueNormalized = GetParam(static_cast<int>(tag))->GetNormalized(value);
    return kResultOk;
  }
  // The SDK's parameter classes read numbers through its shared converter; text it cannot convert
  // is no value.
  tresult result = kResultFalse;
  WithSdkText([&] { result = SingleComponentEffect::getParamValueByString(tag, string, valueNormalized); });
  return result;
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID tag, ParamValue valueNormalized)
{
  if (tag < static_cast<ParamID>(NParams()))
    return GetParam(static_cast<int>(tag))->GetNonNormalized(valueNormalized);
  // The SDK's list parameter casts the scaled value to an integer: keep it in range first.
  if (tag == kBypassParam && !(valueNormalized >= 0.0 && valueNormalized <= 1.0))
    valueNormalized = valueNormalized > 1.0 ? 1.0 : 0.0;
  return SingleComponentEffect::normalizedParamToPlain(tag, valueNormalized);
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID tag, ParamValue plainValue)
{
  if (tag < static_cast<ParamID>(NParams()))
    return GetParam(static_cast<int>(tag))->GetNormalized(plainValue);
  return plainValue;
}

void IPlugVST3::BeginInformHostOfParamChange(int idx) { beginEdit(static_cast<ParamID>(idx)); }

void IPlugVST3::InformHostOfParamChange(int idx, double normalizedValue)
{
  performEdit(static_cast<ParamID>(idx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChange(int idx) { endEdit(static_cast<ParamID>(idx)); }

// ---- units and programs ------------------------------------------------------------------

int32 PLUGIN_API IPlugVST3::getUnitCount() { return 1; }

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  if (unitIndex != 0)
    return kResultFalse;
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  CopyToString128("Root Unit", info.name);
  info.programListId = kNoProgramListId;
  return kResultOk;
}

int32 PLUGIN_API IPlugVST3::getProgramListCount() { return 0; }

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  if (listIndex != 0)
    return kResultFalse;
  info.id = kPresetParam;
  CopyToString128("Factory Presets", info.name);
  info.programCount = NPresets();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
  if (listId != static_cast<ProgramListID>(kPresetParam))
    return kResultFalse;
  if (!name)
    return kInvalidArgument;
  const char* presetName = GetPresetName(programIndex);
  CopyToString128(presetName ? presetName : "", name);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramInfo(ProgramListID, int32, Vst::CString, String128) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::hasProgramPitchNames(ProgramListID, int32) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::getProgramPitchName(ProgramListID, int32, int16, String128) { return kNotImplemented; }
UnitID PLUGIN_API IPlugVST3::getSelectedUnit() { return kRootUnitId; }
tresult PLUGIN_API IPlugVST3::selectUnit(UnitID) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }
