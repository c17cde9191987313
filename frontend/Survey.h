#pragma once
// Sends one web form entry: the stored text under `profileKey`, the typed answer and the text of
// `infoLabel`. A positive integer under `allowKey` grants one submission, used up before the
// request goes out; the answer is not examined.

#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "engine/TextLabel.h"

namespace arena {

class Survey : public Component {
 public:
  ~Survey() override;

  // Bound to the submit button.
  void Send();
  // Started by Send; runs until its request has finished.
  void Post(const std::string& answer);
  // Posts whose request has not finished yet.
  int postsInFlight() const { return inFlight_; }

  Ref<InputField> answerField;
  // The form's response address: a setting of the build, given by content/, not by scenes.
  std::string formUrl;
  std::string profileKey;
  std::string allowKey;
  Ref<TextLabel> infoLabel;
  Ref<GameObject> sentNotice;
  std::string toastText;

 private:
  int inFlight_ = 0;
};

}  // namespace arena
