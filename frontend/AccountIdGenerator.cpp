/*
 * Does its work in OnCreate against the engine's PrefStore; a newly drawn id is stored there but
 * not put into `idField`.
 */
#include "frontend/AccountIdGenerator.h"

#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

namespace {
constexpr int kIdLength = 15;
constexpr int kAlphabetUsed = 25;
}  // namespace

AccountIdGenerator::~AccountIdGenerator() = default;

void AccountIdGenerator::OnCreate() {
  PrefStore& prefs = engine().prefs();
  if (displayOnly) {
    if (idField) idField->SetText(prefs.GetString("sdksg"));
    return;
  }
  if (prefs.GetInt("skfghq") != 0) return;  // a linked profile keeps its id
  // Indices are drawn against 25, not the alphabet's size, so a shorter alphabet would be read
  // past its end.
  if (alphabet.size() < kAlphabetUsed) {
    engine().log().Error("AccountIdGenerator: the alphabet needs at least 25 characters");
    return;
  }
  std::string id;
  for (int i = 0; i < kIdLength; ++i)
    id.push_back(alphabet[engine().random().Range(0, kAlphabetUsed)]);
  prefs.SetString("sdksg", id);
}

}  // namespace arena
