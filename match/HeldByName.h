#pragma once
// A component found through its object's name and held between look-ups, for code that looks
// every frame: a look-up by name scans the whole scene. The held one serves while it is still
// the live, active object of that name; scenes hold one object of each such name.

#include <string_view>

#include "engine/Engine.h"
#include "engine/SameString.h"

namespace arena {

template <class T>
T* FindHeld(const Engine& engine, Ref<T>& held, std::string_view name) {
  if (T* t = held.get()) {
    const GameObject& o = t->gameObject();
    if (!t->IsPendingDestroy() && !o.IsPendingDestroy() && o.activeInHierarchy() &&
        SameString(o.name(), name)) {
      return t;
    }
  }
  GameObject* o = engine.Find(std::string(name));
  held = o == nullptr ? nullptr : o->template GetComponent<T>();
  return held.get();
}

}  // namespace arena
