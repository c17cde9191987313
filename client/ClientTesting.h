#pragma once
// Small scenes for the client's tests and benchmark, built from engine components only: screen
// widgets by place and size, and an arena with capsule avatars carrying outlines, name tags and
// health bars, as the match's avatars do.

#include "engine/BoxCollider.h"
#include "engine/Camera.h"
#include "engine/CapsuleCollider.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/OutlineEffect.h"
#include "engine/RectTransform.h"
#include "engine/TextLabel.h"

namespace arena::testing {

inline GameObject& Ui(Engine& e, const char* name, Vector3 at, Vector3 size,
                      GameObject* parent = nullptr) {
  GameObject& o = e.CreateObject(name, parent);
  auto& r = o.AddComponent<RectTransform>();
  r.anchoredPosition = at;
  r.sizeDelta = size;
  return o;
}

inline GameObject& Avatar(Engine& e, const std::string& name, Vector3 at, const char* tag,
                          Color outline, Color nameColor) {
  GameObject& a = e.CreateObject(name);
  a.SetTag(tag);
  a.transform().SetPosition(at);
  auto& body = a.AddComponent<CapsuleCollider>();
  body.radius = 0.8f;
  body.height = 2.6f;
  a.AddComponent<OutlineEffect>().outlineColor = outline;
  GameObject& tagObject = e.CreateObject("NameTag", &a);
  tagObject.transform().SetLocalPosition({0, 2.9f, 0});
  auto& label = tagObject.AddComponent<TextLabel>();
  label.text = name;
  label.color = nameColor;
  GameObject& bar = e.CreateObject("HealthBar", &a);
  bar.transform().SetLocalPosition({0, 1.9f, 0});
  auto& fill = bar.AddComponent<Image>();
  fill.color = Color(0.2f, 0.9f, 0.2f, 1);
  fill.SetFillAmount(0.5f);
  return a;
}

inline constexpr Color kRedOutline{1, 0, 0, 1};
inline constexpr Color kBlueOutline{0, 0.4f, 1, 1};
inline constexpr Color kCyan{0, 1, 1, 1};

// A camera over a ground box, the match clock at the top, and `avatars` avatars alternating Red
// (left half) and Blue (right half).
inline void BuildArena(Engine& e, int avatars) {
  GameObject& cam = e.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>().fieldOfView = 60;
  cam.transform().SetPosition({0, 14, -18});
  cam.transform().LookAt({0, 0, 2});
  GameObject& ground = e.CreateObject("Ground");
  ground.transform().SetPosition({0, -0.5f, 0});
  ground.AddComponent<BoxCollider>().size = {40, 1, 30};
  for (int i = 0; i < avatars; ++i) {
    bool red = i % 2 == 0;
    float x = red ? -8.0f : 8.0f;
    float z = 8.0f - static_cast<float>(i / 2) * 5;
    Avatar(e, std::string(red ? "Red " : "Blue ") + std::to_string(i / 2 + 1), {x, 1, z},
           red ? "GameController" : "Finish", red ? kRedOutline : kBlueOutline,
           red ? Color::Red() : kCyan);
  }
  Ui(e, "Clock", {0, 320, 0}, {300, 60, 0}).AddComponent<TextLabel>().text =
      "<color=yellow>4:59</color>";
}

}  // namespace arena::testing
