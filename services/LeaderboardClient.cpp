/*
 * Turns each leaderboard operation into one web request and its JSON answer into a callback.
 * BoardUrl gives the address that all requests start from, and ParseAnswer and ReadEntry check the
 * answer before a result is passed on. Failures go to the error callback, and either callback may
 * be left empty. Personal lookup and deletion use the id stored by Initialize, while an upload
 * reads the preference afresh, so Initialize has to come first and be repeated when the room
 * changes.
 */
#include "services/LeaderboardClient.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Web.h"

namespace arena::services {

namespace {

// Reads one entry of the service's answer; false when a field is missing or of the wrong type.
bool ReadEntry(const nlohmann::json& j, LeaderboardEntry& e) {
  if (!j.is_object()) return false;
  auto text = [&](const char* k, std::string& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  // Generic in its output so that it serves both the int fields and the 64-bit Date; the reference
  // is stripped because get needs a plain value type.
  auto integer = [&](const char* k, auto& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<std::remove_reference_t<decltype(out)>>();
    return true;
  };
  // Reading stops at the first bad field, and the fields before it are already written by then, so
  // callers drop the entry on false.
  return text("Username", e.Username) && integer("Score", e.Score) && integer("Date", e.Date) &&
         text("Extra", e.Extra) && integer("Rank", e.Rank) && text("UserGuid", e.UserGuid);
}

// With exceptions turned off, malformed text yields a discarded value instead of a throw. That
// value is not an object, so the is_object checks in the callers and in ReadEntry reject it.
nlohmann::json ParseAnswer(const WebResponse& r) {
  return nlohmann::json::parse(r.body, nullptr, false);
}

}  // namespace

// The engine and the owner are held by reference and must outlive the client. The user id stays
// empty until Initialize runs.
LeaderboardClient::LeaderboardClient(Engine& engine, const Object& owner, std::string baseUrl)
    : engine_(engine), owner_(owner), baseUrl_(std::move(baseUrl)) {}

// A number's decimal text is never empty, so initialized() is true from here on, even for room 0.
void LeaderboardClient::Initialize() {
  userGuid_ = std::to_string(engine_.prefs().GetInt("Room"));
}

void LeaderboardClient::ResetPlayer() {
  userGuid_.clear();
  Initialize();
}

// Nothing is put between the base and the key, so baseUrl_ must bring its own trailing separator:
// base "x/" and key "k" give "x/k/entries".
std::string LeaderboardClient::BoardUrl(const std::string& publicKey) const {
  return baseUrl_ + Web::Escape(publicKey) + "/entries";
}

void LeaderboardClient::UploadNewEntry(const std::string& publicKey, const std::string& username,
                                       int score, const std::string& extra,
                                       std::function<void(bool)> done, ErrorCallback error) {
  // The length is counted in bytes: 127 pass and 128 are refused, and a non-ASCII letter in UTF-8
  // takes more than one.
  if (username.empty() || username.size() >= kMaxUsernameLength) {
    if (error) error("leaderboard upload refused: the name must have 1 to 127 characters");
    return;
  }
  if (!initialized()) {
    if (error) error("leaderboard upload refused: the client has no user id yet");
    return;
  }
  // The room in "Room" now, not the one the client started with.
  std::string user = std::to_string(engine_.prefs().GetInt("Room"));
  FormFields fields = {{"username", username},
                       {"score", std::to_string(score)},
                       {"extra", extra},
                       {"userGuid", user}};
  engine_.web().PostForm(BoardUrl(publicKey), fields, &owner_,
                         [done = std::move(done), error = std::move(error)](const WebResponse& r) {
                           if (!r.ok()) {
                             if (error) error("leaderboard upload failed: " + r.Describe());
                             return;
                           }
                           auto j = ParseAnswer(r);
                           // A successful response without a "stored" field, or one that is not a
                           // JSON object, counts as not stored: done receives false and error is
                           // not called.
                           bool stored = j.is_object() && j.value("stored", false);
                           if (done) done(stored);
                         });
}

void LeaderboardClient::GetEntries(const std::string& publicKey,
                                   const LeaderboardSearchQuery& query,
                                   std::function<void(const std::vector<LeaderboardEntry>&)> done,
                                   ErrorCallback error) {
  // Skip 20, Take 10, Username "ann" and TimePeriod 7 give
  // "?skip=20&take=10&username=ann&timePeriod=7". Only the name is escaped, as the rest are plain
  // numbers.
  std::string url = BoardUrl(publicKey) + "?skip=" + std::to_string(query.Skip) +
                    "&take=" + std::to_string(query.Take) +
                    "&username=" + Web::Escape(query.Username) +
                    "&timePeriod=" + std::to_string(query.TimePeriod);
  engine_.web().Get(url, &owner_,
                    [done = std::move(done), error = std::move(error)](const WebResponse& r) {
                      if (!r.ok()) {
                        if (error) error("leaderboard query failed: " + r.Describe());
                        return;
                      }
                      auto j = ParseAnswer(r);
                      std::vector<LeaderboardEntry> entries;
                      // The order of the tests matters: contains guards the [] lookup, which would
                      // otherwise insert a null member into this non-const object.
                      bool good = j.is_object() && j.contains("entries") && j["entries"].is_array();
                      if (good) {
                        for (const auto& item : j["entries"]) {
                          LeaderboardEntry e;
                          // One unreadable entry rejects the whole answer, so done never sees a
                          // partial list. An empty array is good and yields an empty list.
                          if (!ReadEntry(item, e)) {
                            good = false;
                            break;
                          }
                          entries.push_back(std::move(e));
                        }
                      }
                      if (!good) {
                        if (error)
                          error("leaderboard query failed: the answer is not a list of entries");
                        return;
                      }
                      if (done) done(entries);
                    });
}

void LeaderboardClient::GetPersonalEntry(const std::string& publicKey,
                                         std::function<void(const LeaderboardEntry&)> done,
                                         ErrorCallback error) {
  engine_.web().Get(BoardUrl(publicKey) + "/" + Web::Escape(userGuid_), &owner_,
                    [done = std::move(done), error = std::move(error)](const WebResponse& r) {
                      LeaderboardEntry e;
                      if (!r.ok()) {
                        if (error) error("personal entry failed: " + r.Describe());
                      } else if (!ReadEntry(ParseAnswer(r), e)) {
                        if (error) error("personal entry failed: the answer is not an entry");
                      } else if (done) {
                        done(e);
                      }
                    });
}

void LeaderboardClient::DeleteEntry(const std::string& publicKey, std::function<void(bool)> done,
                                    ErrorCallback error) {
  engine_.web().Delete(BoardUrl(publicKey) + "/" + Web::Escape(userGuid_), &owner_,
                       [done = std::move(done), error = std::move(error)](const WebResponse& r) {
                         if (!r.ok()) {
                           if (error) error("entry deletion failed: " + r.Describe());
                           return;
                         }
                         auto j = ParseAnswer(r);
                         // As with an upload, an answer without "deleted" reports false through
                         // done, not through error.
                         if (done) done(j.is_object() && j.value("deleted", false));
                       });
}

}  // namespace arena::services
