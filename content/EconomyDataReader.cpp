#include "content/EconomyDataReader.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace arena {

std::filesystem::path ContentDataDir() {
  if (const char* dir = std::getenv("ARENA_CONTENT_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  return std::filesystem::path(__FILE__).parent_path();
}

std::string ReadDataFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentDataError(path.string() + ": cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ContentDataError(path.string() + ": cannot be read");
  return text.str();
}

}  // namespace arena
