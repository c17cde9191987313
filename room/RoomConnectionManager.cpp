/*
 * Makes one attempt at joining a room per scene load and then guards the connection. Creation
 * starts a connection check and a seconds counter, picks a server entry and schedules the connect,
 * whose callback spawns the avatar. That spawn sets the flag without which the per-frame ping and
 * disconnect rules do not run. The preferences "SGM" and "skibidinew" carry the attempt count and
 * elapsed seconds over a scene reload.
 */
#include "room/RoomConnectionManager.h"

#include <charconv>
#include <string_view>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ParentConstraint.h"
#include "engine/PrefStore.h"
#include "room/AvatarController.h"

namespace arena {

namespace {

// Shows prefix, the number and suffix on `label`. The corner labels read the same frame after
// frame, so the text is only written when it differs, and never built in a string of its own.
void ShowNumber(TextLabel& label, std::string_view prefix, int number, std::string_view suffix) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  std::string_view middle(digits, static_cast<std::size_t>(end - digits));
  std::string_view shown = label.text;
  // The length test must come first: it keeps the start of each substr inside the text, where a
  // start past the end would throw. "Room 4" passes it with 5 + 1 + 0 = 6 characters.
  if (shown.size() == prefix.size() + middle.size() + suffix.size() &&
      shown.substr(0, prefix.size()) == prefix &&
      shown.substr(prefix.size(), middle.size()) == middle &&
      shown.substr(prefix.size() + middle.size()) == suffix) {
    return;
  }
  label.text.assign(prefix).append(middle).append(suffix);
}

}  // namespace

void RoomConnectionManager::OnCreate() {
  PrefStore& prefs = engine().prefs();
  Invoke(&RoomConnectionManager::CheckConnection, kWatchdogDelay);
  elapsedSeconds = prefs.GetInt("skibidinew");
  Invoke(&RoomConnectionManager::TickElapsed, 0);
  roomClient = gameObject().GetComponent<net::RoomClient>();
  if (roomClient && connector) roomClient->SetConnector(connector.get());

  groupAppSettings.clear();
  std::size_t n = Server.size();
  std::size_t rows = (n + 15) / 16;
  // Each row is filled to 32 entries by wrapping round the list, so any day from 1 to 31 is a
  // valid index. With 20 entries, row 1 on day 5 holds Server[(32 + 5) % 20], entry 17. An empty
  // list gives no rows, so the modulo by zero is never reached and every row number is refused
  // below.
  for (std::size_t g = 0; g < rows; ++g) {
    std::vector<net::AppSettings>& row = groupAppSettings.emplace_back();
    for (std::size_t k = 0; k < kRowLength; ++k) row.push_back(Server[(kRowLength * g + k) % n]);
  }

  int day = engine().LocalDayOfMonth();
  int r = prefs.GetInt("Server");
  if (r < 0 || static_cast<std::size_t>(r) >= groupAppSettings.size()) {
    // No connection is attempted; the watchdog's retries and "Train" follow as for a dead server.
    engine().log().Error("room settings: the settings row " + std::to_string(r) +
                         " (preference \"Server\") is not in the table of " +
                         std::to_string(groupAppSettings.size()) + " rows built from " +
                         std::to_string(n) + " server entries");
    return;
  }
  chosen_ = groupAppSettings[static_cast<std::size_t>(r)][static_cast<std::size_t>(day)];
  if (roomClient) roomClient->SetAppSettings(*chosen_);
  engine().log().Debug("serverIndex" + chosen_->name);
  Invoke(&RoomConnectionManager::Connect, kConnectDelay);
}

void RoomConnectionManager::Connect() {
  net::RoomClient* client = roomClient.get();
  if (client == nullptr) {
    engine().log().Error("RoomConnectionManager: no room client on \"" + gameObject().name() +
                         "\"");
    return;
  }
  // Registered before either Connect call, so that even a join that completes at once finds its
  // handler.
  client->AddConnectedToRoomHandler(
      [this](net::RoomClient& c, net::Room& room) { DidConnectToRoom(c, room); }, this);
  PrefStore& prefs = engine().prefs();
  std::string room = std::to_string(prefs.GetInt("Room"));
  // With "Room" 4 and "SGM" 1 the online name is "41", while offline it is plain "4".
  if (offlineMode) {
    client->Connect(room, {.offlineMode = true});
  } else {
    client->Connect(room + std::to_string(prefs.GetInt("SGM")));
  }
}

