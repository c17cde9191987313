#pragma once
// A one-line text entry. Code sets the text with SetText; the player (or a driver) types with
// Type. Either raises onValueChanged with the new text when the text changes.

#include <string>
#include <string_view>

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Selectable.h"

namespace arena {

class InputField : public Selectable {
 public:
  ~InputField() override;

  const std::string& text() const { return text_; }
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text) { text_ = std::move(text); }
  // The player types `characters` at the end of the text; returns false (and changes nothing)
  // while the field is not interactable.
  bool Type(std::string_view characters);

  // Shown while the text is empty.
  std::string placeholder;
  Color backgroundColor = Color::White();
  Event<const std::string&> onValueChanged;

 private:
  std::string text_;
};

}  // namespace arena
