/*
 * Checks that good settings parse and that each of eight broken variants is refused with a message
 * naming both the field and the source. Each case copies kGood, changes or removes one field and
 * parses the result, so the changed field is the one cause of the refusal.
 */
#include "services/ServicesSettings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace arena::services {
namespace {

const nlohmann::json kGood = {{"leaderboardBaseUrl", "http://127.0.0.1:7460/leaderboards/"},
                              {"roomBoardPublicKey", std::string(64, 'a')},
                              {"databaseBaseUrl", "https://example.test/records/"},
                              {"configUrl", "http://127.0.0.1:7460/config"},
                              {"formUrl", "http://127.0.0.1:7460/forms/arena/formResponse"}};

TEST(ServicesSettings, AWrongSettingIsNamedAtStart) {
  EXPECT_EQ(ServicesSettings::Parse(kGood.dump()).databaseBaseUrl, "https://example.test/records/");
  struct Case {
    const char* field;
    nlohmann::json value;  // null: removed
  };
  // Covers a base address without its final slash, a foreign scheme, a scheme with no host, a
  // space, an uppercase key, a key one character short, a number and a missing field.
  for (const Case& c :
       {Case{"leaderboardBaseUrl", "http://127.0.0.1:7460/leaderboards"},
        Case{"databaseBaseUrl", "ftp://host/records/"}, Case{"configUrl", "http://"},
        Case{"formUrl", "http://a b/"}, Case{"roomBoardPublicKey", std::string(64, 'A')},
        Case{"roomBoardPublicKey", std::string(63, 'a')}, Case{"configUrl", 7},
        Case{"formUrl", nullptr}}) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    nlohmann::json j = kGood;
    if (c.value.is_null()) {
      // Erasing tests "missing"; storing the null would test "not a string" instead.
      j.erase(c.field);
    } else {
      j[c.field] = c.value;
    }
    try {
      ServicesSettings::Parse(j.dump(), "Services.json");
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Services.json"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ServicesSettings::Parse("[]"), SettingsError);
  EXPECT_THROW(ServicesSettings::LoadFile("/nonexistent/Services.json"), SettingsError);
}

}  // namespace
}  // namespace arena::services
