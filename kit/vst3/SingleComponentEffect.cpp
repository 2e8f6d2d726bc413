/*
 * Implements bus bookkeeping, reference counting and default answers for an effect whose processor
 * and controller are one object. Busses sit in four lists, which the host's count, info,
 * activation and arrangement calls look up through getBusList; terminate empties them. Controller
 * work goes to EditControllerEx1, whose source is compiled in here. Component state and processing
 * return kNotImplemented, so a derived class has to override them to support them.
 */
#include "kit/vst3/SingleComponentEffect.h"

// The SDK's edit controller is compiled here, under the same renaming as in the header, so
// that its getState/setState become the controller's getEditorState/setEditorState.
#define getState getEditorState
#define setState setEditorState
#include "public.sdk/source/vst/vsteditcontroller.cpp"
#undef getState
#undef setState

namespace Steinberg {
namespace Vst {

// Each list is fixed to one media type and direction. The setup values stand until setupProcessing
// replaces them; the block size of 0 means that no buffer can be sized from them before that.
SingleComponentEffect::SingleComponentEffect()
: audioInputs(kAudio, kInput), audioOutputs(kAudio, kOutput), eventInputs(kEvent, kInput),
  eventOutputs(kEvent, kOutput)
{
  processSetup.processMode = kRealtime;
  processSetup.symbolicSampleSize = kSample32;
  processSetup.maxSamplesPerBlock = 0;
  processSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect() {}

uint32 PLUGIN_API SingleComponentEffect::addRef()
{
  return static_cast<uint32>(__atomic_add_fetch(&refCount, 1, __ATOMIC_SEQ_CST));
}

uint32 PLUGIN_API SingleComponentEffect::release()
{
  int32 count = __atomic_sub_fetch(&refCount, 1, __ATOMIC_SEQ_CST);
  if (count == 0)
  {
    delete this;
    return 0;
  }
  return static_cast<uint32>(count);
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  // Has to come before the base class is asked, which would otherwise answer for IConnectionPoint.
  if (FUnknownPrivate::iidEqual(iid, IConnectionPoint::iid))
  {
    *obj = nullptr;
    return kNoInterface;
  }
  // EditControllerEx1 does not know these two interfaces, so they are answered here. A request for
  // FUnknown falls through to it, which keeps one identity pointer for the whole object.
  QUERY_INTERFACE(iid, obj, IComponent::iid, IComponent)
  QUERY_INTERFACE(iid, obj, IAudioProcessor::iid, IAudioProcessor)
  return EditControllerEx1::queryInterface(iid, obj);
}

AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arr,
                                               BusType busType, int32 flags)
{
  auto* bus = new AudioBus(name, busType, flags, arr);
  // Passing false makes the list's smart pointer take over the reference from new instead of
  // adding one. The list owns the bus, so the returned pointer is borrowed and ends with the bus's
  // removal.
  audioInputs.emplace_back(bus, false);
  return bus;
}

AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arr,
                                                BusType busType, int32 flags)
{
  auto* bus = new AudioBus(name, busType, flags, arr);
  audioOutputs.emplace_back(bus, false);
  return bus;
}

// A type or direction outside the four lists gives nullptr, which callers must check.
BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir)
{
  if (type == kAudio)
    return dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs : nullptr;
  if (type == kEvent)
    return dir == kInput ? &eventInputs : dir == kOutput ? &eventOutputs : nullptr;
  return nullptr;
}

void SingleComponentEffect::removeAudioBusses()
{
  audioInputs.clear();
  audioOutputs.clear();
}

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  return EditControllerEx1::initialize(context);
}

void SingleComponentEffect::removeAllBusses()
{
  removeAudioBusses();
  eventInputs.clear();
  eventOutputs.clear();
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  // With busses and parameters emptied, a later initialize that adds its own does not pile them
  // onto the old ones.
  removeAllBusses();
  parameters.removeAll();
  return EditControllerEx1::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID) { return kNotImplemented; }
tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode) { return kNotImplemented; }
tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
  return kNotImplemented;
}
tresult PLUGIN_API SingleComponentEffect::setActive(TBool) { return kResultOk; }
tresult PLUGIN_API SingleComponentEffect::setState(IBStream*) { return kNotImplemented; }
tresult PLUGIN_API SingleComponentEffect::getState(IBStream*) { return kNotImplemented; }

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
  BusList* list = getBusList(type, dir);
  return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                                     BusInfo& info)
{
  BusList* list = getBusList(type, dir);
  // Valid indices run from 0 to size - 1: with two busses, index 2 is refused.
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  // The chosen list determines these two fields; the bus fills in its own details below.
  info.mediaType = type;
  info.direction = dir;
  return (*list)[index]->getInfo(info) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index,
                                                      TBool state)
{
  BusList* list = getBusList(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  (*list)[index]->setActive(state);
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement*, int32,
                                                             SpeakerArrangement*, int32)
{
  // Any proposal is refused, so the arrangements given when the busses were added stay in force;
  // the host can read them with getBusArrangement.
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index,
                                                            SpeakerArrangement& arr)
{
  BusList* list = getBusList(kAudio, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  // The list holds its entries as the general bus type; FCast gives null for one that is not an
  // AudioBus.
  auto* bus = FCast<AudioBus>((*list)[index].get());
  if (!bus)
    return kResultFalse;
  arr = bus->getArrangement();
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
  // Only copies the setup; a derived class that depends on sample rate or block size has to
  // override this to react.
  processSetup = setup;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool) { return kNotImplemented; }
tresult PLUGIN_API SingleComponentEffect::process(ProcessData&) { return kNotImplemented; }

}  // namespace Vst
}  // namespace Steinberg
