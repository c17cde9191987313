#pragma once
// Where the game's online services live: the room board's leaderboard service and its public
// key, the cloud save database, the remote configuration record and the web form. Read from a
// data file at start (content/services.json ships the addresses of a local `arena services`)
// and validated there, so a wrong address fails loudly before any scene asks for it.

#include <stdexcept>
#include <string>
#include <string_view>

namespace arena::services {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServicesSettings {
  // Base address of the leaderboard service; ends with "/".
  std::string leaderboardBaseUrl;
  // The room board's leaderboard: 64 lowercase hexadecimal characters.
  std::string roomBoardPublicKey;
  // Base address of the cloud save records; ends with "/".
  std::string databaseBaseUrl;
  // Address of the remote configuration record.
  std::string configUrl;
  // Response address of the web form.
  std::string formUrl;

  // Reads the JSON text of a settings file; throws SettingsError naming what is wrong.
  static ServicesSettings Parse(std::string_view json, const std::string& source = "settings");
  static ServicesSettings LoadFile(const std::string& path);
  // Throws SettingsError when a field is missing or malformed.
  void Validate(const std::string& source = "settings") const;
};

// True for 64 lowercase hexadecimal characters.
bool IsPublicKey(std::string_view key);

}  // namespace arena::services
