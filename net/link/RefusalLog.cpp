/*
 * Decides for each key whether a refusal is logged or only counted, before its text is built. A
 * finished window is summed up by Admit when the key is refused again, or by Sweep if it stays
 * quiet. Sweep must therefore be called regularly, or quiet keys stay in the map.
 */
#include "net/link/RefusalLog.h"

#include "engine/Log.h"

namespace arena::net {

RefusalLog::RefusalLog(Log& log, std::size_t burst, double window)
    : log_(log), burst_(burst), window_(window) {}

bool RefusalLog::Admit(const std::string& key) {
  auto [it, added] = keys_.try_emplace(key);
  Window& w = it->second;
  if (added) w.start = now_;
  if (!added && now_ - w.start >= window_) {
    Summarise(key, w);
    w = Window{now_, 0, 0};
  }
  // With a burst of 5, refusals one to five in a window are logged, and the sixth onwards only
  // raise `held`.
  if (w.logged < burst_) {
    ++w.logged;
    return true;
  }
  ++w.held;
  return false;
}

void RefusalLog::Write(bool error, const std::string& line) {
  if (error) {
    log_.Error(line);
  } else {
    log_.Info(line);
  }
}

void RefusalLog::Summarise(const std::string& key, const Window& w) {
  if (w.held == 0) return;
  log_.Info(key + ": " + std::to_string(w.held) + " more refusals in the last " +
            std::to_string(static_cast<int>(now_ - w.start)) + " s not logged");
}

void RefusalLog::Sweep() {
  for (auto it = keys_.begin(); it != keys_.end();) {
    if (now_ - it->second.start >= window_) {
      Summarise(it->first, it->second);
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace arena::net
