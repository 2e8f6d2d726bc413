#pragma once
// The host's side of an editor window on Linux: the frame a view is given, with the run loop
// through which the view registers its timer and its event handler. Run() calls the handlers
// when their descriptor is readable and the timers when they are due, as a DAW's loop does.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "tests/host/TestHost.h"

namespace testhost {

class RunLoop : public HostObject<Steinberg::IPlugFrame, Steinberg::Linux::IRunLoop> {
 public:
  using Clock = std::chrono::steady_clock;

  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect*) override {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* h,
                                                     Steinberg::Linux::FileDescriptor fd) override {
    if (!h) return Steinberg::kInvalidArgument;
    h->addRef();
    events[h] = fd;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* h) override {
    if (!events.erase(h)) return Steinberg::kResultFalse;
    h->release();
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* h,
                                              Steinberg::Linux::TimerInterval ms) override {
    if (!h || ms == 0) return Steinberg::kInvalidArgument;
    h->addRef();
    timers[h] = {ms, Clock::now() + std::chrono::milliseconds(ms)};
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* h) override {
    if (!timers.erase(h)) return Steinberg::kResultFalse;
    h->release();
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
    using Steinberg::FUnknownPrivate::iidEqual;
    if (iidEqual(iid, Steinberg::IPlugFrame::iid) || iidEqual(iid, Steinberg::FUnknown::iid)) {
      *obj = static_cast<Steinberg::IPlugFrame*>(this);
    } else if (iidEqual(iid, Steinberg::Linux::IRunLoop::iid)) {
      *obj = static_cast<Steinberg::Linux::IRunLoop*>(this);
    } else {
      *obj = nullptr;
      return Steinberg::kNoInterface;
    }
    addRef();
    return Steinberg::kResultOk;
  }

  // Runs the loop for the given time, or until done() holds.
  void Run(int ms, const std::function<bool()>& done = nullptr) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end && !(done && done())) {
      auto next = done ? std::min(end, Clock::now() + std::chrono::milliseconds(5)) : end;
      for (auto& t : timers) next = std::min(next, t.second.due);
      std::vector<pollfd> fds;
      std::vector<Steinberg::Linux::IEventHandler*> owners;
      for (auto& e : events) {
        fds.push_back({e.second, POLLIN, 0});
        owners.push_back(e.first);
      }
      const int wait = (int)std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count());
      if (poll(fds.data(), fds.size(), wait) > 0)
        for (size_t i = 0; i < fds.size(); ++i)
          if ((fds[i].revents & POLLIN) && events.count(owners[i])) owners[i]->onFDIsSet(fds[i].fd);
      const auto now = Clock::now();
      for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->second.due <= now) {
          it->second.due = now + std::chrono::milliseconds(it->second.interval);
          ++ticks;
          it->first->onTimer();
          break;  // the handler may have changed the list
        }
    }
  }

  struct Timer {
    Steinberg::Linux::TimerInterval interval;
    Clock::time_point due;
  };
  std::map<Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor> events;
  std::map<Steinberg::Linux::ITimerHandler*, Timer> timers;
  int ticks = 0;
};

}  // namespace testhost
