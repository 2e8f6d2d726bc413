/*
 * Acts as the host's side of a VST3 session. A Session loads the module and holds its factory, and
 * each Plugin made from that factory owns one instance's interfaces plus the context and handler
 * the instance talks to. Audio goes through ProcessBlock, which wraps channel vectors and
 * parameter queues in a ProcessData; state goes through memory streams to the controller. The
 * streams, queues and handlers record calls or fail on request, so tests can inspect them
 * afterwards. Plugins must be destroyed before their Session, because the code they run in is
 * unloaded with it.
 */
#include "tests/host/TestHost.h"

#include "base/source/fstring.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace testhost {

// An empty WEXAN_BUNDLE counts as unset. Without a compiled-in path the answer is relative to the
// working directory.
std::string DefaultBundlePath()
{
  if (const char* env = std::getenv("WEXAN_BUNDLE"))
    if (*env)
      return env;
#ifdef WEXAN_BUNDLE_PATH
  return WEXAN_BUNDLE_PATH;
#else
  return "Wexan.vst3";
#endif
}

std::string ModulePath(const std::string& path)
{
  std::string p = path;
  // Trailing slashes would hide the extension and leave an empty name after the last slash. With
  // them gone, "/a/Wexan.vst3/" gives "/a/Wexan.vst3/Contents/x86_64-linux/Wexan.so". A lone "/"
  // is kept.
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  struct stat st = {};
  const std::string ext = ".vst3";
  // The path must be a directory as well as carry the extension, so a plain file named X.vst3 is
  // loaded directly.
  if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && p.size() > ext.size() &&
      p.compare(p.size() - ext.size(), ext.size(), ext) == 0)
  {
    size_t slash = p.find_last_of('/');
    std::string name = p.substr(slash == std::string::npos ? 0 : slash + 1);
    name.resize(name.size() - ext.size());
    return p + "/Contents/x86_64-linux/" + name + ".so";
  }
  return p;
}

std::string ToUtf8(const TChar* text)
{
  // A null text gives an empty string, as does a conversion that yields no text.
  if (!text)
    return {};
  String s(text);
  s.toMultiByte(kCP_Utf8);
  return s.text8() ? s.text8() : "";
}

std::u16string ToUtf16(const std::string& text)
{
  String s(text.c_str(), kCP_Utf8);
  s.toWideString(kCP_Utf8);
  const char16* w = s.text16();
  return w ? std::u16string(reinterpret_cast<const char16_t*>(w)) : std::u16string();
}

// ---- Module ------------------------------------------------------------------------------

std::unique_ptr<Module> Module::Load(const std::string& bundleOrModule, std::string* error)
{
  std::unique_ptr<Module> m(new Module());
  m->mPath = ModulePath(bundleOrModule);
  // RTLD_LOCAL: the module's symbols stay its own, as in a DAW.
  m->mHandle = dlopen(m->mPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m->mHandle)
  {
    if (error)
      *error = std::string("cannot load ") + m->mPath + ": " + dlerror();
    return nullptr;
  }
  using EntryProc = bool (*)(void*);
  auto entry = reinterpret_cast<EntryProc>(m->Symbol("ModuleEntry"));
  // The handle is closed and cleared here so that the destructor does not call ModuleExit for a
  // module whose entry did not succeed.
  if (!entry || !entry(m->mHandle))
  {
    if (error)
      *error = m->mPath + ": no ModuleEntry, or it failed";
    dlclose(m->mHandle);
    m->mHandle = nullptr;
    return nullptr;
  }
  return m;
}

// ModuleExit has to run while the module is still mapped. Every object obtained from the module
// must be released before this, since its code goes away with dlclose.
Module::~Module()
{
  if (!mHandle)
    return;
  using ExitProc = bool (*)();
  if (auto exitProc = reinterpret_cast<ExitProc>(Symbol("ModuleExit")))
    exitProc();
  dlclose(mHandle);
}

void* Module::Symbol(const char* name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }

IPluginFactory* Module::GetFactory() const
{
  auto proc = reinterpret_cast<GetFactoryProc>(Symbol("GetPluginFactory"));
  return proc ? proc() : nullptr;
}

// ---- parameter changes -------------------------------------------------------------------

