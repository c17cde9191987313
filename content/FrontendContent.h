#pragma once
// The front end's scenes: "Start" (the program's first scene), "Tutorial", the name entry
// "Name", "MainMenu", the exits "Full", "Lag" and "wl", and the match scene's chat line with its
// on-screen keyboard. The economy's scenes and the training ground register beside them.

#include <string>

namespace arena {

class Engine;
class GameObject;

// Scenes of other layers the main menu leads to; a button whose scene is not registered when the
// menu is built is left out.
struct FrontendLinks {
  std::string roomBoard = "RoomBoard";
  std::string cloudSave = "CloudSaveScreen";
  std::string remoteConfig = "RemoteConfigScreen";
  std::string webForm = "WebFormScreen";
};

inline constexpr const char* kFirstScene = "Start";
inline constexpr const char* kNameScene = "Name";

// Registers every scene of the front end, the economy and the training ground. Throws
// ContentDataError when a data file under content/ is missing or wrong.
void RegisterFrontendContent(Engine& engine, const FrontendLinks& links = {});

// The chat line of a room: a networked scene object whose ChatLine text is mirrored to every
// player through a string sync, with its field, send button and keyboard. For the match scene.
GameObject& BuildChatPanel(Engine& engine);

}  // namespace arena
