/*
 * Pairs a JSON value with its file name and its path inside the file, so a getter that refuses a
 * field can say exactly where it is. Parse makes the reader for the whole text; Object and Array
 * make readers for nested values with a longer path. Typed getters fetch through At, which refuses
 * a missing field, and report through Fail, which throws. Each reader owns a copy of its JSON, so
 * a nested one may outlive its parent.
 */
#pragma once
// Reads one JSON data file field by field, with errors that name the file and the path to the
// field ("EconomyShop.json: items[2].price: must be an integer").

#include <array>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/ContentFolder.h"

namespace arena {

// One type covers unreadable files, broken JSON and wrong fields, so a caller needs a single
// catch.
class ContentDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a whole data file; throws ContentDataError when it cannot.
std::string ReadDataFile(const std::filesystem::path& path);

class DataReader {
 public:
  static DataReader Parse(const std::string& file, const std::string& text) {
    // The false turns off the library's exceptions; broken text then gives a discarded value,
    // which the next line reports in this class's own format.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) throw ContentDataError(file + ": not valid JSON");
    DataReader r(file, "", std::move(j));
    if (!r.json_.is_object()) r.Fail("", "must be an object");
    return r;
  }

  // Path "heroes[0]" with field "itemId" gives "heroes[0].itemId". An empty field means the value
  // itself is wrong, and at the top level the location is then left out. Because this never
  // returns, getters can use the value straight after their check.
  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    std::string where = path_;
    if (!field.empty()) where += (where.empty() ? "" : ".") + field;
    throw ContentDataError(file_ + ": " + (where.empty() ? "" : where + ": ") + problem);
  }

  int Int(const std::string& field, std::optional<int> atLeast = std::nullopt) const {
    const nlohmann::json& v = At(field);
    // The range is tested at 64 bits before narrowing, so 3000000000 is refused instead of
    // wrapping. A number written as 5.0 is refused too, as it isn't stored as an integer.
    if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN ||
        v.get<std::int64_t>() > INT32_MAX) {
      Fail(field, "must be a 32-bit integer");
    }
    int i = v.get<int>();
    if (atLeast && i < *atLeast) Fail(field, "must be at least " + std::to_string(*atLeast));
    return i;
  }
  float Float(const std::string& field) const {
    const nlohmann::json& v = At(field);
    // Whole numbers pass as well, so a designer may write 3 for 3.0.
    if (!v.is_number()) Fail(field, "must be a number");
    return v.get<float>();
  }
  bool Bool(const std::string& field) const {
    const nlohmann::json& v = At(field);
    if (!v.is_boolean()) Fail(field, "must be true or false");
    return v.get<bool>();
  }
  // A list of [x, y, z] points.
  std::vector<std::array<float, 3>> Points(const std::string& field) const {
    const nlohmann::json& v = At(field);
    std::vector<std::array<float, 3>> out;
    if (!v.is_array()) Fail(field, "must be a list of [x, y, z] points");
    for (const auto& p : v) {
      // The size test must come before the indexing, since reading past the end of a const JSON
      // array is undefined.
      if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() ||
          !p[2].is_number()) {
        Fail(field, "must be a list of [x, y, z] points");
      }
      out.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
    }
    return out;
  }
  std::string String(const std::string& field) const {
    const nlohmann::json& v = At(field);
    if (!v.is_string()) Fail(field, "must be a string");
    return v.get<std::string>();
  }
  DataReader Object(const std::string& field) const {
    const nlohmann::json& v = At(field);
    if (!v.is_object()) Fail(field, "must be an object");
    return DataReader(file_, Join(field), v);
  }
  std::vector<DataReader> Array(const std::string& field) const {
    const nlohmann::json& v = At(field);
    if (!v.is_array()) Fail(field, "must be a list");
    std::vector<DataReader> out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // The reader is built before the type check so that the error carries the entry's index,
      // such as "skills[1]".
      DataReader item(file_, Join(field) + "[" + std::to_string(i) + "]", v[i]);
      if (!v[i].is_object()) item.Fail("", "must be an object");
      out.push_back(std::move(item));
    }
    // An empty list is accepted; a caller that needs at least one entry checks for itself.
    return out;
  }
  std::vector<std::string> Strings(const std::string& field) const {
    const nlohmann::json& v = At(field);
    std::vector<std::string> out;
    if (!v.is_array()) Fail(field, "must be a list of strings");
    // A wrong entry is reported against the whole list, without its index.
    for (const auto& s : v) {
      if (!s.is_string()) Fail(field, "must be a list of strings");
      out.push_back(s.get<std::string>());
    }
    return out;
  }
  std::vector<float> Floats(const std::string& field) const {
    const nlohmann::json& v = At(field);
    std::vector<float> out;
    if (!v.is_array()) Fail(field, "must be a list of numbers");
    for (const auto& s : v) {
      if (!s.is_number()) Fail(field, "must be a list of numbers");
      out.push_back(s.get<float>());
    }
    return out;
  }

 private:
  DataReader(std::string file, std::string path, nlohmann::json json)
      : file_(std::move(file)), path_(std::move(path)), json_(std::move(json)) {}

  // The reference points into this reader's own JSON, so it must not be kept longer than the
  // reader. A field set to null counts as present and fails the getter's type check instead.
  const nlohmann::json& At(const std::string& field) const {
    auto it = json_.find(field);
    if (it == json_.end()) Fail(field, "is missing");
    return *it;
  }
  // The top-level path is empty, so its fields get no leading dot.
  std::string Join(const std::string& field) const {
    return path_.empty() ? field : path_ + "." + field;
  }

  std::string file_;
  std::string path_;
  nlohmann::json json_;
};

}  // namespace arena
