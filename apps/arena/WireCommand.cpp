/*
 * Converts between typed values and property stream bytes in both directions. For encoding, the
 * text is parsed by type, set on a real property model, and the bytes that model writes are
 * printed as hex. For decoding, the hex arguments are joined, parsed to bytes and dumped as text.
 * Both directions share one options object, filled during parsing and read by the callbacks.
 * Errors go through Fail, which reports on stderr and ends the command with status 1, so stdout
 * carries results only.
 */
#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/arena/Commands.h"
#include "net/client/StreamEventDispatcher.h"
#include "net/wire/PropertyStream.h"
#include "net/wire/WireDump.h"
#include "property_sync/RealtimeBoolModel.h"
#include "property_sync/RealtimeColorModel.h"
#include "property_sync/RealtimeFloatModel.h"
#include "property_sync/RealtimeIntModel.h"
#include "property_sync/RealtimeStringModel.h"
#include "property_sync/RealtimeVector3Model.h"

namespace arena {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encoding reads type, value and null; decoding reads hex alone. An absent VALUE stays nullopt,
// which lets Encode notice that it is missing or that it was combined with --null.
struct WireOptions {
  std::string type;
  std::optional<std::string> value;
  bool null = false;
  std::vector<std::string> hex;
};

// Never returns, so callers need no return value after it. The thrown status ends the command
// through CLI11.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "arena wire: " << message << "\n";
  throw CLI::RuntimeError(1);
}

// Removes spaces only. A tab stays in the text and makes the number parse fail.
std::string Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Accepts a number only if it fills the whole text apart from outer spaces: " 12 " gives 12, while
// "12x", "+12" and an empty text fail. The format does not depend on the locale.
template <class T>
T ParseNumber(std::string_view text, const char* what) {
  std::string trimmed = Trim(text);
  T value{};
  auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // from_chars stops at the first character it cannot use and still reports success, so the end
  // position must be compared too. A value too large for T is reported through ec.
  if (trimmed.empty() || ec != std::errc() || end != trimmed.data() + trimmed.size()) {
    Fail("'" + std::string(text) + "' is not " + what);
  }
  return value;
}

// Splits at commas and demands exactly count numbers. An empty part, as in "1,,3", already fails
// in ParseNumber, before the count is checked.
std::vector<float> ParseComponents(const std::string& text, std::size_t count, const char* what) {
  std::vector<float> out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    // For the last part comma is npos, and the very large length that results is cut to the end of
    // the text by substr. "1,2,3" is read from starts 0, 2 and 4.
    out.push_back(ParseNumber<float>(std::string_view(text).substr(start, comma - start),
                                     "a float component"));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (out.size() != count) {
    Fail(std::string(what) + " takes " + std::to_string(count) + " comma-separated components, '" +
         text + "' has " + std::to_string(out.size()));
  }
  return out;
}

// Runs the real model: the value is written locally and the bytes are what the next reliable
// delta carries. A value equal to the model's start value is no change, so its delta is empty;
// then the full-model write, which carries the same property, is shown instead.
template <class Model, class Set>
Bytes EncodeWithModel(Set set) {
  Model model;
  set(model);
  net::StreamEventDispatcher dispatcher;
  // Both contexts are prepared up front, but the full one is used only if the delta writes
  // nothing.
  auto delta = net::StreamContext::ReliableDelta(&dispatcher, 1);
  auto full = net::StreamContext::FullModel(&dispatcher, 2);
  Bytes out;
  net::WriteStream stream(out);
  // The length is measured before the write and with the same context, so that it describes the
  // same model state as the bytes compared with it below.
  std::int32_t length = model.WriteLength(delta);
  model.Write(stream, delta);
  if (out.empty()) {
    // The note goes to stderr, so a script reading stdout still gets only the hex.
    std::cerr << "note: the value equals the model's start value, so a delta carries nothing; "
                 "showing the full-model write\n";
    length = model.WriteLength(full);
    model.Write(stream, full);
  }
  // Checks that the model's two methods agree, for whichever context was used last. A negative
  // length turns into a huge unsigned number and fails here as well.
  if (static_cast<std::size_t>(length) != out.size()) {
    Fail("internal error: measured " + std::to_string(length) + " bytes, wrote " +
         std::to_string(out.size()));
  }
  return out;
}

