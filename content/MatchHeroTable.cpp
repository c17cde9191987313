/*
 * Turns the hero JSON into a MatchHeroTable, or stops with a MatchHeroTableError at the first
 * thing wrong. LoadMatchHeroTable reads a whole file and hands its text to ParseMatchHeroTable,
 * which checks each value before storing it, so a caller gets either a full table or an exception.
 * Heroes keep the file's order, and the per-stat lists are copied out of them in that order, so
 * one hero index fits them all.
 */
#include "content/MatchHeroTable.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace arena {
namespace {

using nlohmann::json;

// Being [[noreturn]], this ends the caller's checks: the code after a failed test can use the
// iterator or value without an else.
[[noreturn]] void Fail(const std::string& source, const std::string& what) {
  throw MatchHeroTableError(source + ": " + what);
}

// The number is read as 64 bits and compared with lo..hi before it is narrowed, so the final cast
// cannot cut it. Both bounds are accepted: with 1..100000, 100000 passes and 100001 fails. A value
// written as 5.0 is a floating number to the JSON library and is refused.
std::int32_t Int(const json& o, const char* field, std::int32_t lo, std::int32_t hi,
                 const std::string& source, const std::string& where) {
  auto it = o.find(field);
  if (it == o.end()) Fail(source, where + ": \"" + field + "\" is missing");
  if (!it->is_number_integer()) Fail(source, where + ": \"" + field + "\" must be a whole number");
  const auto v = it->get<std::int64_t>();
  if (v < lo || v > hi) {
    Fail(source, where + ": \"" + field + "\" is " + std::to_string(v) + ", outside " +
                     std::to_string(lo) + ".." + std::to_string(hi));
  }
  return static_cast<std::int32_t>(v);
}

bool Bool(const json& o, const char* field, const std::string& source, const std::string& where) {
  auto it = o.find(field);
  if (it == o.end() || !it->is_boolean()) {
    Fail(source, where + ": \"" + field + "\" must be true or false");
  }
  return it->get<bool>();
}

// The field is a pointer to member, so one loop serves all the stats. The result is a fresh copy;
// later changes to the heroes do not reach it.
template <class T, class F>
std::vector<T> Column(const std::vector<HeroStats>& heroes, F field) {
  std::vector<T> out;
  for (const HeroStats& h : heroes) out.push_back(h.*field);
  return out;
}

}  // namespace

std::vector<std::int32_t> MatchHeroTable::StartHealth() const {
  return Column<std::int32_t>(heroes, &HeroStats::startHealth);
}
std::vector<std::int32_t> MatchHeroTable::MaxHealth() const {
  return Column<std::int32_t>(heroes, &HeroStats::maxHealth);
}
std::vector<std::int32_t> MatchHeroTable::BasicDamage() const {
  return Column<std::int32_t>(heroes, &HeroStats::basicDamage);
}
std::vector<std::int32_t> MatchHeroTable::SkillDamage() const {
  return Column<std::int32_t>(heroes, &HeroStats::skillDamage);
}
std::vector<float> MatchHeroTable::Cooldowns() const {
  return Column<float>(heroes, &HeroStats::cooldown);
}

std::string MatchHeroTablePath() {
  std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path();
  // A variable that is set but empty counts as unset. Without it the folder comes from __FILE__,
  // the path known when this was compiled.
  if (const char* env = std::getenv("ARENA_CONTENT_DIR"); env != nullptr && *env != '\0') dir = env;
  return (dir / "MatchHeroes.json").string();
}

MatchHeroTable LoadMatchHeroTable(const std::string& path, int heroCount) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw MatchHeroTableError(path + ": cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseMatchHeroTable(text.str(), path, heroCount);
}

MatchHeroTable ParseMatchHeroTable(std::string_view text, const std::string& source,
                                   int heroCount) {
  // The last argument turns the parser's exceptions off; bad text comes back as a discarded value
  // and leaves through Fail like the other errors.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) Fail(source, "not valid JSON");
  if (!doc.is_object()) Fail(source, "the table must be a JSON object");
  MatchHeroTable table;
  constexpr std::int32_t kBig = 100000;
  table.speedBonus = Int(doc, "speedBonus", -44, 1000, source, "the table");
  auto heroes = doc.find("heroes");
  if (heroes == doc.end() || !heroes->is_array()) Fail(source, "\"heroes\" must be a list");
  if (static_cast<int>(heroes->size()) != heroCount) {
    Fail(source, "\"heroes\" has " + std::to_string(heroes->size()) + " entries; the avatar has " +
                     std::to_string(heroCount) + " heroes");
  }
  for (std::size_t i = 0; i < heroes->size(); ++i) {
    const json& h = (*heroes)[i];
    const std::string where = "hero " + std::to_string(i);
    if (!h.is_object()) Fail(source, where + " must be an object");
    HeroStats s;
    auto name = h.find("name");
    // The type is tested before get, which would otherwise throw the JSON library's own exception
    // instead of one naming the hero.
    if (name == h.end() || !name->is_string() || name->get<std::string>().empty()) {
      Fail(source, where + ": \"name\" must be a text");
    }
    s.name = name->get<std::string>();
    s.startHealth = Int(h, "startHealth", 1, kBig, source, where);
    s.maxHealth = Int(h, "maxHealth", 1, kBig, source, where);
    s.basicDamage = Int(h, "basicDamage", 0, kBig, source, where);
    s.skillDamage = Int(h, "skillDamage", 0, kBig, source, where);
    auto cooldown = h.find("cooldown");
    // Zero is refused and exactly 600 is accepted; fractions such as 0.5 are allowed here, unlike
    // in the whole-number fields.
    if (cooldown == h.end() || !cooldown->is_number() || cooldown->get<double>() <= 0 ||
        cooldown->get<double>() > 600) {
      Fail(source, where + ": \"cooldown\" must be seconds above 0, at most 600");
    }
    s.cooldown = cooldown->get<float>();
    s.mage = Bool(h, "mage", source, where);
    s.sprinter = Bool(h, "sprinter", source, where);
    table.heroes.push_back(std::move(s));
  }
  return table;
}

}  // namespace arena
