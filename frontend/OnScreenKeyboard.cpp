/*
 * Edits the target field by setting its whole text again on each key press, and keeps the captions
 * in step with shiftOn. The shift state has an effect only while caseAware is set; otherwise keys
 * are typed as given.
 */
#include "frontend/OnScreenKeyboard.h"

#include <cctype>

#include "frontend/Utf16.h"

namespace arena {
namespace {

// Letters outside ASCII have no case rule here and are kept as given.
std::string Recased(const std::string& key, bool upper) {
  std::string out = key;
  for (char& c : out) {
    // The ctype functions have undefined behaviour for negative char values, hence the cast.
    auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters, which changing a single byte would
    // corrupt.
    if (u < 0x80) c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  return out;
}

}  // namespace

void OnScreenKeyboard::TypeKey(const std::string& key) {
  if (!targetField) return;
  std::string typed = caseAware && !shiftOn ? Recased(key, false) : key;
  targetField->SetText(targetField->text() + typed);
}

void OnScreenKeyboard::Backspace() {
  if (!targetField || targetField->text().empty()) return;
  std::string text = targetField->text();
  RemoveLastCharacter(text);
  targetField->SetText(std::move(text));
}

void OnScreenKeyboard::ToggleShift() {
  shiftOn = !shiftOn;
}

void OnScreenKeyboard::OnFrame() {
  if (!caseAware) return;
  for (const Ref<TextLabel>& caption : keyCaptions) {
    if (caption) caption->text = Recased(caption->text, shiftOn);
  }
}

}  // namespace arena
