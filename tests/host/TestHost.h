#pragma once
// A small VST3 host for tests and tools: loads a bundle with dlopen as a DAW does and drives the
// plug-in only through the VST3 interfaces.
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Steinberg {
namespace Vst {
class HostApplication;
}
}  // namespace Steinberg

namespace testhost {

using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

// The built bundle: $WEXAN_BUNDLE if set, else the path compiled in (WEXAN_BUNDLE_PATH).
std::string DefaultBundlePath();
// A bundle directory (X.vst3) gives its Contents/x86_64-linux/X.so; any other path is taken as is.
std::string ModulePath(const std::string& bundleOrModule);

std::string ToUtf8(const Steinberg::Vst::TChar* text);
std::u16string ToUtf16(const std::string& text);

// Host-side objects live as long as the test that made them; their reference counts are kept
// for inspection but never delete them.
template <class... Interfaces>
class HostObject : public Interfaces...
{
public:
  virtual ~HostObject() = default;
  Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++mRefs); }
  Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--mRefs); }
  int RefCount() const { return mRefs; }

protected:
  std::atomic<int> mRefs{1};
};

// One loaded module: dlopen + ModuleEntry; ModuleExit + dlclose when destroyed.
class Module
{
public:
  static std::unique_ptr<Module> Load(const std::string& bundleOrModule, std::string* error = nullptr);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  void* Symbol(const char* name) const;
  // A new reference to the module's factory (release it when done), or null.
  Steinberg::IPluginFactory* GetFactory() const;
  const std::string& Path() const { return mPath; }

private:
  Module() = default;
  void* mHandle = nullptr;
  std::string mPath;
};

// Parameter changes of one block.
class ParamQueue : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
  explicit ParamQueue(ParamID id) : mId(id) {}
  ParamID PLUGIN_API getParameterId() override { return mId; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(mPoints.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
  tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) override;
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

  bool mFailReads = false;  // every getPoint answers kResultFalse

private:
  ParamID mId;
  std::vector<std::pair<int32, ParamValue>> mPoints;
};

class ParamChanges : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
  // A queue with the given points, at sample offsets 0, 1, 2, ...
  ParamQueue& Add(ParamID id, std::initializer_list<ParamValue> values);
  // A slot for which getParameterData answers null.
  void AddMissing();
  void Clear() { mQueues.clear(); }

  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(mQueues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override;
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

private:
  std::deque<std::unique_ptr<ParamQueue>> mQueues;  // null entries are missing queues
};

// A memory stream whose reads can fall short or fail, for state tests.
class TestStream : public HostObject<Steinberg::IBStream>
{
public:
  TestStream() = default;
  explicit TestStream(std::vector<uint8_t> bytes) : mData(std::move(bytes)) {}

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult PLUGIN_API seek(Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override;
  tresult PLUGIN_API tell(Steinberg::int64* pos) override;
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

  std::vector<uint8_t> mData;
  size_t mPos = 0;
  int mFailReadCall = -1;  // this read call (counted from 0) answers kResultFalse, delivers nothing
  size_t mDeliverLimit = std::numeric_limits<size_t>::max();  // bytes delivered over all reads
  bool mFailWrites = false;
  int mReadCalls = 0;
  int mWriteCalls = 0;
};

// Records the controller's edits, and the context menus it asks for.
class RecordingContextMenu : public HostObject<Steinberg::Vst::IContextMenu>
{
public:
  int32 PLUGIN_API getItemCount() override { return static_cast<int32>(mItems.size()); }
  tresult PLUGIN_API getItem(int32 index, Item& item, Steinberg::Vst::IContextMenuTarget** target) override;
  tresult PLUGIN_API addItem(const Item& item, Steinberg::Vst::IContextMenuTarget* target) override;
  tresult PLUGIN_API removeItem(const Item& item, Steinberg::Vst::IContextMenuTarget* target) override;
  tresult PLUGIN_API popup(Steinberg::UCoord x, Steinberg::UCoord y) override;
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

