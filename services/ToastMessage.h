#pragma once
// The toast widget as the game uses it: a short message with the widget's defaults (black, at
// the bottom centre, for 2 seconds).

#include <string>

namespace arena {
class Engine;
}

namespace arena::services {

constexpr double kToastSeconds = 2;

void ShowToast(Engine& engine, std::string message);

}  // namespace arena::services