template <class I>
static tresult AnswerQuery(I* self, const TUID iid, void** obj)
{
  if (FUnknownPrivate::iidEqual(iid, I::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
  {
    self->addRef();
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API ParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  // A refused read leaves sampleOffset and value as the caller had them.
  if (mFailReads || index < 0 || index >= static_cast<int32>(mPoints.size()))
    return kResultFalse;
  sampleOffset = mPoints[static_cast<size_t>(index)].first;
  value = mPoints[static_cast<size_t>(index)].second;
  return kResultOk;
}

// Points are appended as given: they are not sorted by offset, and a second point at the same
// offset does not replace the first.
tresult PLUGIN_API ParamQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  index = static_cast<int32>(mPoints.size());
  mPoints.emplace_back(sampleOffset, value);
  return kResultOk;
}

tresult PLUGIN_API ParamQueue::queryInterface(const TUID iid, void** obj)
{
  return AnswerQuery<IParamValueQueue>(this, iid, obj);
}

// Makes a new queue even if one for this id exists, unlike addParameterData. The values {0.2, 0.5}
// become the points (0, 0.2) and (1, 0.5). The returned reference stays valid as more queues are
// added, because each queue is allocated on its own, but not after Clear.
ParamQueue& ParamChanges::Add(ParamID id, std::initializer_list<ParamValue> values)
{
  mQueues.emplace_back(new ParamQueue(id));
  int32 offset = 0, index = 0;
  for (ParamValue v : values)
    mQueues.back()->addPoint(offset++, v, index);
  return *mQueues.back();
}

void ParamChanges::AddMissing() { mQueues.emplace_back(nullptr); }

IParamValueQueue* PLUGIN_API ParamChanges::getParameterData(int32 index)
{
  if (index < 0 || index >= static_cast<int32>(mQueues.size()))
    return nullptr;
  return mQueues[static_cast<size_t>(index)].get();
}

IParamValueQueue* PLUGIN_API ParamChanges::addParameterData(const ParamID& id, int32& index)
{
  // An existing queue for the id is reused, and the empty slots left by AddMissing are skipped.
  // Otherwise a new queue goes at the end.
  for (size_t i = 0; i < mQueues.size(); ++i)
    if (mQueues[i] && mQueues[i]->getParameterId() == id)
    {
      index = static_cast<int32>(i);
      return mQueues[i].get();
    }
  index = static_cast<int32>(mQueues.size());
  mQueues.emplace_back(new ParamQueue(id));
  return mQueues.back().get();
}

tresult PLUGIN_API ParamChanges::queryInterface(const TUID iid, void** obj)
{
  return AnswerQuery<IParameterChanges>(this, iid, obj);
}

// ---- stream ------------------------------------------------------------------------------

tresult PLUGIN_API TestStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  // The call is counted before anything can fail, so mReadCalls includes refused reads and
  // mFailReadCall refers to the same numbering.
  int call = mReadCalls++;
  if (numBytesRead)
    *numBytesRead = 0;
  // A refused read reports 0 bytes and moves neither the position nor the delivery limit, so the
  // next read starts at the same place.
  if (call == mFailReadCall || numBytes < 0 || (!buffer && numBytes > 0))
    return kResultFalse;
  size_t available = mPos < mData.size() ? mData.size() - mPos : 0;
  size_t n = std::min({static_cast<size_t>(numBytes), available, mDeliverLimit});
  if (n > 0)
    std::memcpy(buffer, mData.data() + mPos, n);
  mPos += n;
  // The limit is a budget shared by all reads. With 44 bytes and a limit of 20, a read of 40
  // delivers 20 and a following read of 4 delivers 0, both with kResultOk.
  mDeliverLimit -= n;
  if (numBytesRead)
    *numBytesRead = static_cast<int32>(n);
  return kResultOk;
}

tresult PLUGIN_API TestStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  ++mWriteCalls;
  if (numBytesWritten)
    *numBytesWritten = 0;
  if (mFailWrites || numBytes < 0 || (!buffer && numBytes > 0))
    return kResultFalse;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // Writing overwrites from the current position and grows the data only as far as needed. After a
  // seek beyond the end, the gap is filled with zeros.
  if (mData.size() < mPos + static_cast<size_t>(numBytes))
    mData.resize(mPos + static_cast<size_t>(numBytes));
  if (numBytes > 0)
    std::memcpy(mData.data() + mPos, bytes, static_cast<size_t>(numBytes));
  mPos += static_cast<size_t>(numBytes);
  if (numBytesWritten)
    *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API TestStream::seek(int64 pos, int32 mode, int64* result)
{
  // Any mode other than set or current counts from the end.
  int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64>(mPos) : static_cast<int64>(mData.size());
  // Only a position before the start is refused. One beyond the end is accepted, and reads from
  // there deliver 0 bytes.
  if (base + pos < 0)
    return kResultFalse;
  mPos = static_cast<size_t>(base + pos);
  if (result)
    *result = static_cast<int64>(mPos);
  return kResultOk;
}

tresult PLUGIN_API TestStream::tell(int64* pos)
{
  if (!pos)
    return kInvalidArgument;
  *pos = static_cast<int64>(mPos);
  return kResultOk;
}

tresult PLUGIN_API TestStream::queryInterface(const TUID iid, void** obj)
{
  return AnswerQuery<IBStream>(this, iid, obj);
}

// ---- handler -----------------------------------------------------------------------------

tresult PLUGIN_API RecordingContextMenu::getItem(int32 index, Item& item, IContextMenuTarget** target)
{
  if (index < 0 || index >= static_cast<int32>(mItems.size()))
    return kResultFalse;
  item = mItems[static_cast<size_t>(index)];
  // Targets are not kept by addItem, so there is never one to hand back.
  if (target)
    *target = nullptr;
  return kResultOk;
}

tresult PLUGIN_API RecordingContextMenu::addItem(const Item& item, IContextMenuTarget*)
{
  mItems.push_back(item);
  return kResultOk;
}

tresult PLUGIN_API RecordingContextMenu::removeItem(const Item&, IContextMenuTarget*) { return kResultFalse; }

tresult PLUGIN_API RecordingContextMenu::popup(UCoord x, UCoord y)
{
  // Only the position is recorded. Nothing is shown and no item is chosen, so popup returns at
  // once.
  mPopups.emplace_back(x, y);
  return kResultOk;
}

tresult PLUGIN_API RecordingContextMenu::queryInterface(const TUID iid, void** obj)
{
  return AnswerQuery<IContextMenu>(this, iid, obj);
}

tresult PLUGIN_API RecordingHandler::beginEdit(ParamID id)
{
  mEdits.push_back({Edit::kBegin, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API RecordingHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
  mEdits.push_back({Edit::kPerform, id, valueNormalized});
  return kResultOk;
}

tresult PLUGIN_API RecordingHandler::endEdit(ParamID id)
{
  mEdits.push_back({Edit::kEnd, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API RecordingHandler::restartComponent(int32 flags)
{
  mRestarts.push_back(flags);
  return kResultOk;
}

IContextMenu* PLUGIN_API RecordingHandler::createContextMenu(IPlugView* plugView, const ParamID* paramID)
{
  // The request is recorded before the offer is decided, so a declined one can be seen too.
  // hasParam tells a missing parameter from parameter 0, as both store 0.
  mMenuRequests.push_back({plugView, paramID != nullptr, paramID ? *paramID : 0});
  if (!mOfferContextMenu)
    return nullptr;
  mMenu.addRef();  // the caller releases the menu it was given
  return &mMenu;
}

tresult PLUGIN_API RecordingHandler::queryInterface(const TUID iid, void** obj)
{
  // Both bases bring their own FUnknown, so the cast picks the one whose vtable fits the requested
  // interface. FUnknown is answered through IComponentHandler each time, which keeps the object's
  // identity pointer the same.
  if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
  {
    addRef();
    *obj = static_cast<IComponentHandler*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, IComponentHandler3::iid))
  {
    addRef();
    *obj = static_cast<IComponentHandler3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// ---- host context ------------------------------------------------------------------------

tresult PLUGIN_API NamedHostApplication::getName(String128 name)
{
  // Longer names are cut to 128 units. The terminator is written only if there is room: a name of
  // 127 units gets it in the last place.
  const size_t n = std::min<size_t>(mName.size(), 128);
  std::copy(mName.begin(), mName.begin() + long(n), name);
  if (n < 128)
    name[n] = 0;
  return kResultOk;
}

tresult PLUGIN_API NamedHostApplication::createInstance(TUID, TUID, void** obj)
{
  *obj = nullptr;
  return kNotImplemented;
}

tresult PLUGIN_API NamedHostApplication::queryInterface(const TUID iid, void** obj)
{
  return AnswerQuery<IHostApplication>(this, iid, obj);
}

// ---- Plugin ------------------------------------------------------------------------------

std::unique_ptr<Plugin> Plugin::Create(IPluginFactory* factory, std::string* error)
{
  PClassInfo info;
  if (!factory || factory->countClasses() < 1 || factory->getClassInfo(0, &info) != kResultOk)
  {
    if (error)
      *error = "no factory or no class";
    return nullptr;
  }
  // From here on an early return lets the destructor release whatever interfaces were obtained. It
  // does not call terminate, as the instance was not initialized.
  std::unique_ptr<Plugin> p(new Plugin());
  void* obj = nullptr;
  if (factory->createInstance(info.cid, IComponent::iid, &obj) != kResultOk || !obj)
  {
    if (error)
      *error = "createInstance failed";
    return nullptr;
  }
  p->component = static_cast<IComponent*>(obj);
  // Only the processor and the controller are required below; the results of the other queries are
  // not checked, so tests that use those pointers must expect null.
  p->component->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&p->unknown));
  p->component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&p->processor));
  p->component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&p->controller));
  p->component->queryInterface(IEditController2::iid, reinterpret_cast<void**>(&p->controller2));
  p->component->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&p->unitInfo));
  if (!p->processor || !p->controller)
  {
    if (error)
      *error = "instance lacks IAudioProcessor or IEditController";
    return nullptr;
  }
  p->hostContext = new HostApplication();
  return p;
}

