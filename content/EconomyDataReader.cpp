/*
 * Loads a whole file into a string, turning a failed open or read into a ContentDataError that
 * names the path.
 */
#include "content/EconomyDataReader.h"

#include <fstream>
#include <sstream>

namespace arena {

std::string ReadDataFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentDataError(path.string() + ": cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ContentDataError(path.string() + ": cannot be read");
  return text.str();
}

}  // namespace arena