  std::vector<Item> mItems;
  std::vector<std::pair<int32, int32>> mPopups;
};

class RecordingHandler
: public HostObject<Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler3>
{
public:
  struct Edit
  {
    enum Kind { kBegin, kPerform, kEnd } kind;
    ParamID id;
    ParamValue value;  // performEdit only
    bool operator==(const Edit& o) const { return kind == o.kind && id == o.id && value == o.value; }
  };
  struct MenuRequest
  {
    Steinberg::IPlugView* view;
    bool hasParam;
    ParamID param;
  };

  tresult PLUGIN_API beginEdit(ParamID id) override;
  tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) override;
  tresult PLUGIN_API endEdit(ParamID id) override;
  tresult PLUGIN_API restartComponent(int32 flags) override;
  Steinberg::Vst::IContextMenu* PLUGIN_API createContextMenu(Steinberg::IPlugView* plugView,
                                                             const ParamID* paramID) override;
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

  std::vector<Edit> mEdits;
  std::vector<int32> mRestarts;
  std::vector<MenuRequest> mMenuRequests;
  bool mOfferContextMenu = true;  // createContextMenu answers mMenu (else null)
  RecordingContextMenu mMenu;
};

// A host context that answers getName with its name as it is, unchecked and unconverted: all 128
// units and no terminating zero for a name that long.
class NamedHostApplication : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
  explicit NamedHostApplication(std::u16string name) : mName(std::move(name)) {}
  tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

  std::u16string mName;
};

// One plug-in instance with the host's side of it: host context, handler, processing helpers.
class Plugin
{
public:
  // Creates an instance of the factory's first class (asked for IComponent) and queries the
  // audio processor, controller and unit interfaces from it.
  static std::unique_ptr<Plugin> Create(Steinberg::IPluginFactory* factory, std::string* error = nullptr);
  ~Plugin();  // terminates if initialised, releases every interface
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  tresult Initialize();  // with a HostApplication context, then the recording handler is set
  tresult Terminate();
  tresult Setup(double sampleRate, int32 maxBlock, int32 sampleSize = Steinberg::Vst::kSample64);
  tresult ActivateMainBusses(bool state = true);
  tresult SetActive(bool state);
  // initialize, stereo busses active, setupProcessing, setActive(true)
  tresult Start(double sampleRate, int32 maxBlock, int32 sampleSize = Steinberg::Vst::kSample64);

  // One block on bus 0 in and out; each channel vector must hold at least n samples.
  tresult Process64(std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int32 n,
                    Steinberg::Vst::IParameterChanges* changes = nullptr);
  tresult Process32(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, int32 n,
                    Steinberg::Vst::IParameterChanges* changes = nullptr);
  // A whole signal in blocks of the given sizes (cycled); changes go with the first block.
  tresult ProcessSplit64(std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
                         const std::vector<int32>& blockSizes, Steinberg::Vst::IParameterChanges* changes = nullptr);
  tresult Process(Steinberg::Vst::ProcessData& data);
  // The output parameter changes the plug-in reported in the last Process64/32 block.
  int32 LastOutputChangeCount() const { return mLastOutputChanges; }

  // The controller's state, through a memory stream.
  std::vector<uint8_t> GetState(tresult* result = nullptr);
  tresult SetState(const std::vector<uint8_t>& bytes);
  tresult SetState(TestStream& stream);

  ParamValue GetNormalized(ParamID id) { return controller->getParamNormalized(id); }
  // The real value of one of the plug-in's own parameters.
  double GetPlain(ParamID id) { return controller->normalizedParamToPlain(id, controller->getParamNormalized(id)); }

  Steinberg::FUnknown* unknown = nullptr;
  Steinberg::Vst::IComponent* component = nullptr;
  Steinberg::Vst::IAudioProcessor* processor = nullptr;
  Steinberg::Vst::IEditController* controller = nullptr;
  Steinberg::Vst::IEditController2* controller2 = nullptr;
  Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
  RecordingHandler handler;
  Steinberg::Vst::HostApplication* hostContext = nullptr;
  Steinberg::FUnknown* HostContext() const;  // the context initialize is given

private:
  Plugin() = default;
  bool mInitialized = false;
  int32 mLastOutputChanges = 0;
};

// The module and one factory reference, for tests that need a fresh instance or two.
class Session
{
public:
  explicit Session(const std::string& bundle = DefaultBundlePath());
  ~Session();
  bool Ok() const { return mFactory != nullptr; }
  const std::string& Error() const { return mError; }
  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  Module* GetModule() const { return mModule.get(); }
  std::unique_ptr<Plugin> NewPlugin();

private:
  std::unique_ptr<Module> mModule;
  Steinberg::IPluginFactory* mFactory = nullptr;
  std::string mError;
};

}  // namespace testhost
