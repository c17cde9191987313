#pragma once
// Small platform services a player's program offers: toast messages and opening a web address
// in the system browser. Both are recorded so tests and hosts can read them.

#include <functional>
#include <string>
#include <vector>

namespace arena {

struct Toast {
  std::string message;
  bool longDuration = false;
  double shownAt = 0;  // game time
};

class Platform {
 public:
  void ShowToast(std::string message, bool longDuration, double now);
  const std::vector<Toast>& toasts() const { return toasts_; }

  // Records the address; a host that sets an opener hands it to the operating system.
  void OpenUrl(const std::string& url);
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }
  void SetUrlOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }

 private:
  std::vector<Toast> toasts_;
  std::vector<std::string> openedUrls_;
  std::function<void(const std::string&)> opener_;
};

}  // namespace arena
