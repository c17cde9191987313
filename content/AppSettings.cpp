/*
 * Turns the JSON settings document into the flat server list and send rate that the room client
 * uses. AppSettingsPath picks the file, LoadAppSettings reads it whole, and ParseAppSettings
 * checks and converts the text. Checking is strict: an unknown key, a wrong type or an
 * out-of-range value throws AppSettingsError at the first problem, so a caller never receives
 * half-read settings.
 */
#include "content/AppSettings.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/ContentFolder.h"
#include "net/link/EnetTransport.h"

namespace arena {

namespace {

using nlohmann::json;

// The limit holds for one entry: 4096 copies fill 256 rows of 16. Several entries together may
// exceed it.
constexpr float kMaxSendRate = 1000;
// The room connection manager builds one row of the settings table per 16 entries, so a list
// that serves rooms 0..R stands at least 16 (R + 1) times; "copies" says so without a file of
// identical lines.
constexpr int kMaxCopies = 4096;

// The server address forms the room client's connectors understand.
bool ValidAddress(const std::string& address, std::string& why) {
  // The prefix "loopback:" is 9 characters long, so a longer address has a name after the colon.
  // Everything else goes to ParseUdpAddress, which fills in why on refusal.
  if (address.rfind("loopback:", 0) == 0) {
    if (address.size() > 9) return true;
    why = "names no in-process network";
    return false;
  }
  net::UdpAddress udp;
  return net::ParseUdpAddress(address, udp, why);
}

// An absent optional field comes back as an empty string, while a present one must be a string
// whether required or not.
std::string Field(const json& entry, const char* key, bool required, const std::string& where) {
  auto it = entry.find(key);
  if (it == entry.end()) {
    if (required) throw AppSettingsError(where + ": \"" + key + "\" is missing");
    return {};
  }
  if (!it->is_string()) throw AppSettingsError(where + ": \"" + key + "\" is not a string");
  return it->get<std::string>();
}

}  // namespace

RoomSettings ParseAppSettings(std::string_view text, const std::string& source) {
  // With exceptions turned off, a syntax error yields a discarded value, which becomes an
  // AppSettingsError instead of the library's own exception type.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) throw AppSettingsError(source + ": not valid JSON");
  if (!doc.is_object()) throw AppSettingsError(source + ": expected an object");
  // Refusing unknown keys catches a misspelling such as "server", which would otherwise pass
  // unnoticed.
  for (const auto& [key, value] : doc.items()) {
    if (key != "servers" && key != "sendRate") {
      throw AppSettingsError(source + ": unknown setting \"" + key + "\" (servers, sendRate)");
    }
  }
  RoomSettings settings;
  auto servers = doc.find("servers");
  if (servers == doc.end() || !servers->is_array() || servers->empty()) {
    throw AppSettingsError(source + ": \"servers\" must list at least one server entry");
  }
  for (std::size_t i = 0; i < servers->size(); ++i) {
    const json& entry = (*servers)[i];
    std::string where = source + ": server entry " + std::to_string(i);
    if (!entry.is_object()) throw AppSettingsError(where + " is not an object");
    for (const auto& [key, value] : entry.items()) {
      if (key != "name" && key != "appKey" && key != "serverAddress" && key != "copies") {
        throw AppSettingsError(where + ": unknown field \"" + key +
                               "\" (name, appKey, serverAddress, copies)");
      }
    }
    net::AppSettings s;
    s.name = Field(entry, "name", true, where);
    s.appKey = Field(entry, "appKey", false, where);
    s.serverAddress = Field(entry, "serverAddress", true, where);
    if (s.name.empty()) throw AppSettingsError(where + ": \"name\" is empty");
    std::string why;
    if (!ValidAddress(s.serverAddress, why)) {
      throw AppSettingsError(where + " (\"" + s.name + "\"): server address \"" + s.serverAddress +
                             "\": " + why);
    }
    int copies = 1;
    if (auto c = entry.find("copies"); c != entry.end()) {
      // The range is checked as long long before the narrowing to int below. A value written with
      // a fraction, such as 1.5, fails the integer test.
      if (!c->is_number_integer() || c->get<long long>() < 1 || c->get<long long>() > kMaxCopies) {
        throw AppSettingsError(where + " (\"" + s.name + "\"): \"copies\" must be a whole number " +
                               "from 1 to " + std::to_string(kMaxCopies));
      }
      copies = c->get<int>();
    }
    // Copies stand next to each other in file order: "a" with 3 copies followed by "b" gives a, a,
    // a, b. Order matters, since the list is later cut into rows of 16.
    settings.servers.insert(settings.servers.end(), static_cast<std::size_t>(copies), s);
  }
  if (auto rate = doc.find("sendRate"); rate != doc.end()) {
    if (!rate->is_number() || !(rate->get<double>() > 0) || rate->get<double>() > kMaxSendRate) {
      throw AppSettingsError(source +
                             ": \"sendRate\" must be a number of sends per second above 0 "
                             "and at most 1000");
    }
    // Without a "sendRate" key the default from RoomSettings stays in force.
    settings.sendRate = rate->get<float>();
  }
  return settings;
}

RoomSettings LoadAppSettings(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AppSettingsError(path.string() + ": cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw AppSettingsError(path.string() + ": cannot be read");
  return ParseAppSettings(text.str(), path.string());
}

// The first non-empty choice wins, and an environment variable set to an empty value counts as
// unset. The file's existence is not checked here; LoadAppSettings reports that.
std::filesystem::path AppSettingsPath(std::string_view commandLine) {
  if (!commandLine.empty()) return std::filesystem::path(commandLine);
  if (const char* env = std::getenv(kAppSettingsEnv); env != nullptr && *env != '\0') return env;
  return ContentDataDir() / kAppSettingsFile;
}

}  // namespace arena
