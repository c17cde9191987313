#include "content/ContentFolder.h"

#include <cstdlib>

namespace arena {

std::filesystem::path ContentDataDir() {
  if (const char* dir = std::getenv("ARENA_CONTENT_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  // This file sits in content/, beside the data files.
  return std::filesystem::path(__FILE__).parent_path();
}

}  // namespace arena
