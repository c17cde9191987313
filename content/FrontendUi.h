#pragma once
// Small builders for screen widgets, so the scene builders read as a layout. Every widget gets a
// RectTransform with its place on a 1280 x 720 screen (origin at the centre, y up) and keeps its
// caption in a TextLabel on the same object, which is what the client draws.

#include <string>
#include <utility>

#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/SoundSource.h"
#include "engine/TextLabel.h"
#include "frontend/btnclk.h"

namespace arena::ui {

// Coins and amounts of coins are shown in yellow.
inline const Color kYellow(1, 0.92f, 0.016f, 1);

inline GameObject& Panel(Engine& e, const std::string& name, GameObject* parent = nullptr,
                         float x = 0, float y = 0) {
  GameObject& o = e.CreateObject(name, parent);
  o.AddComponent<RectTransform>().anchoredPosition = Vector3(x, y, 0);
  return o;
}

inline TextLabel& Label(Engine& e, const std::string& name, const std::string& text, float x,
                        float y, GameObject* parent = nullptr, Color color = Color::White()) {
  TextLabel& label = Panel(e, name, parent, x, y).AddComponent<TextLabel>();
  label.text = text;
  label.color = color;
  return label;
}

// A button with its caption and the click sound every button of the game makes.
inline Button& MakeButton(Engine& e, const std::string& name, const std::string& caption, float x,
                          float y, GameObject* parent = nullptr) {
  GameObject& o = Panel(e, name, parent, x, y);
  Button& button = o.AddComponent<Button>();
  o.AddComponent<TextLabel>().text = caption;
  o.AddComponent<Image>().sprite = "button";
  SoundSource& sound = o.AddComponent<SoundSource>();
  sound.clip = "click";
  o.AddComponent<btnclk>().clickSound = sound;
  return button;
}

inline InputField& Field(Engine& e, const std::string& name, const std::string& placeholder,
                         float x, float y, GameObject* parent = nullptr) {
  InputField& field = Panel(e, name, parent, x, y).AddComponent<InputField>();
  field.placeholder = placeholder;
  return field;
}

// Binds a click to an operation of a component of the scene; a component gone by then is
// skipped, as a missing object ends only the step that needs it.
template <class T, class... Params, class... Args>
void OnClick(Button& button, T& target, void (T::*operation)(Params...), Args&&... args) {
  Ref<T> ref(target);
  button.onClick.AddListener([ref, operation, ... bound = std::forward<Args>(args)] {
    if (T* t = ref.get()) (t->*operation)(bound...);
  });
}

}  // namespace arena::ui
