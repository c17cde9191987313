/*
 * Writes the menu's choices to the stored profile and requests scene loads; setName does both, but
 * only once the name passes its check.
 */
#include "frontend/MainMnutesting.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "frontend/Utf16.h"

namespace arena {

void MainMnutesting::setName() {
  if (!nameInput) return;
  const std::string& name = nameInput->text();
  std::size_t length = Utf16Length(name);
  // Length is in UTF-16 units, so two emoji count as 4 and pass. A "<" could start a tag where the
  // name is placed in rich text, as in the chat line.
  if (length < 4 || length > 16 || name.find('<') != std::string::npos) {
    if (status) status->text = kNameRule;
    return;
  }
  engine().prefs().SetString(profile::kPlayerName, name);
  engine().LoadScene("MainMenu");
}

void MainMnutesting::Slecthero(int index) {
  engine().prefs().SetInt(profile::kHero, index);
}

void MainMnutesting::goscene() {
  engine().LoadScene("SampleScene");
}

void MainMnutesting::res() {
  engine().prefs().DeleteAll();
}

}  // namespace arena
