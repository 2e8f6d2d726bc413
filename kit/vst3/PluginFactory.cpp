/*
 * Keeps a table of plug-in classes and answers the host's questions about it. registerClass fills
 * the table, the class info methods read it by index, and createInstance searches it by class ID
 * and runs the stored creation function. The factory counts its own references, and its last
 * release clears gPluginFactory under the mutex that PluginFactoryLock takes. The table itself has
 * no lock, so registration must not run alongside lookups.
 */
#include "kit/vst3/PluginFactory.h"

#include <cstring>
#include <mutex>
#include <new>

namespace Steinberg {

CPluginFactory* gPluginFactory = nullptr;

namespace {
// A function-local static is built on first use, so the lock works even while other translation
// units are still initialising.
std::mutex& FactoryMutex()
{
  static std::mutex mutex;
  return mutex;
}
}  // namespace

PluginFactoryLock::PluginFactoryLock() { FactoryMutex().lock(); }
PluginFactoryLock::~PluginFactoryLock() { FactoryMutex().unlock(); }

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  // Reached from release with the factory mutex held, so it must not take the lock again. A
  // factory that is not the current one leaves the pointer alone.
  if (gPluginFactory == this)
    gPluginFactory = nullptr;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
  return static_cast<uint32>(__atomic_add_fetch(&refCount, 1, __ATOMIC_SEQ_CST));
}

uint32 PLUGIN_API CPluginFactory::release()
{
  // The mutex is not recursive, so a thread holding a PluginFactoryLock must not call release. It
  // lives outside the object, so it can still be unlocked after delete this.
  PluginFactoryLock lock;
  int32 count = __atomic_sub_fetch(&refCount, 1, __ATOMIC_SEQ_CST);
  if (count == 0)
  {
    delete this;
    return 0;
  }
  return static_cast<uint32>(count);
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  QUERY_INTERFACE(iid, obj, IPluginFactory::iid, IPluginFactory)
  QUERY_INTERFACE(iid, obj, IPluginFactory2::iid, IPluginFactory2)
  QUERY_INTERFACE(iid, obj, IPluginFactory3::iid, IPluginFactory3)
  QUERY_INTERFACE(iid, obj, FUnknown::iid, IPluginFactory)
  *obj = nullptr;
  return kNoInterface;
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunction createFunc, void* context)
{
  if (!info || !createFunc)
    return false;
  ClassEntry e;
  e.info8 = *info;
  e.info16.fromAscii(*info);
  e.createFunc = createFunc;
  e.context = context;
  try
  {
    classes.push_back(e);
  }
  catch (const std::bad_alloc&)
  {
    // Running out of memory here leaves the table as it was before the call.
    return false;
  }
  return true;
}

bool CPluginFactory::isClassRegistered(const TUID cid) const
{
  for (const ClassEntry& e : classes)
    if (std::memcmp(e.info8.cid, cid, sizeof(TUID)) == 0)
      return true;
  return false;
}

const CPluginFactory::ClassEntry* CPluginFactory::entry(int32 index) const
{
  if (index < 0 || index >= static_cast<int32>(classes.size()))
    return nullptr;
  // The pointer holds only until the next registerClass, since push_back can move the array.
  return &classes[static_cast<size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
    return kInvalidArgument;
  std::memcpy(info, &factoryInfo, sizeof(PFactoryInfo));
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses() { return static_cast<int32>(classes.size()); }

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  const ClassEntry* e = entry(index);
  if (!info || !e)
    return kInvalidArgument;
  *info = PClassInfo();
  std::memcpy(info->cid, e->info8.cid, sizeof(TUID));
  info->cardinality = e->info8.cardinality;
  std::memcpy(info->category, e->info8.category, sizeof(info->category));
  std::memcpy(info->name, e->info8.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  const ClassEntry* e = entry(index);
  if (!info || !e)
    return kInvalidArgument;
  std::memcpy(info, &e->info8, sizeof(PClassInfo2));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  const ClassEntry* e = entry(index);
  if (!info || !e)
    return kInvalidArgument;
  std::memcpy(info, &e->info16, sizeof(PClassInfoW));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown*) { return kNotImplemented; }

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid)
    return kInvalidArgument;
  for (const ClassEntry& e : classes)
  {
    // cid is typed as a string but is read as raw ID bytes; a zero byte inside it would end a
    // string comparison early.
    if (std::memcmp(e.info8.cid, cid, sizeof(TUID)) != 0)
      continue;
    FUnknown* instance = nullptr;
    // A failed construction must not unwind into the host.
    try
    {
      instance = e.createFunc(e.context);
    }
    catch (...)
    {
      return kOutOfMemory;
    }
    if (!instance)
      return kNoInterface;
    tresult result = instance->queryInterface(iid, obj);
    // A successful queryInterface took a reference for the caller, so the one from creation is
    // dropped here. After a refusal this lets go of the unused instance.
    instance->release();
    if (result != kResultOk)
    {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  return kNoInterface;
}

}  // namespace Steinberg
