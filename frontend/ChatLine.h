#pragma once
// One chat line: the typed message prefixed with the player's name in yellow. The line is
// published as the bindable text property "ChatText", so a string sync on the same networked
// object shows it to every player of the room.

#include "engine/Component.h"
#include "engine/InputField.h"
#include "engine/TextLabel.h"

namespace arena {

class ChatLine : public Component {
 public:
  static constexpr std::size_t kMinMessage = 2;   // UTF-16 code units
  static constexpr std::size_t kMaxMessage = 39;  // UTF-16 code units

  // Bound to the send button: a message of 2 to 39 characters becomes the chat line and the
  // field empties; any other length is refused and stays in the field.
  void SubmitLine();
  void OnFrame() override;

  Text ChatText() const { return chatText; }
  void ChatText(Text text) { chatText = std::move(text); }
  const PropertyTable* properties() const override;

  Ref<InputField> inputField;
  Ref<TextLabel> lineLabel;
  Text chatText;
};

}  // namespace arena