// Terminate comes first, while the interfaces are still held. The component's own reference is
// released last, and the host context goes only after that, since the component was initialized
// with it.
Plugin::~Plugin()
{
  if (mInitialized)
    Terminate();
  for (FUnknown* i : {static_cast<FUnknown*>(unitInfo), static_cast<FUnknown*>(controller2),
                      static_cast<FUnknown*>(controller), static_cast<FUnknown*>(processor),
                      unknown, static_cast<FUnknown*>(component)})
    if (i)
      i->release();
  delete hostContext;  // the SDK's HostApplication does not count references
}

FUnknown* Plugin::HostContext() const { return hostContext; }

tresult Plugin::Initialize()
{
  tresult r = component->initialize(hostContext);
  // Set whatever initialize answered, so the destructor calls terminate after a failed initialize
  // as well.
  mInitialized = true;
  controller->setComponentHandler(&handler);
  return r;
}

tresult Plugin::Terminate()
{
  // Cleared first, so an explicit Terminate is not repeated by the destructor.
  mInitialized = false;
  return component->terminate();
}

tresult Plugin::Setup(double sampleRate, int32 maxBlock, int32 sampleSize)
{
  ProcessSetup setup = {};
  setup.processMode = kRealtime;
  setup.symbolicSampleSize = sampleSize;
  setup.maxSamplesPerBlock = maxBlock;
  setup.sampleRate = sampleRate;
  return processor->setupProcessing(setup);
}

