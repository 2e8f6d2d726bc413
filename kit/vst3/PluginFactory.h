#pragma once
// The module's class factory: holds copies of the factory record and of each registered class
// record (answered in 8-bit and in 16-bit characters) with its creation function.
#include "pluginterfaces/base/ipluginbase.h"

#include <vector>

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
  using CreateFunction = FUnknown* (*)(void* context);

  explicit CPluginFactory(const PFactoryInfo& info);
  virtual ~CPluginFactory();

  bool registerClass(const PClassInfo2* info, CreateFunction createFunc, void* context = nullptr);
  bool isClassRegistered(const TUID cid) const;

  // FUnknown
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
  uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
  uint32 PLUGIN_API release() SMTG_OVERRIDE;

  // IPluginFactory
  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) SMTG_OVERRIDE;
  int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) SMTG_OVERRIDE;
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) SMTG_OVERRIDE;

  // IPluginFactory2
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) SMTG_OVERRIDE;

  // IPluginFactory3
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) SMTG_OVERRIDE;
  tresult PLUGIN_API setHostContext(FUnknown* context) SMTG_OVERRIDE;

private:
  struct ClassEntry
  {
    PClassInfo2 info8;
    PClassInfoW info16;
    CreateFunction createFunc;
    void* context;
  };
  const ClassEntry* entry(int32 index) const;

  PFactoryInfo factoryInfo;
  std::vector<ClassEntry> classes;
  int32 refCount = 1;
};

// The module's current factory; empty while none exists.
extern CPluginFactory* gPluginFactory;

// Held while gPluginFactory is read or replaced, and by the factory's last release, so that a
// GetPluginFactory on one thread never hands out a factory that another thread is destroying.
class PluginFactoryLock
{
public:
  PluginFactoryLock();
  ~PluginFactoryLock();
  PluginFactoryLock(const PluginFactoryLock&) = delete;
  PluginFactoryLock& operator=(const PluginFactoryLock&) = delete;
};

}  // namespace Steinberg
