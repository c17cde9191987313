#include "frontend/WalletAddressField.h"

#include <cstddef>
#include <string>

namespace arena {

namespace {

constexpr std::size_t kAddressLength = 42;

// UTF-16 code units of a UTF-8 text: one per character, two for those beyond U+FFFF (lead bytes
// of four-byte sequences). Continuation bytes count nothing.
std::size_t Utf16Length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

}  // namespace

WalletAddressField::~WalletAddressField() = default;

void WalletAddressField::OnFrame() {
  bool ready = addressField && Utf16Length(addressField->text()) == kAddressLength;
  if (submitButton) submitButton->interactable = ready;
  if (lengthHint) lengthHint->SetActive(!ready);
}

}  // namespace arena
