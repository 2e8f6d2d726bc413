// Registration of Wexan with the host: the factory, its one class and the module hooks.
#include "plugin/Wexan.h"
#include "plugin/WexanConfig.h"

#include "kit/vst3/PluginFactory.h"

#include <cstring>
#include <new>

using namespace Steinberg;

namespace {

constexpr uint32 FourCC(const char (&c)[5])
{
  return uint32(uint8(c[0])) << 24 | uint32(uint8(c[1])) << 16 | uint32(uint8(c[2])) << 8 | uint32(uint8(c[3]));
}

const uint32 GUID_DATA1 = WEXAN_GUID_DATA1;
const uint32 GUID_DATA2 = WEXAN_GUID_DATA2;
const uint32 GUID_DATA3 = FourCC("Corv");  // maker code
const uint32 GUID_DATA4 = FourCC("Wexn");  // plug-in code

void CopyText(char8* dest, const char* text, size_t size)
{
  std::strncpy(dest, text, size - 1);  // zero-fills the rest of the field
  dest[size - 1] = 0;
}

PFactoryInfo MakeFactoryInfo()
{
  PFactoryInfo info;  // zeroed
  CopyText(info.vendor, "Corvellan", sizeof(info.vendor));
  CopyText(info.url, WEXAN_MFR_URL, sizeof(info.url));
  CopyText(info.email, WEXAN_MFR_EMAIL, sizeof(info.email));
  info.flags = PFactoryInfo::kUnicode;
  return info;
}

PClassInfo2 MakeClassInfo()
{
  PClassInfo2 info;  // zeroed as a whole
  const uint32 words[4] = {GUID_DATA1, GUID_DATA2, GUID_DATA3, GUID_DATA4};
  for (int w = 0; w < 4; ++w)  // each word with its most significant byte first
    for (int b = 0; b < 4; ++b)
      info.cid[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
  info.cardinality = PClassInfo::kManyInstances;
  CopyText(info.category, "Audio Module Class", sizeof(info.category));
  CopyText(info.name, "Wexan", sizeof(info.name));
  info.classFlags = 2;  // simple mode supported
  CopyText(info.subCategories, "Fx", sizeof(info.subCategories));
  CopyText(info.version, "1.0.0", sizeof(info.version));
  CopyText(info.sdkVersion, "VST 3.6.12", sizeof(info.sdkVersion));
  return info;
}

Wexan* MakePlug()
{
  // Instances are built one at a time.
  static WDL_Mutex sMutex;
  WDL_MutexLock lock(&sMutex);
  return new Wexan(IPlugInstanceInfo());
}

FUnknown* createInstance(void*)
{
  return static_cast<Vst::IAudioProcessor*>(MakePlug());
}

}  // namespace

bool InitModule() { return true; }
bool DeinitModule() { return true; }

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
  PluginFactoryLock lock;
  if (gPluginFactory)
  {
    gPluginFactory->addRef();
    return gPluginFactory;
  }
  static const PFactoryInfo factoryInfo = MakeFactoryInfo();
  gPluginFactory = new (std::nothrow) CPluginFactory(factoryInfo);
  if (!gPluginFactory)
    return nullptr;
  static const PClassInfo2 componentClass = MakeClassInfo();
  gPluginFactory->registerClass(&componentClass, createInstance, nullptr);
  return gPluginFactory;
}
