#pragma once
// Stand-in until the services branch lands: counts the marks the match asks for.

#include "engine/Component.h"

namespace arena {

class LeaderboardShowcase : public Component {
 public:
  void MarkRoomRunning() { ++runningMarks; }
  void MarkRoomFree() { ++freeMarks; }
  int runningMarks = 0;
  int freeMarks = 0;
};

}  // namespace arena
