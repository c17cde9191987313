#pragma once
// The main menu's actions, bound to its buttons by scene data: name entry, hero choice, play and
// the profile reset.

#include <string>

#include "engine/Component.h"
#include "engine/InputField.h"
#include "engine/TextLabel.h"

namespace arena {

class MainMnutesting : public Component {
 public:
  static constexpr const char* kNameRule = "Name Atleast 4 characters, max 16 char";

  // Stores the typed name when it has 4 to 16 characters and no "<", then loads "MainMenu";
  // otherwise shows the rule in `status` and leaves the typed text in place.
  void setName();
  // Writes the hero index the button stands for under "hro"; the buttons pass valid indices.
  void Slecthero(int index);
  // Opens the match scene.
  void goscene();
  // Deletes the whole profile: balance, owned items and heroes, flags and name.
  void res();

  Ref<InputField> nameInput;
  Ref<TextLabel> status;
};

}  // namespace arena