tresult Plugin::ActivateMainBusses(bool state)
{
  // Both busses are attempted even if the input fails; the input's failure is the one returned
  // when both fail.
  tresult a = component->activateBus(kAudio, kInput, 0, state);
  tresult b = component->activateBus(kAudio, kOutput, 0, state);
  return a != kResultOk ? a : b;
}

tresult Plugin::SetActive(bool state) { return component->setActive(state); }

tresult Plugin::Start(double sampleRate, int32 maxBlock, int32 sampleSize)
{
  // The arrangement, the busses and the setup must be in place before the component is made
  // active. The first failure ends the sequence and is returned, leaving the earlier steps done;
  // the destructor still terminates the instance.
  tresult r = Initialize();
  if (r != kResultOk)
    return r;
  SpeakerArrangement stereo = SpeakerArr::kStereo;
  if ((r = processor->setBusArrangements(&stereo, 1, &stereo, 1)) != kResultOk)
    return r;
  if ((r = ActivateMainBusses(true)) != kResultOk)
    return r;
  if ((r = Setup(sampleRate, maxBlock, sampleSize)) != kResultOk)
    return r;
  return SetActive(true);
}

// Shared by the 32-bit and 64-bit calls. sampleSize must match Sample, because the plug-in picks
// the buffer pointer by it. The channel counts come from the vectors, and n is not checked against
// their lengths.
template <class Sample>
static tresult ProcessBlock(Plugin& p, std::vector<std::vector<Sample>>& in, std::vector<std::vector<Sample>>& out,
                            int32 n, IParameterChanges* changes, int32 sampleSize, int32& outChanges)
{
  // The bus structures point into these arrays, so they have to live until Process returns.
  std::vector<Sample*> inPtrs, outPtrs;
  for (auto& c : in)
    inPtrs.push_back(c.data());
  for (auto& c : out)
    outPtrs.push_back(c.data());
  AudioBusBuffers inBus = {}, outBus = {};
  inBus.numChannels = static_cast<int32>(inPtrs.size());
  outBus.numChannels = static_cast<int32>(outPtrs.size());
  if constexpr (sizeof(Sample) == 8)
  {
    inBus.channelBuffers64 = inPtrs.data();
    outBus.channelBuffers64 = outPtrs.data();
  }
  else
  {
    inBus.channelBuffers32 = inPtrs.data();
    outBus.channelBuffers32 = outPtrs.data();
  }
  // A fresh list for each block, so the count passed out covers this block alone. It is stored
  // even if processing failed.
  ParamChanges reported;
  ProcessData data = {};
  data.processMode = kRealtime;
  data.symbolicSampleSize = sampleSize;
  data.numSamples = n;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = changes;
  data.outputParameterChanges = &reported;
  tresult r = p.Process(data);
  outChanges = reported.getParameterCount();
  return r;
}

