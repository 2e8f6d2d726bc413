/*
 * Connects the host's calls to the plug-in base: initialize builds the busses and parameters,
 * setupProcessing fixes sample size and scratch buffers, and process then applies parameter
 * changes before it renders the block. Audio reaches ProcessDoubleReplacing as doubles, straight
 * from the host's buffers where possible and through per-channel scratch otherwise. The audio
 * path, bus changes and saved state share mMutex, so whatever process reads there should change
 * only under that lock. Edits made in the editor travel the other way, through the three
 * InformHost methods.
 */
#pragma once
// The kit's VST3 face: the plug-in base joined with the SDK's single-component effect, so one
// object is component, audio processor and edit controller for the host.
#include "kit/vst3/SingleComponentEffect.h"  // first: renames the controller's state calls

#include "kit/IPlug/IPlugBase.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <atomic>
#include <vector>

class IPlugVST3View;

// A four-character code as a 32-bit number, first character in the most significant byte.
constexpr Steinberg::uint32 IPlugFourCC(const char (&c)[5])
{
  // Going through unsigned char stops a negative char from sign-extending into the higher bytes.
  // "bpas" becomes 0x62706173. The array length of 5 admits only literals of four characters plus
  // the zero.
  return static_cast<Steinberg::uint32>(static_cast<unsigned char>(c[0])) << 24 |
         static_cast<Steinberg::uint32>(static_cast<unsigned char>(c[1])) << 16 |
         static_cast<Steinberg::uint32>(static_cast<unsigned char>(c[2])) << 8 |
         static_cast<Steinberg::uint32>(static_cast<unsigned char>(c[3]));
}

class IPlugVST3 : public IPlugBase, public Steinberg::Vst::SingleComponentEffect
{
public:
  // Sizes the channel and pointer arrays from the base's channel counts, so process has no need to
  // grow them.
  IPlugVST3(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
            const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
            int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks,
            bool plugIsInst, int plugScChans);
  ~IPlugVST3() override;

  // Host parameters beside the plug-in's own, with the four-character ids hosts store.
  static constexpr Steinberg::Vst::ParamID kPresetParam = IPlugFourCC("prst");
  // The plug-in's own parameters use their index as id, so both reserved ids must stay above
  // NParams().
  static constexpr Steinberg::Vst::ParamID kBypassParam = IPlugFourCC("bpas");

  // IPluginBase
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
  // Clears mInitialized, which lets a later initialize build busses and parameters again.
  Steinberg::tresult PLUGIN_API terminate() SMTG_OVERRIDE;

  // IComponent
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) SMTG_OVERRIDE;

  // IAudioProcessor
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) SMTG_OVERRIDE;
  // Both sample sizes are accepted; 32-bit audio is converted to double in scratch and back.
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;
  // Scratch is reallocated only when the maximum block size changes. Reset runs between two locked
  // sections, not under the lock held here.
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) SMTG_OVERRIDE;
  // Holds mMutex for the whole block, so anything else that takes the lock can delay audio.
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;

  // IEditController
  Steinberg::tresult PLUGIN_API getEditorState(Steinberg::IBStream* state) SMTG_OVERRIDE;
  // The bypass flag follows the parameter block in the stream. If it cannot be read, the
  // parameters are still applied, bypass stays as it was and the call returns kResultFalse.
  Steinberg::tresult PLUGIN_API setEditorState(Steinberg::IBStream* state) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) SMTG_OVERRIDE;
  // Bypass is answered from mHostBypass and the plug-in's parameters from their live values, not
  // from the SDK's parameter objects; other tags give 0.
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID tag) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                   Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID tag,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) SMTG_OVERRIDE;
  // For the plug-in's own parameters the leading number counts and what follows is ignored: " +2.5
  // dB" is read as 2.5 and then normalized.
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID tag, Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) SMTG_OVERRIDE;
  // A bypass value outside 0 to 1 is clamped first, and NaN becomes 0.
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID tag,
                                                               Steinberg::Vst::ParamValue valueNormalized) SMTG_OVERRIDE;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID tag,
                                                               Steinberg::Vst::ParamValue plainValue) SMTG_OVERRIDE;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) SMTG_OVERRIDE;  // IPlugVST3View.cpp

  // IUnitInfo
  Steinberg::int32 PLUGIN_API getUnitCount() SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) SMTG_OVERRIDE;
  Steinberg::int32 PLUGIN_API getProgramListCount() SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                   Steinberg::Vst::ProgramListInfo& info) SMTG_OVERRIDE;
  // The list id is the preset parameter's id; a preset without a name yields an empty string.
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::CString attributeId,
                                               Steinberg::Vst::String128 attributeValue) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                     Steinberg::int32 programIndex) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                    Steinberg::int16 midiPitch,
                                                    Steinberg::Vst::String128 name) SMTG_OVERRIDE;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 busIndex, Steinberg::int32 channel,
                                             Steinberg::Vst::UnitID& unitId) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                                   Steinberg::IBStream* data) SMTG_OVERRIDE;

  // IPlugBase: edits of the editor go to the host as edits of the parameter with the same id.
  void BeginInformHostOfParamChange(int idx) override;
  // Belongs between the Begin and End calls for the same idx, which mark one gesture for the host.
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  void EndInformHostOfParamChange(int idx) override;
  void PopupHostContextMenuForParam(int idx, int x, int y) override;  // IPlugVST3View.cpp

  bool GetHostBypass() const { return mHostBypass.load(); }
  const char* GetHostName() const { return mHostName; }

private:
  friend class IPlugVST3View;

  // Call with mMutex held. mMaxBlock is set last, so it is nonzero only when every channel got its
  // buffer; a failed allocation frees them all.
  void SizeScratchBuffers(int maxBlock);
  // Preset values scale by NPresets() and truncate: with 10 presets, 0.35 gives 3.5 and restores
  // preset 3.
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  // Needs mMutex held. With a maximum of 512, a 32-bit block of 1000 frames runs as 512 and then
  // 488; a 64-bit block with every channel connected runs whole. Bypass copies inputs to the
  // outputs of the same index and silences the remaining outputs.
  void ProcessAudio(Steinberg::Vst::ProcessData& data);

  // Both host pointers are cleared at the start of a block and at most one is then set. With
  // neither set the channel is unconnected and the plug-in works on scratch instead.
  struct Channel
  {
    std::vector<double> scratch;  // the channel's own buffer, sized to the maximum block
    double* host64 = nullptr;     // host buffer of a connected channel in 64-bit processing
    float* host32 = nullptr;      // host buffer of a connected channel in 32-bit processing
  };

  bool mInitialized = false;
  // Read by the controller on the main thread while process may change it.
  std::atomic<bool> mHostBypass{false};
  // Zero until a set-up succeeds; blocks that need scratch are then skipped.
  int mMaxBlock = 0;
  // Copied from the host's block; a block without a context leaves the previous one in place.
  Steinberg::Vst::ProcessContext mProcessContext{};
  // UTF-8, cut to 127 bytes plus the zero, and empty if the host gives no name.
  char mHostName[128] = {};
  std::vector<Channel> mInChannels, mOutChannels;
  // Same lengths as the channel vectors; the entries are rewritten for each piece of a block,
  // since they advance with it.
  std::vector<double*> mInPtrs, mOutPtrs;  // the arrays handed to ProcessDoubleReplacing
  std::vector<IPlugVST3View*> mViews;
};
