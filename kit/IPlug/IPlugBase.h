#pragma once
// The kit's plug-in base: parameters, presets, the parameter block of the saved state, the
// channel configuration and the plug-in's one lock. Free of any host API: a wrapper (IPlugVST3)
// derives from it and fills in the inform-host calls.
#include "kit/IPlug/ByteChunk.h"
#include "kit/IPlug/IMidiMsg.h"
#include "kit/IPlug/IParam.h"
#include "kit/IPlug/WDLMutex.h"

#include <atomic>
#include <utility>
#include <vector>

class IGraphics;

struct IPlugInstanceInfo
{
};  // no fields on this platform

enum EAPI
{
  kAPIVST2 = 0,
  kAPIVST3 = 1,
  kAPIAU = 2,
  kAPIAAX = 3,
  kAPISA = 4
};

struct IPreset
{
  static constexpr int kMaxNameLen = 256;
  bool mInitialized = false;
  char mName[kMaxNameLen] = {};
  ByteChunk mChunk;
};

class IPlugBase
{
public:
  IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
            const char* productName, const char* mfrName, int vendorVersion, int uniqueID, int mfrID,
            int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, EAPI plugAPI,
            int plugScChans = 0);
  // Deletes the attached editor.
  virtual ~IPlugBase();
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // The plug-in's hooks.
  virtual void Reset() {}
  virtual void OnParamChange(int /*paramIdx*/) {}
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);

  // Nothing in this build calls the idle, MIDI, resize or about-box hooks (the plug-in takes no
  // MIDI and its window has one size); their defaults do nothing.
  virtual void OnGUIOpen() {}
  virtual void OnGUIClose() {}
  virtual void OnIdle() {}
  virtual void OnActivate(bool active);  // takes and releases the lock
  virtual void ProcessMidiMsg(IMidiMsg* /*msg*/) {}
  virtual void ProcessSysEx(ISysEx* /*msg*/) {}
  // Writes the name of a MIDI note into noteName and answers true, or answers false: no names.
  virtual bool MidiNoteName(int noteNumber, char* noteName);
  virtual bool SerializeState(ByteChunk* chunk) { return SerializeParams(chunk); }
  virtual int UnserializeState(ByteChunk* chunk, int startPos) { return UnserializeParams(chunk, startPos); }
  // Whether the bytes from startPos on begin with the state SerializeState would write now.
  virtual bool CompareState(const ByteChunk* incoming, int startPos);
  virtual void OnWindowResize() {}
  // True if the plug-in showed an about box of its own.
  virtual bool HostRequestingAboutBox() { return false; }
  virtual void OnHostIdentified() {}

  // Host communication: the wrapper turns these into the host API's edit calls.
  virtual void BeginInformHostOfParamChange(int /*idx*/) {}
  virtual void InformHostOfParamChange(int /*idx*/, double /*normalizedValue*/) {}
  virtual void EndInformHostOfParamChange(int /*idx*/) {}
  virtual void PresetsChangedByHost() {}
  virtual void PopupHostContextMenuForParam(int /*idx*/, int /*x*/, int /*y*/) {}

  // The editor's entry points. The base owns an attached editor.
  virtual void AttachGraphics(IGraphics* graphics);
  void SetParameterFromGUI(int idx, double normalizedValue);
  void RedrawParamControls();
  IGraphics* GetGUI() { return mGraphics; }

  IParam* GetParam(int idx) { return idx >= 0 && idx < NParams() ? &mParams[idx] : nullptr; }
  const IParam* GetParam(int idx) const { return idx >= 0 && idx < NParams() ? &mParams[idx] : nullptr; }
  int NParams() const { return static_cast<int>(mParams.size()); }

  // Presets.
  bool MakeDefaultPreset(const char* name, int nPresets);
  bool RestorePreset(int idx);
  const char* GetPresetName(int idx) const;
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }

  // The parameter block: each parameter's real value as 8 raw bytes, in index order.
  bool SerializeParams(ByteChunk* chunk);
  int UnserializeParams(ByteChunk* chunk, int startPos);

  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }

  // The configuration the plug-in handed over at construction.
  EAPI GetAPI() const { return mAPI; }
  int GetLatency() const { return mLatency; }
  int NInChannels() const { return mNInChannels; }
  int NOutChannels() const { return mNOutChannels; }
  bool LegalIO(int nIn, int nOut) const;
  const std::vector<std::pair<int, int>>& GetChannelIOPairs() const { return mChannelIO; }
  bool IsInst() const { return mIsInst; }
  bool DoesMIDI() const { return mDoesMIDI; }
  bool DoesStateChunks() const { return mDoesChunks; }
  int GetSideChainChannels() const { return mScChans; }
  const char* GetEffectName() const { return mEffectName; }
  const char* GetProductName() const { return mProductName; }
  const char* GetMfrName() const { return mMfrName; }
  int GetEffectVersion() const { return mVersion; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }

protected:
  // Set up by the wrapper while the host prepares processing.
  void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }
  void SetBlockSize(int blockSize) { mBlockSize.store(blockSize, std::memory_order_relaxed); }

  WDL_Mutex mMutex;  // the plug-in's one recursive lock

private:
  static constexpr int kMaxNameLen = 128;

  void ParseChannelIO(const char* channelIOStr);

  std::vector<IParam> mParams;
  std::vector<IPreset> mPresets;
  int mCurrentPresetIdx = 0;
  std::vector<std::pair<int, int>> mChannelIO;  // the legal (inputs, outputs) pairs
  int mNInChannels = 0, mNOutChannels = 0;
  // Written on the main thread while the host sets up processing, read by the audio thread.
  std::atomic<double> mSampleRate{44100.0};
  std::atomic<int> mBlockSize{0};
  IGraphics* mGraphics = nullptr;

  EAPI mAPI;
  int mLatency;
  bool mDoesMIDI, mDoesChunks, mIsInst;
  int mScChans;
  int mVersion, mUniqueID, mMfrID;
  char mEffectName[kMaxNameLen], mProductName[kMaxNameLen], mMfrName[kMaxNameLen];
};
