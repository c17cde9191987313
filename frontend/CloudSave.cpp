/*
 * Captures preferences into the shared snapshot at creation, uploads that snapshot, and writes a
 * downloaded record back into the preferences. Both upload paths send the values as captured, not
 * the current ones, so OnCreate has to run first; it also creates the client that uploads and
 * restores use. BackupNow sets the flag that later lets DailyUpload send. A restore finishes
 * asynchronously in OnRestoreLoaded or OnRestoreFailed, and a record that downloads but cannot be
 * applied also ends in the latter.
 */
#include "frontend/CloudSave.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/TextInt.h"
#include "engine/Web.h"
#include "services/ToastMessage.h"

namespace arena {

// Keys "a" = 5 and "b" = 0 give "a:5;b:0". The last ";" is dropped because ApplyPrefs would see an
// empty part after it and return false. Keys must not contain ":" or ";".
std::string EncodeBackupPrefs(const PrefStore& prefs, const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) out += key + ":" + std::to_string(prefs.GetInt(key)) + ";";
  if (!out.empty()) out.pop_back();
  return out;
}

CloudSave::~CloudSave() = default;

std::string CloudSave::RecordUrl(const std::string& id) const {
  return databaseBaseUrl + Web::Escape(id) + ".json";
}

void CloudSave::OnCreate() {
  rest_ = std::make_unique<services::RestClient>(engine(), *this);
  if (backupKeys.empty()) return;  // nothing to back up: no snapshot, no daily trigger
  PrefStore& prefs = engine().prefs();
  snapshot->snapshotPrefs = EncodeBackupPrefs(prefs, backupKeys);
  snapshot->snapshotName = prefs.GetString("DefaultName");
  int today = engine().UtcDayOfMonth();
  // A missing "dd" reads as 0, which no day of the month equals, so a new profile gets past this
  // check.
  if (today == prefs.GetInt("dd")) return;
  // The day counts as used even for a profile that is not linked.
  prefs.SetInt("dd", today);
  Invoke(&CloudSave::DailyUpload, 1.0f);
}

void CloudSave::OnFrame() {
  if (engine().prefs().GetInt("skfghq") > 0 && linkedBadge) linkedBadge->SetActive(true);
}

void CloudSave::Upload() {
  CloudSaveRecord record{snapshot->snapshotName, snapshot->snapshotPrefs};
  // The outcome is not awaited: no retry, no message.
  rest_->Put(RecordUrl(engine().prefs().GetString("sdksg")), record);
}

void CloudSave::DailyUpload() {
  if (engine().prefs().GetInt("skfghq") <= 0) return;
  Upload();
  if (linkedBadge) linkedBadge->SetActive(true);
}

void CloudSave::BackupNow() {
  Upload();
  engine().prefs().SetInt("skfghq", 1);
}

void CloudSave::Restore() {
  if (loadingIndicator) loadingIndicator->SetActive(true);
  std::string typed = restoreIdInput ? restoreIdInput->text() : std::string();
  // The answer may arrive after this component is gone; the callbacks then find the Ref empty and
  // do nothing.
  Ref<CloudSave> self(this);
  rest_->Get<CloudSaveRecord>(RecordUrl(typed))
      .Then([self, typed](const CloudSaveRecord& record) {
        if (self) self->OnRestoreLoaded(record, typed);
      })
      .Catch([self](const std::string& error) {
        if (self) self->OnRestoreFailed(error);
      });
}

// An empty text counts as one part without a colon and returns false, so a record lacking "fdf"
// ends as a failed restore.
bool CloudSave::ApplyPrefs(const std::string& text) {
  PrefStore& prefs = engine().prefs();
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(';', start);
    std::string_view part(text.data() + start,
                          (end == std::string::npos ? text.size() : end) - start);
    std::size_t colon = part.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view rest = part.substr(colon + 1);
    // The value stops at a second colon: "a:1:2" stores 1 under "a".
    std::optional<int> value = ParseTextInt(rest.substr(0, rest.find(':')));
    if (!value) return false;
    prefs.SetInt(std::string(part.substr(0, colon)), *value);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

void CloudSave::OnRestoreLoaded(const CloudSaveRecord& record, const std::string& typedId) {
  lastRestored = record;
  if (!ApplyPrefs(record.fdf)) {
    OnRestoreFailed("the record's preferences cannot be applied");
    return;
  }
  PrefStore& prefs = engine().prefs();
  prefs.SetString("DefaultName", record.asa);
  prefs.SetInt("skfghq", 1);
  std::string id = typedId;
  std::erase(id, ' ');
  prefs.SetString("sdksg", id);
  engine().LoadScene("MainMenu");
}

void CloudSave::OnRestoreFailed(const std::string& error) {
  engine().log().Info("cloud restore failed: " + error);
  if (loadingIndicator) loadingIndicator->SetActive(false);
  services::ShowToast(engine(), "not found");
}

}  // namespace arena
