#pragma once
// The cloud save record: the player name ("asa") and the encoded integer preferences ("fdf",
// key:value pairs joined with ";"), sent and received as a JSON object in that order.

#include <nlohmann/json.hpp>
#include <string>

namespace arena {

struct CloudSaveRecord {
  std::string asa;
  std::string fdf;
  bool operator==(const CloudSaveRecord&) const = default;
};

void to_json(nlohmann::json& j, const CloudSaveRecord& r);
void to_json(nlohmann::ordered_json& j, const CloudSaveRecord& r);
// Throws nlohmann::json::exception when the answer is not an object of two strings; a member
// that is absent reads as the empty string.
void from_json(const nlohmann::json& j, CloudSaveRecord& r);

}  // namespace arena
