#pragma once
// The team codes and the two tests applied to them, member gathering, and the local avatar.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SameString.h"

namespace arena {

class Engine;
class TeamMember;

inline constexpr const char* kRedCode = "xkdrkr";
inline constexpr const char* kBlueCode = "xkdrkb";
inline constexpr const char* kTeamMark = "xkdrk";
// Tags of team parts and attack objects.
inline constexpr const char* kBlueTag = "Finish";
inline constexpr const char* kRedTag = "GameController";
inline constexpr const char* kPlayerTag = "Player";

// Tested on every frame and trigger contact: compared in place, a few word compares.
inline bool HasTag(const GameObject& object, std::string_view tag) {
  return SameString(object.tag(), tag);
}

// Side test: any "b" in the code is Blue, everything else (the empty code too) is Red.
inline bool IsBlueSide(std::string_view code) {
  for (char c : code) {
    if (c == 'b') return true;
  }
  return false;
}
inline bool HasTeam(std::string_view code) {
  const std::string_view mark = kTeamMark;
  for (std::size_t i = 0; i + mark.size() <= code.size(); ++i) {
    if (SameString(code.substr(i, mark.size()), mark)) return true;
  }
  return false;
}
// The tag a side's own parts carry.
inline const char* TeamTag(std::string_view code) {
  return IsBlueSide(code) ? kBlueTag : kRedTag;
}

// This frame's members by exact code: Red "xkdrkr", Blue "xkdrkb"; other codes count for neither.
struct TeamLists {
  std::vector<TeamMember*> red;
  std::vector<TeamMember*> blue;
};
TeamLists GatherMembers(const Engine& engine);

// Member gathering for a component that does it every frame: the avatars' TeamMember look-ups
// are kept and redone only when the set of "Player" objects changes; codes are read fresh.
// Refresh once per pass (it is the one tag look-up), then read as often as the pass needs.
class MemberIndex {
 public:
  void Refresh(const Engine& engine) {
    // Nothing tagged, destroyed, reparented, switched or given components since the last look:
    // the check every pass makes, kept in line and apart from the look itself.
    if (&engine != seenEngine_ || engine.sceneStamp() != seenStamp_) Rebuild(engine);
  }
  // This frame's members by exact code, as GatherMembers; valid until the next Refresh.
  const TeamLists& Gather();
  // The locally owned member, as LocalMember.
  TeamMember* Local() const;
  // Every avatar's member, whatever its code, in the engine's order; valid until the next Refresh.
  const std::vector<TeamMember*>& All() const { return members_; }
  // Whether any "Player" object, member or not, was there at the last Refresh.
  bool anyPlayer() const { return players_ != 0; }

 private:
  void Rebuild(const Engine& engine);
  // The members of the "Player" objects, in the engine's order, as the last look found them.
  // Held as plain pointers between passes: none of them can be destroyed, nor marked for it,
  // without the scene stamp moving, and then the next Refresh looks again.
  std::vector<TeamMember*> members_;
  std::size_t players_ = 0;
  // Reused from pass to pass, so reading the lists allocates nothing once they have grown.
  TeamLists lists_;
  std::vector<GameObject*> scratch_;  // this pass's "Player" objects
  // The engine and its scene stamp at the last look-up.
  const Engine* seenEngine_ = nullptr;
  std::uint64_t seenStamp_ = 0;
};

// True when the object's networked view (on it or a parent) is owned by this peer.
bool IsLocallyOwned(const GameObject& object);
// The first avatar ("Player") owned by this peer that carries a TeamMember, or null.
TeamMember* LocalMember(const Engine& engine);

}  // namespace arena
