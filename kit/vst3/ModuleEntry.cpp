// Module entry points a Linux VST3 host calls around its use of the module. ModuleEntry and
// ModuleExit are the names Linux hosts look for; bundleEntry and bundleExit are kept with the
// same behaviour. The handle a host passes stands where a bundle reference is kept elsewhere.
#include "pluginterfaces/base/fplatform.h"

#include "kit/IGraphics/IGraphicsLinux.h"

#include <mutex>
#include <vector>

bool InitModule();
bool DeinitModule();

namespace {
std::mutex gModuleMutex;
int gEntryCount = 0;
std::vector<void*> gModuleHandles;

bool EnterModule(void* handle)
{
  if (handle)
  {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    ++gEntryCount;
    gModuleHandles.push_back(handle);
  }
  return InitModule();
}

bool ExitModule()
{
  if (!DeinitModule())
    return false;
  std::lock_guard<std::mutex> lock(gModuleMutex);
  if (gEntryCount > 0 && --gEntryCount == 0)
    std::vector<void*>().swap(gModuleHandles);
  // Process-wide settings go back before the host can unload the module.
  if (gEntryCount == 0)
    IGraphicsLinux::OnModuleExit();
  return true;
}
}  // namespace

extern "C" {
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle) { return EnterModule(sharedLibraryHandle); }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return ExitModule(); }
SMTG_EXPORT_SYMBOL bool bundleEntry(void* bundleRef) { return EnterModule(bundleRef); }
SMTG_EXPORT_SYMBOL bool bundleExit() { return ExitModule(); }
}
