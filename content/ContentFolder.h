#pragma once
// Where the game's data files stand, for every reader of them under content/.

#include <filesystem>

namespace arena {

// The folder of the game's data files: $ARENA_CONTENT_DIR when set, else content/ of the source
// tree this program was built from.
std::filesystem::path ContentDataDir();

}  // namespace arena