// Settles --null first, then requires a VALUE, then picks the parser and model by type. Bad input
// ends in Fail before a model is created.
Bytes Encode(const WireOptions& o) {
  if (o.null) {
    if (o.type != "string") Fail("--null applies to the string type only");
    if (o.value) Fail("give either a VALUE or --null, not both");
    // A null string is set as nullopt, which differs from a string of length zero.
    return EncodeWithModel<RealtimeStringModel>(
        [](RealtimeStringModel& m) { m.stringProperty(std::nullopt); });
  }
  if (!o.value) Fail("encode needs a VALUE (or --null for a null string)");
  const std::string& v = *o.value;
  if (o.type == "bool") {
    // The match is exact: "True" or " 1" is refused, since this branch neither trims nor ignores
    // case.
    bool b = false;
    if (v == "true" || v == "1") {
      b = true;
    } else if (v != "false" && v != "0") {
      Fail("'" + v + "' is not a bool: use true, false, 1 or 0");
    }
    return EncodeWithModel<RealtimeBoolModel>([b](RealtimeBoolModel& m) { m.boolProperty(b); });
  }
  if (o.type == "int") {
    auto i = ParseNumber<std::int32_t>(v, "a signed 32-bit int");
    return EncodeWithModel<RealtimeIntModel>([i](RealtimeIntModel& m) { m.intProperty(i); });
  }
  if (o.type == "float") {
    auto f = ParseNumber<float>(v, "a float");
    return EncodeWithModel<RealtimeFloatModel>([f](RealtimeFloatModel& m) { m.floatProperty(f); });
  }
  // The text is passed on unchanged, so leading and trailing spaces are part of the encoded value.
  if (o.type == "string") {
    return EncodeWithModel<RealtimeStringModel>(
        [&v](RealtimeStringModel& m) { m.stringProperty(v); });
  }
  if (o.type == "color") {
    auto c = ParseComponents(v, 4, "a colour (r,g,b,a)");
    // Capturing c by reference is fine because EncodeWithModel calls the setter before it returns.
    return EncodeWithModel<RealtimeColorModel>([&c](RealtimeColorModel& m) {
      m.colorProperty({c[0], c[1], c[2], c[3]});
    });
  }
  // Only "vector" is left here, because the TYPE option accepts no names besides the six listed. A
  // type added to that list needs its own branch above, or it would be parsed as a vector.
  auto x = ParseComponents(v, 3, "a vector (x,y,z)");
  return EncodeWithModel<RealtimeVector3Model>([&x](RealtimeVector3Model& m) {
    m.vector3Property({x[0], x[1], x[2]});
  });
}

void Decode(const WireOptions& o) {
  std::string joined;
  // The shell may deliver the bytes as several arguments. Arguments 09 and 01 become "09 01 ",
  // with a space kept between them.
  for (const auto& part : o.hex) joined += part + " ";
  Bytes bytes;
  std::string error;
  if (!net::ParseHex(joined, bytes, error)) Fail("bad hex: " + error);
  std::string text;
  bool ok = net::DumpPropertyStream(bytes, text, error);
  // Printed before the result is checked, so any text the dump produced for a malformed stream is
  // shown ahead of the error.
  std::cout << text;
  if (!ok) Fail("malformed property stream: " + error);
}

}  // namespace

void AddWireCommand(CLI::App& app) {
  // Both callbacks hold this object, which keeps the fields bound to the options alive until
  // parsing is done.
  auto options = std::make_shared<WireOptions>();
  CLI::App* wire = app.add_subcommand(
      "wire", "Show the bytes a synced property model sends, or read such bytes back");
  // Exactly one of encode and decode must be given; a bare `wire` is a usage error.
  wire->require_subcommand(1);

  CLI::App* encode = wire->add_subcommand(
      "encode",
      "Print the property stream that the model of TYPE sends on a reliable delta for VALUE, as "
      "lowercase hex with one space between bytes (e.g. \"09 01\"). A value equal to the model's "
      "start value is no change and sends nothing, so its full-model write is shown instead");
  encode->add_option("TYPE", options->type, "bool, int, float, string, color or vector")
      ->required()
      ->check(CLI::IsMember({"bool", "int", "float", "string", "color", "vector"}));
  encode->add_option("VALUE", options->value,
                     "The value; colour as r,g,b,a and vector as x,y,z (comma-separated)");
  encode->add_flag("--null", options->null, "Encode a null string (TYPE string, no VALUE)");
  // Encode finishes before anything is printed, so a failure leaves stdout empty.
  encode->callback([options] { std::cout << net::ToHex(Encode(*options)) << "\n"; });

  CLI::App* decode = wire->add_subcommand(
      "decode",
      "Print each property of a stream given as hex (two digits per byte, spaces ignored): id, "
      "wire kind and payload. Malformed input is reported on stderr with exit status 1");
  decode->add_option("HEX", options->hex, "The bytes, e.g. 09 01 or 0901")->required();
  decode->callback([options] { Decode(*options); });
}

}  // namespace arena
