/*
 * Converts the record to and from JSON; the ordered overload fixes the member order by assigning
 * "asa" first, since ordered_json keeps insertion order.
 */
#include "frontend/CloudSaveRecord.h"

namespace arena {

void to_json(nlohmann::json& j, const CloudSaveRecord& r) {
  j = nlohmann::json{{"asa", r.asa}, {"fdf", r.fdf}};
}

void to_json(nlohmann::ordered_json& j, const CloudSaveRecord& r) {
  j = nlohmann::ordered_json::object();
  j["asa"] = r.asa;
  j["fdf"] = r.fdf;
}

void from_json(const nlohmann::json& j, CloudSaveRecord& r) {
  // Without this check an array would read as an empty record, because contains is false on a
  // non-object.
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a record is an object", &j);
  r.asa = j.contains("asa") ? j.at("asa").get<std::string>() : std::string();
  r.fdf = j.contains("fdf") ? j.at("fdf").get<std::string>() : std::string();
}

}  // namespace arena
