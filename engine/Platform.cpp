/*
 * Appends each toast and address to growing lists.
 */
#include "engine/Platform.h"

namespace arena {

void Platform::ShowToast(std::string message, bool longDuration, double now) {
  toasts_.push_back({std::move(message), longDuration, now});
}

void Platform::OpenUrl(const std::string& url) {
  openedUrls_.push_back(url);
  // Calling an empty std::function would throw std::bad_function_call.
  if (opener_) opener_(url);
}

}  // namespace arena
