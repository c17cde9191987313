/*
 * Turns the typed message into chatText, which the label copies every frame and the property table
 * exposes for reading and writing.
 */
#include "frontend/ChatLine.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "frontend/Utf16.h"

namespace arena {

void ChatLine::SubmitLine() {
  if (!inputField) return;
  std::size_t n = Utf16Length(inputField->text());
  // Both bounds are inclusive; a single emoji beyond U+FFFF counts 2 and passes.
  if (n < kMinMessage || n > kMaxMessage) return;
  chatText = "<color=yellow>" + engine().prefs().GetString(profile::kPlayerName) +
             "</color>:" + inputField->text();
  inputField->SetText("");
}

void ChatLine::OnFrame() {
  if (lineLabel) lineLabel->text = chatText.value_or("");
}

const PropertyTable* ChatLine::properties() const {
  // Built on the first call, then shared by every instance: it holds member pointers, not values.
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<ChatLine, Text>("ChatText", &ChatLine::chatText, &ChatLine::ChatText);
    return t;
  }();
  return &table;
}

}  // namespace arena
