#include "frontend/Survey.h"

#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Web.h"
#include "services/ToastMessage.h"

namespace arena {

Survey::~Survey() = default;

void Survey::Send() {
  if (!answerField || answerField->text().empty()) return;
  if (engine().prefs().GetInt(allowKey) <= 0) return;
  Post(answerField->text());
}

void Survey::Post(const std::string& answer) {
  PrefStore& prefs = engine().prefs();
  FormFields form = {{"entry.170139962", prefs.GetString(profileKey)},
                     {"entry.648130115", answer},
                     {"entry.2020056138", infoLabel ? infoLabel->text : std::string()}};
  prefs.SetInt(allowKey, 0);  // the grant is used up before the request goes out
  services::ShowToast(engine(), toastText);
  if (sentNotice) sentNotice->SetActive(true);
  ++inFlight_;
  Ref<Survey> self(this);
  engine().web().PostForm(formUrl, form, this, [self](const WebResponse&) {
    // Success and failure look the same to the player.
    if (self) --self->inFlight_;
  });
}

}  // namespace arena
