#include "content/TrainingContent.h"

#include "content/FrontendUi.h"
#include "engine/Engine.h"
#include "frontend/sc.h"

namespace arena {

void RegisterTrainingContent(Engine& engine) {
  engine.RegisterScene("Train", [](Engine& e) {
    GameObject& root = ui::Panel(e, "Training");
    ui::Label(e, "Title", "TRAINING", 0, 320, &root);
    sc& changer = e.CreateObject("SceneChanger").AddComponent<sc>();
    ui::OnClick(ui::MakeButton(e, "Return", "MAIN MENU", -560, 320, &root), changer,
                &sc::ChangeScene, std::string("MainMenu"));
  });
}

}  // namespace arena
