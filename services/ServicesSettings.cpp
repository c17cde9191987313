/*
 * Turns the JSON text of a settings file into a ServicesSettings, or throws a SettingsError that
 * starts with the source's name. LoadFile reads the file and passes its text to Parse, Parse
 * copies the five required strings, and Validate then checks their form, so a caller of either
 * gets checked settings or an exception. Validate can also be called alone, for settings built in
 * code.
 */
#include "services/ServicesSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace arena::services {

namespace {

bool IsHttpAddress(const std::string& url) {
  auto startsWith = [&](std::string_view p) { return url.rfind(p, 0) == 0; };
  std::size_t scheme = startsWith("http://") ? 7 : startsWith("https://") ? 8 : 0;
  if (scheme == 0 || url.size() <= scheme) return false;
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) return false;
  }
  return url[scheme] != '/';
}

}  // namespace

bool IsPublicKey(std::string_view key) {
  if (key.size() != 64) return false;
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void ServicesSettings::Validate(const std::string& source) const {
  auto fail = [&](const std::string& what) { throw SettingsError(source + ": " + what); };
  struct Address {
    const char* name;
    const std::string& value;
    bool base;
  };
  for (const Address& a :
       {Address{"leaderboardBaseUrl", leaderboardBaseUrl, true},
        Address{"databaseBaseUrl", databaseBaseUrl, true}, Address{"configUrl", configUrl, false},
        Address{"formUrl", formUrl, false}}) {
    if (!IsHttpAddress(a.value))
      fail(std::string(a.name) + " must be an http:// or https:// address, not \"" + a.value +
           "\"");
    // back() needs a non-empty string, which the address check above has ensured.
    if (a.base && a.value.back() != '/') fail(std::string(a.name) + " must end with \"/\"");
  }
  if (!IsPublicKey(roomBoardPublicKey))
    fail("roomBoardPublicKey must be 64 lowercase hexadecimal characters");
}

ServicesSettings ServicesSettings::Parse(std::string_view json, const std::string& source) {
  // With exceptions off, bad JSON comes back as a discarded value, so it too is reported as a
  // SettingsError.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw SettingsError(source + ": not a JSON object");
  ServicesSettings s;
  auto field = [&](const char* name, std::string& out) {
    auto it = doc.find(name);
    if (it == doc.end() || !it->is_string())
      throw SettingsError(source + ": \"" + name + "\" is missing or not a string");
    out = it->get<std::string>();
  };
  field("leaderboardBaseUrl", s.leaderboardBaseUrl);
  field("roomBoardPublicKey", s.roomBoardPublicKey);
  field("databaseBaseUrl", s.databaseBaseUrl);
  field("configUrl", s.configUrl);
  field("formUrl", s.formUrl);
  s.Validate(source);
  return s;
}

ServicesSettings ServicesSettings::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SettingsError(path + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path);
}

}  // namespace arena::services