void RoomConnectionManager::DidConnectToRoom(net::RoomClient& client, net::Room& /*room*/) {
  std::string templateName = avatarTemplate ? avatarTemplate->name() : "";
  GameObject* avatar = client.Instantiate(
      templateName,
      {.ownedByClient = true, .preventOwnershipTakeover = true, .useInstance = &client});
  for (const Ref<GameObject>& o : {playercount, uicount}) {
    if (o) o->SetActive(true);
  }
  if (hiddenOnConnect) hiddenOnConnect->SetActive(false);
  for (const Ref<GameObject>& o : {shownOnConnectA, shownOnConnectB}) {
    if (o) o->SetActive(true);
  }
  // Without an avatar spawned_ stays false, and OnFrame keeps stopping before its ping and
  // disconnect rules. With one, the flag is set ahead of the camera checks, so a missing
  // controller or camera does not switch off the disconnect rule.
  if (avatar == nullptr) return;
  spawned_ = true;
  localAvatar = avatar->GetComponent<AvatarController>();
  if (!localAvatar || !sceneCamera) return;
  auto* constraint = sceneCamera->GetComponent<ParentConstraint>();
  if (constraint == nullptr || !localAvatar->cameraTarget) return;
  int source = constraint->AddSource(localAvatar->cameraTarget, 1);
  constraint->SetTranslationOffset(source, {0, 5.5f, -29.2f});
  constraint->SetRotationOffset(source, {15, 0, 0});
}

void RoomConnectionManager::CheckConnection() {
  PrefStore& prefs = engine().prefs();
  if (roomClient && roomClient->connected()) {
    prefs.SetInt("SGM", 0);
    prefs.SetInt("skibidinew", 0);
    return;
  }
  // A stored 0 becomes 1 and 1 becomes 2, each with a reload; finding 2 gives up and clears both
  // counters, so the next visit starts afresh.
  int attempts = prefs.GetInt("SGM");
  if (attempts > 1) {
    prefs.SetInt("SGM", 0);
    prefs.SetInt("skibidinew", 0);
    prefs.SetInt("kntl", 1);
    engine().LoadScene("Train");
    return;
  }
  prefs.SetInt("SGM", attempts + 1);
  engine().LoadScene("SampleScene");
}

void RoomConnectionManager::TickElapsed() {
  ++elapsedSeconds;
  if (TextLabel* label = elapsedText.get()) {
    label->text = (elapsedSeconds <= 9 ? "0" : "") + std::to_string(elapsedSeconds);
  }
  // Stored on every tick so that OnCreate can resume the count after a reload.
  engine().prefs().SetInt("skibidinew", elapsedSeconds);
  Invoke(&RoomConnectionManager::TickElapsed, 1);
}

void RoomConnectionManager::Disconnectd() {
  engine().LoadScene("Lag");
}

void RoomConnectionManager::OnFrame() {
  Engine& e = engine();
  if (TextLabel* label = roomText.get()) ShowNumber(*label, "Room ", e.prefs().GetInt("Room"), "");
  // With no client the -1 becomes q = -0.25, which the cast truncates to 0, so the label reads "0
  // ms".
  float ping = roomClient ? roomClient->ping() : -1;
  float q = ping * 0.25f;
  if (TextLabel* label = pingText.get()) ShowNumber(*label, "", static_cast<int>(q), " ms");
  if (q > 110) e.log().Debug("ping " + std::to_string(q) + " ms");
  if (!spawned_) return;
  UpdatePing(q);
  if (!roomClient || roomClient->disconnected()) {
    e.log().Debug("room connection lost");
    e.LoadScene("Lag");
  }
}

// A q of 80 gives a multiplier of 0.5, and 120 gives 0.25. From 71 to 100 a leave is neither
// scheduled nor cancelled: one begun at 120 still fires if q only falls to 90.
void RoomConnectionManager::UpdatePing(float q) {
  if (AvatarController* avatar = localAvatar.get()) {
    if (q > 70 && q < 101) {
      avatar->LagMultiplier = 40 / q;
      if (pingIndicator) pingIndicator->Play("YellowPing");
    } else if (q < 81) {
      avatar->LagMultiplier = 1;
    }
    if (q > 100) {
      avatar->LagMultiplier = 30 / q;
      // Keeps later high frames from scheduling further leaves, so the 8 s run from the first one.
      // Dropping below 71 clears the flag, and the next spike gets a full delay again.
      if (!leavePending) {
        Invoke(&RoomConnectionManager::Disconnectd, kHighPingLeaveDelay);
        leaveScheduled_ = true;
        leavePending = true;
      }
      if (pingIndicator) pingIndicator->Play("RedPing");
    } else if (q < 71) {
      if (pingIndicator) pingIndicator->Play("GreenPink");
      leavePending = false;
      // A cancel reads through every pending call of the engine; with no leave scheduled since
      // the last one there is nothing to find.
      if (leaveScheduled_) {
        CancelInvoke(&RoomConnectionManager::Disconnectd);
        leaveScheduled_ = false;
      }
    }
  }
}

}  // namespace arena
