#include "kit/IPlug/IPlugBase.h"

#include "kit/IGraphics/IGraphics.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void CopyName(char* dst, size_t size, const char* src)
{
  std::snprintf(dst, size, "%s", src ? src : "");
}

}  // namespace

IPlugBase::IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
                     const char* productName, const char* mfrName, int vendorVersion, int uniqueID,
                     int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
                     EAPI plugAPI, int plugScChans)
  : mParams(nParams > 0 ? static_cast<size_t>(nParams) : 0u),
    mPresets(nPresets > 0 ? static_cast<size_t>(nPresets) : 0u),
    mAPI(plugAPI),
    mLatency(latency),
    mDoesMIDI(plugDoesMidi),
    mDoesChunks(plugDoesChunks),
    mIsInst(plugIsInst),
    mScChans(plugScChans),
    mVersion(vendorVersion),
    mUniqueID(uniqueID),
    mMfrID(mfrID)
{
  CopyName(mEffectName, sizeof mEffectName, effectName);
  CopyName(mProductName, sizeof mProductName, productName);
  CopyName(mMfrName, sizeof mMfrName, mfrName);
  ParseChannelIO(channelIOStr);
}

IPlugBase::~IPlugBase()
{
  delete mGraphics;
}

// "1-1 2-2": space-separated pairs of input and output channel counts. The base provides as many
// channels as the largest counts, so the plug-in always sees that many of each.
void IPlugBase::ParseChannelIO(const char* channelIOStr)
{
  const char* p = channelIOStr ? channelIOStr : "";
  while (*p)
  {
    while (*p == ' ') ++p;
    if (!*p) break;
    char* end = nullptr;
    const long nIn = std::strtol(p, &end, 10);
    if (end != p && *end == '-')
    {
      const char* q = end + 1;
      const long nOut = std::strtol(q, &end, 10);
      if (end != q && (*end == ' ' || *end == '\0') && nIn >= 0 && nOut >= 0 && nIn <= 64 && nOut <= 64)
      {
        mChannelIO.emplace_back(static_cast<int>(nIn), static_cast<int>(nOut));
        if (nIn > mNInChannels) mNInChannels = static_cast<int>(nIn);
        if (nOut > mNOutChannels) mNOutChannels = static_cast<int>(nOut);
      }
    }
    // Skip the rest of a token, well-formed or not.
    while (*p && *p != ' ') ++p;
  }
}

bool IPlugBase::LegalIO(int nIn, int nOut) const
{
  for (const auto& io : mChannelIO)
    if ((nIn < 0 || io.first == nIn) && (nOut < 0 || io.second == nOut)) return true;
  return false;
}

// The base's own audio: a pass-through, for a plug-in that does not process.
void IPlugBase::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  if (!inputs || !outputs || nFrames <= 0) return;
  const int n = mNInChannels < mNOutChannels ? mNInChannels : mNOutChannels;
  for (int c = 0; c < n; ++c)
    if (inputs[c] && outputs[c] && inputs[c] != outputs[c])
      std::memmove(outputs[c], inputs[c], static_cast<size_t>(nFrames) * sizeof(double));
}

void IPlugBase::OnActivate(bool /*active*/)
{
  WDL_MutexLock lock(&mMutex);
}

bool IPlugBase::MidiNoteName(int /*noteNumber*/, char* noteName)
{
  if (noteName) *noteName = 0;
  return false;
}

bool IPlugBase::CompareState(const ByteChunk* incoming, int startPos)
{
  if (!incoming || startPos < 0) return false;
  ByteChunk current;
  if (!SerializeState(&current)) return false;
  const int n = current.Size();
  if (incoming->Size() - startPos < n) return false;
  return n == 0 || std::memcmp(incoming->GetBytes() + startPos, current.GetBytes(), static_cast<size_t>(n)) == 0;
}

void IPlugBase::AttachGraphics(IGraphics* graphics)
{
  WDL_MutexLock lock(&mMutex);
  if (graphics)
  {
    for (int i = 0; i < NParams(); ++i) graphics->SetParameterFromPlug(i, mParams[i].GetNormalized(), true);
    graphics->PrepDraw();
  }
  if (mGraphics != graphics) delete mGraphics;
  mGraphics = graphics;
}

// The host hears of the edit only after the lock is released: process waits for that lock, and
// a host's performEdit may take long or take a lock its own audio thread holds around process.
void IPlugBase::SetParameterFromGUI(int idx, double normalizedValue)
{
  {
    WDL_MutexLock lock(&mMutex);
    IParam* param = GetParam(idx);
    if (!param) return;
    param->SetNormalized(normalizedValue);
    OnParamChange(idx);
  }
  InformHostOfParamChange(idx, normalizedValue);
}

void IPlugBase::RedrawParamControls()
{
  if (!mGraphics) return;
  for (int i = 0; i < NParams(); ++i) mGraphics->SetParameterFromPlug(i, mParams[i].Value(), false);
}

bool IPlugBase::MakeDefaultPreset(const char* name, int nPresets)
{
  WDL_MutexLock lock(&mMutex);
  bool made = false;
  // Fills the next nPresets empty slots with the current values.
  for (auto& preset : mPresets)
  {
    if (nPresets <= 0) break;
    if (preset.mInitialized) continue;
    ByteChunk chunk;
    if (!SerializeState(&chunk)) break;
    preset.mChunk = std::move(chunk);
    CopyName(preset.mName, sizeof preset.mName, name);
    preset.mInitialized = true;
    made = true;
    --nPresets;
  }
  return made;
}

bool IPlugBase::RestorePreset(int idx)
{
  if (idx < 0 || idx >= NPresets()) return false;
  IPreset& preset = mPresets[idx];
  if (!preset.mInitialized) return false;
  if (UnserializeState(&preset.mChunk, 0) < 0) return false;
  mCurrentPresetIdx = idx;
  PresetsChangedByHost();
  RedrawParamControls();
  return true;
}

const char* IPlugBase::GetPresetName(int idx) const
{
  if (idx < 0 || idx >= NPresets()) return "";
  return mPresets[idx].mName;
}

bool IPlugBase::SerializeParams(ByteChunk* chunk)
{
  if (!chunk) return false;
  WDL_MutexLock lock(&mMutex);
  for (const auto& param : mParams)
  {
    const double v = param.Value();
    if (chunk->Put(&v) <= 0) return false;
  }
  return true;
}

// Reads every value before any hook runs, so the plug-in never sees half a block. A value out of
// range is bounded to it; NaN is neither below nor above and passes. A block that ends early
// leaves the remaining parameters as they are and answers -1.
int IPlugBase::UnserializeParams(ByteChunk* chunk, int startPos)
{
  if (!chunk) return -1;
  WDL_MutexLock lock(&mMutex);
  int pos = startPos;
  for (auto& param : mParams)
  {
    double v = 0.0;
    pos = chunk->Get(&v, pos);
    if (pos < 0) break;
    if (v < param.GetMin())
      v = param.GetMin();
    else if (v > param.GetMax())
      v = param.GetMax();
    param.Set(v);
  }
  for (int i = 0; i < NParams(); ++i) OnParamChange(i);
  return pos;
}
