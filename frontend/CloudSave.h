#pragma once
// Backs up the player's integer preferences and name to a JSON record under the account id
// ("sdksg"), at most once per UTC day of month when the profile is linked ("skfghq") and on
// demand; restores them from an id the player types, then opens the main menu.

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "frontend/CloudSaveRecord.h"
#include "services/RestClient.h"

namespace arena {

// What the newest CloudSave captured on creation. One per player, shared by every CloudSave of
// that player's scenes and kept across scene loads; content/ hands it to each component.
struct CloudSnapshot {
  std::string snapshotName;
  std::string snapshotPrefs;
};

class CloudSave : public Component {
 public:
  ~CloudSave() override;

  void OnCreate() override;
  void OnFrame() override;

  // Bound to buttons.
  void BackupNow();
  void Restore();

  void DailyUpload();
  // Writes the key:value pairs of `text`; false at the first part that is not one, with the
  // parts before it written.
  bool ApplyPrefs(const std::string& text);
  void OnRestoreLoaded(const CloudSaveRecord& record, const std::string& typedId);
  void OnRestoreFailed(const std::string& error);

  std::vector<std::string> backupKeys;
  Ref<InputField> restoreIdInput;
  Ref<GameObject> loadingIndicator;
  Ref<GameObject> linkedBadge;
  CloudSaveRecord lastRestored;
  std::shared_ptr<CloudSnapshot> snapshot = std::make_shared<CloudSnapshot>();

  // Setting: base address of the records, ending with "/".
  std::string databaseBaseUrl;

 private:
  std::string RecordUrl(const std::string& id) const;
  void Upload();
  std::unique_ptr<services::RestClient> rest_;
};

// The encoded preferences of `keys`: key:value pairs joined with ";".
std::string EncodeBackupPrefs(const class PrefStore& prefs, const std::vector<std::string>& keys);

}  // namespace arena
