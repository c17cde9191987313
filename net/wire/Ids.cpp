#include "net/wire/Ids.h"

namespace arena::net {

ObjectId DerivedSceneObjectId(std::string_view sceneName, std::string_view objectPath) {
  // FNV-1a over "scene\0path": stable across runs and machines, unlike std::hash.
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](std::string_view s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 0x100000001b3ull;
    }
  };
  mix(sceneName);
  mix(std::string_view("\0", 1));
  mix(objectPath);
  return kSceneObjectBit | kDerivedSceneBit | (h & (kDerivedSceneBit - 1));
}

}  // namespace arena::net