tresult Plugin::Process64(std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int32 n,
                          IParameterChanges* changes)
{
  return ProcessBlock(*this, in, out, n, changes, kSample64, mLastOutputChanges);
}

tresult Plugin::Process32(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, int32 n,
                          IParameterChanges* changes)
{
  return ProcessBlock(*this, in, out, n, changes, kSample32, mLastOutputChanges);
}

tresult Plugin::ProcessSplit64(std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
                               const std::vector<int32>& blockSizes, IParameterChanges* changes)
{
  // The first input channel sets the length, and every other input and output channel must be at
  // least as long. blockSizes must hold at least one entry, each of them positive.
  const size_t total = in.empty() ? 0 : in[0].size();
  size_t pos = 0, k = 0;
  while (pos < total)
  {
    // The last block is shortened to what remains: 1000 samples with sizes {256, 100} run as 256,
    // 100, 256, 100, 256 and 32.
    int32 n = static_cast<int32>(std::min<size_t>(static_cast<size_t>(blockSizes[k++ % blockSizes.size()]), total - pos));
    std::vector<std::vector<double>> bi, bo;
    for (auto& c : in)
      bi.emplace_back(c.begin() + static_cast<long>(pos), c.begin() + static_cast<long>(pos) + n);
    for (size_t c = 0; c < out.size(); ++c)
      bo.emplace_back(static_cast<size_t>(n), 0.0);
    // Passing the changes again would replay them at the start of every block. A failing block
    // ends the run, with the output of the earlier blocks already copied.
    tresult r = Process64(bi, bo, n, pos == 0 ? changes : nullptr);
    if (r != kResultOk)
      return r;
    for (size_t c = 0; c < out.size(); ++c)
      std::copy(bo[c].begin(), bo[c].end(), out[c].begin() + static_cast<long>(pos));
    pos += static_cast<size_t>(n);
  }
  return kResultOk;
}

tresult Plugin::Process(ProcessData& data) { return processor->process(data); }

std::vector<uint8_t> Plugin::GetState(tresult* result)
{
  MemoryStream stream;
  tresult r = controller->getState(&stream);
  if (result)
    *result = r;
  // Whatever was written is returned even if getState failed, so a caller that cares must look at
  // result.
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.getData());
  return std::vector<uint8_t>(bytes, bytes + stream.getSize());
}

tresult Plugin::SetState(const std::vector<uint8_t>& bytes)
{
  // The stream works directly on the caller's bytes, without a copy. Casting away const relies on
  // setState only reading from it.
  MemoryStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<TSize>(bytes.size()));
  return controller->setState(&stream);
}

tresult Plugin::SetState(TestStream& stream) { return controller->setState(&stream); }

// ---- Session -----------------------------------------------------------------------------

Session::Session(const std::string& bundle)
{
  // If loading fails, the factory stays null and Ok answers false, with the reason in mError.
  mModule = Module::Load(bundle, &mError);
  if (mModule)
  {
    mFactory = mModule->GetFactory();
    if (!mFactory)
      mError = "GetPluginFactory answered null";
  }
}

Session::~Session()
{
  // The factory's code lives in the module, so its reference is released before the module is
  // unloaded.
  if (mFactory)
    mFactory->release();
  mModule.reset();
}

// Without a factory this returns null and replaces an earlier load error in mError, so Ok and
// Error should be looked at first.
std::unique_ptr<Plugin> Session::NewPlugin() { return Plugin::Create(mFactory, &mError); }

}  // namespace testhost
