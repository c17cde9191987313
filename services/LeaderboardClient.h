#pragma once
// Client of the leaderboard service, as the room board uses it. Its user id is the room number:
// Initialize takes the decimal text of the preference "Room", and every upload sends the
// decimal text of "Room" at the moment of the upload. All operations are asynchronous through
// the engine's web facility; callbacks run on the engine's thread in a later frame, and never
// once `owner` is destroyed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace arena {
class Engine;
}

namespace arena::services {

struct LeaderboardEntry {
  std::string Username;
  int Score = 0;
  std::uint64_t Date = 0;  // seconds since 1970-01-01 00:00:00 UTC of the last upload
  std::string Extra;
  int Rank = 0;
  std::string UserGuid;
};

struct LeaderboardSearchQuery {
  int Skip = 0;
  int Take = 0;
  std::string Username;  // empty: no filter
  int TimePeriod = 0;    // in days; 0: all time
};

// Longest name the client sends is one short of this.
constexpr std::size_t kMaxUsernameLength = 128;

class LeaderboardClient {
 public:
  using ErrorCallback = std::function<void(const std::string&)>;

  LeaderboardClient(Engine& engine, const Object& owner, std::string baseUrl);

  // Takes the user id from the preference "Room".
  void Initialize();
  const std::string& userGuid() const { return userGuid_; }
  bool initialized() const { return !userGuid_.empty(); }

  // Refuses an empty name, one of kMaxUsernameLength characters or more, and an upload before
  // the client has a user id: the error callback runs at once and nothing is sent.
  void UploadNewEntry(const std::string& publicKey, const std::string& username, int score,
                      const std::string& extra, std::function<void(bool)> done,
                      ErrorCallback error);
  void GetEntries(const std::string& publicKey, const LeaderboardSearchQuery& query,
                  std::function<void(const std::vector<LeaderboardEntry>&)> done,
                  ErrorCallback error);
  void GetPersonalEntry(const std::string& publicKey,
                        std::function<void(const LeaderboardEntry&)> done, ErrorCallback error);
  void DeleteEntry(const std::string& publicKey, std::function<void(bool)> done,
                   ErrorCallback error);
  // Forgets the stored user id and initialises again.
  void ResetPlayer();

 private:
  std::string BoardUrl(const std::string& publicKey) const;

  Engine& engine_;
  const Object& owner_;
  std::string baseUrl_;
  std::string userGuid_;
};

}  // namespace arena::services
