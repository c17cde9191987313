/*
 * Takes control settings through their JSON text and through a file on disk. The defaults must
 * validate and come back unchanged, each bad text must be refused with a message that names its
 * fault, and a partial file must keep the defaults for what it leaves out. The error checks look
 * for fragments of the message, so rewording one in the parser can break them.
 */
#include "client/ControlSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace arena {
namespace {

TEST(ControlSettingsTest, DefaultsAreValidAndSurviveTheirOwnFile) {
  ControlSettings d = ControlSettings::Defaults();
  EXPECT_TRUE(d.Validate().empty());
  std::string error;
  auto back = ControlSettings::FromJson(d.ToJson(), error);
  ASSERT_TRUE(back) << error;
  // The two settings are compared by their JSON, so a field that ToJson leaves out would not be
  // noticed here.
  EXPECT_EQ(back->ToJson(), d.ToJson());
}

TEST(ControlSettingsTest, BadFilesNameWhatIsWrong) {
  struct Case {
    const char* json;
    const char* says;
  };
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[1]", "expected a JSON object"},
      {R"({"buttons": {"Jump": "Spaec"}})", "button Jump: unknown key \"Spaec\""},
      {R"({"buttons": {"Jump": "Space", "Attack": "Space"}})", "key \"Space\" is bound to both"},
      {R"({"buttons": {"Jump": "F3"}})", "bound to both button Jump and frameTimeKey"},
      {R"({"axes": {"Horizontal": {"negative": "A"}}})", "axis Horizontal: expected"},
      {R"({"buttons": {"Jump": 3}})", "button Jump: expected a key name"},
      {R"({"lookSensitivity": 0})", "lookSensitivity: must be a number above 0"},
      {R"({"lookSensitvity": 1})", "unknown setting \"lookSensitvity\""},
      {R"({"screenButtons": "Jump"})", "screenButtons: expected a list"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ControlSettings::FromJson(c.json, error)) << c.json;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.json << " gave: " << error;
  }
}

TEST(ControlSettingsTest, AFileReplacesOnlyWhatItNames) {
  std::string error;
  auto s = ControlSettings::FromJson(R"({"buttons": {"Jump": ["Space", "Return"]}})", error);
  ASSERT_TRUE(s) << error;
  // The file's button list replaces the default one whole: naming Jump alone leaves one button,
  // while the unnamed axes keep their default count.
  ASSERT_EQ(s->buttons.size(), 1u);
  EXPECT_EQ(s->buttons[0].keys, (std::vector<KeyName>{"Space", "Return"}));
  EXPECT_EQ(s->axes.size(), ControlSettings::Defaults().axes.size());
}

TEST(ControlSettingsTest, LoadWritesDefaultsForANewPlayerAndReportsADamagedFile) {
  auto dir =
      std::filesystem::temp_directory_path() / ("arena-controls-" + std::to_string(getpid()));
  // A file left under the same process id would be read by the first Load, and no defaults would
  // be written.
  std::filesystem::remove_all(dir);
  std::string path = (dir / "controls.json").string();
  std::string error;
  // The directory does not exist at this point, so Load has to create it as well as the file.
  ASSERT_TRUE(ControlSettings::Load(path, error)) << error;
  EXPECT_TRUE(std::filesystem::exists(path));

  { std::ofstream(path) << R"({"buttons": {"Jump": "Nope"}})"; }
  // The temporary stream above is closed at the end of its statement, so the text is on disk
  // before Load reads it.
  EXPECT_FALSE(ControlSettings::Load(path, error));
  EXPECT_NE(error.find(path), std::string::npos);
  EXPECT_NE(error.find("unknown key \"Nope\""), std::string::npos);
  // The player's file is left as it was, to be fixed.
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("Nope"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace arena
