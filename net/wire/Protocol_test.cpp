/*
 * Checks the room protocol from both ends: encoded messages must decode to what was sent, and
 * damaged bytes must be refused with an error that names the fault. Bytes from EncodeMessage or
 * written by hand are split by PacketReader into a type and a body, and the body goes to
 * DecodeBody. Samples feeds both the round-trip and the truncation test, so a message added there
 * gets both checks. Bodies and the byte runs inside decoded messages are views, so the packet
 * behind them must stay alive and unchanged. Transform updates skip the general code when they
 * can, so one test compares the two routes bit for bit.
 */
#include "net/wire/Protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace arena::net {
namespace {

using Packet = std::vector<std::uint8_t>;

// Key 0x09 is 1 x 8 + 1, so this is property 1 as a varint of 5. Records and deltas only view
// these bytes, which is why they live at namespace scope and not inside the functions that build
// samples.
const std::vector<std::uint8_t> kModelA = {0x09, 0x05};
const std::vector<std::uint8_t> kModelB = {0x0A, 0x00, 0x00, 0x80, 0x3F, 0x12, 0x01};

ObjectRecord SampleRecord() {
  ObjectRecord o;
  o.objectId = SpawnedObjectId(3, 77);
  o.templateName = "Avatar";
  o.owner = 3;
  o.flags = object_flags::kPreventOwnershipTakeover | object_flags::kDestroyWhenOwnerLeaves;
  o.pose = Pose{{1, 2, 3}, {0, 0.7071f, 0, 0.7071f}};
  o.models = {{0, kModelA}, {1, kModelB}};
  // One transform with an owner and a pose, one with neither, so a single record takes both
  // branches of the optional pose.
  o.transforms = {{0, 3, 41, Pose{{4, 5, 6}, {0, 0, 0, 1}}}, {1, kNoClient, 0, std::nullopt}};
  return o;
}

// One well-filled message of every type, each with the decoder that reads it back.
struct Sample {
  // Must equal the string the type's Serialize gives to SetContext: the truncation test looks for
  // it in the decoder's error.
  const char* name;
  Packet bytes;
  Sender sender;
  // Hides the message type, so one loop can run over samples of different types. The Bytes
  // argument is a body without its header, while the Packet that comes back is a whole message
  // with one.
  std::function<bool(Bytes, Packet&, std::string&)> roundTrip;  // decode, then encode again
};

// M is fixed here, where the sample is made; the lambda captures nothing and so does not depend on
// `m` outliving the call. When decoding fails, `again` is left as it was.
template <class M>
Sample MakeSample(const char* name, Sender sender, const M& m) {
  return {name, EncodeMessage(m), sender, [](Bytes body, Packet& again, std::string& error) {
            M decoded;
            if (!DecodeBody(body, decoded, error)) return false;
            again = EncodeMessage(decoded);
            return true;
          }};
}

std::vector<Sample> Samples() {
  Joined joined;
  joined.clientId = 3;
  joined.clients = {1, 3};
  joined.objects = {SampleRecord()};
  // The counterpart of SampleRecord: no template name, owner, spawn pose or transforms, so the
  // empty forms of those fields are encoded too.
  ObjectRecord scene;
  scene.objectId = DerivedSceneObjectId("SampleScene", "PlayerCount");
  scene.flags = object_flags::kScene;
  scene.models = {{0, kModelA}};
  joined.objects.push_back(scene);
  std::vector<Delta> deltas = {{SpawnedObjectId(3, 77), 1, kModelB},
                               {GivenSceneObjectId(9), 0, kModelA}};
  return {
      MakeSample("Hello", Sender::Client, Hello{kProtocolVersion, "key-123", "40"}),
      MakeSample("Joined", Sender::Server, joined),
      MakeSample("Spawn", Sender::Client, Spawn{SampleRecord()}),
      MakeSample("ModelDeltas", Sender::Client, ModelDeltas{12, deltas}),
      MakeSample("RemoteDeltas", Sender::Server, RemoteDeltas{2, 300, deltas}),
      MakeSample("Echo", Sender::Server, Echo{0xFFFFFFFF, deltas}),
      MakeSample("Destroy", Sender::Client, Destroy{SpawnedObjectId(1, 1)}),
      MakeSample("RequestOwnership", Sender::Client, RequestOwnership{SpawnedObjectId(1, 2), 2}),
      MakeSample("ClearOwnership", Sender::Client, ClearOwnership{SpawnedObjectId(1, 2), 0}),
      MakeSample("OwnerChanged", Sender::Server, OwnerChanged{SpawnedObjectId(1, 2), 1, 4}),
      MakeSample("TransformUpdate", Sender::Client,
                 TransformUpdate{SpawnedObjectId(1, 2), 1, 99, Pose{{-1, 0.5f, 8}, {0, 0, 0, 1}}}),
      MakeSample("Ping", Sender::Client, Ping{5}),
      MakeSample("Pong", Sender::Server, Pong{5}),
      MakeSample("Leave", Sender::Client, Leave{}),
      MakeSample("Error", Sender::Server, Error{ErrorCode::ProtocolVersion, "version 9"}),
  };
}

// Splits a one-message packet into (type, body) through the packet reader.
bool Open(const Packet& p, Sender sender, Bytes& body, std::string& error) {
  // Only the first message is read. `body` points into `p`, so callers must keep the packet alive
  // while they use it.
  PacketReader reader(p, sender);
  MessageType type{};
  bool ok = reader.Next(type, body);
  error = reader.error();
  return ok;
}

// Messages are compared as bytes, header included. This works because the writer has one encoding
// for a given message.
TEST(Protocol, EveryMessageRoundTrips) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    Bytes body;
    std::string error;
    ASSERT_TRUE(Open(s.bytes, s.sender, body, error)) << error;
    Packet again;
    ASSERT_TRUE(s.roundTrip(body, again, error)) << error;
    EXPECT_EQ(again, s.bytes);
  }
}

// Looks at the fields themselves: if Serialize left a field out altogether, the byte comparison of
// the round trip would still pass.
TEST(Protocol, DecodedFieldsMatch) {
  Packet p = EncodeMessage(Spawn{SampleRecord()});
  Bytes body;
  std::string error;
  ASSERT_TRUE(Open(p, Sender::Client, body, error));
  Spawn s;
  ASSERT_TRUE(DecodeBody(body, s, error)) << error;
  EXPECT_EQ(s.object.objectId, SpawnedObjectId(3, 77));
  EXPECT_EQ(CreatorOf(s.object.objectId), 3u);
  EXPECT_EQ(s.object.templateName, "Avatar");
  ASSERT_TRUE(s.object.pose.has_value());
  EXPECT_EQ(s.object.pose->position, (Vector3{1, 2, 3}));
  ASSERT_EQ(s.object.models.size(), 2u);
  EXPECT_EQ(
      std::vector<std::uint8_t>(s.object.models[1].bytes.begin(), s.object.models[1].bytes.end()),
      kModelB);
  ASSERT_EQ(s.object.transforms.size(), 2u);
  EXPECT_EQ(s.object.transforms[0].sequence, 41u);
  EXPECT_FALSE(s.object.transforms[1].pose.has_value());
}

TEST(Protocol, SeveralMessagesShareAPacket) {
  Packet p;
  AppendMessage(p, Ping{1});
  AppendMessage(p, Destroy{42});
  AppendMessage(p, Leave{});
  // Built after the last AppendMessage, because each append resizes `p` and may move the bytes the
  // reader looks at.
  PacketReader reader(p, Sender::Client);
  std::vector<MessageType> types;
  MessageType t{};
  Bytes body;
  while (reader.Next(t, body)) types.push_back(t);
  // Next returns false at the end and at a fault alike; only failed() tells the two apart.
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(types, (std::vector<MessageType>{MessageType::Ping, MessageType::Destroy,
                                             MessageType::Leave}));
}

TEST(Protocol, EveryTruncationFailsCleanly) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    Bytes body;
    std::string error;
    ASSERT_TRUE(Open(s.bytes, s.sender, body, error));
    std::size_t header = s.bytes.size() - body.size();
    // The whole packet cut short: the length no longer fits.
    for (std::size_t n = 1; n < s.bytes.size(); ++n) {
      // Cuts start at one byte, since an empty packet is simply at its end and has no fault to
      // report.
      Packet cut(s.bytes.begin(), s.bytes.begin() + static_cast<long>(n));
      Bytes b;
      std::string e;
      EXPECT_FALSE(Open(cut, s.sender, b, e)) << "cut at " << n;
      EXPECT_FALSE(e.empty());
    }
    // The body cut short behind an honest length: the decoder must notice.
    for (std::size_t n = 0; n < body.size(); ++n) {
      // Calls the decoder directly, past the packet reader's length check, so the field readers
      // themselves must run out of bytes. Leave has an empty body and takes no turn here.
      Packet again;
      std::string e;
      EXPECT_FALSE(s.roundTrip(body.first(n), again, e)) << "body cut at " << n;
      EXPECT_NE(e.find(s.name), std::string::npos) << e;
    }
    // A byte too many.
    Packet longer(body.begin(), body.end());
    // The fields still decode in full, so the refusal comes from DecodeBody's atEnd check. For a
    // transform update, 29 bytes are then left where the quick reader wants exactly 28, and it
    // hands over to the general one.
    longer.push_back(0);
    Packet again;
    std::string e;
    EXPECT_FALSE(s.roundTrip(longer, again, e));
    EXPECT_NE(e.find("trailing bytes"), std::string::npos) << e;
    EXPECT_GT(header, 1u);
  }
}

TEST(Protocol, MalformedPacketsNameTheFault) {
  struct Case {
    const char* what;
    Packet bytes;
    Sender sender;
    const char* error;
  };
  // Each packet is a type byte, then a length. 0x0C is Ping: with length 5 and one byte left it
  // runs past the end. In the last case four groups of 7 bits and a fifth of 0x7F give 35 one
  // bits, more than a 32-bit length can hold.
  const Case cases[] = {
      {"unknown type", {0x00, 0x00}, Sender::Client, "unknown message type 0x00"},
      {"unknown high type", {0xEE, 0x00}, Sender::Server, "unknown message type 0xEE"},
      {"client sends Joined", {0x02, 0x00}, Sender::Client, "Joined is not sent by a client"},
      {"server sends Hello", {0x01, 0x00}, Sender::Server, "Hello is not sent by a server"},
      {"length past the end", {0x0C, 0x05, 0x01}, Sender::Client, "Ping: length past the end"},
      {"length varint never ends",
       {0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       Sender::Client,
       "packet.length"},
      {"length over 32 bits",
       {0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       Sender::Client,
       "packet.length: value out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes body;
    std::string error;
    EXPECT_FALSE(Open(c.bytes, c.sender, body, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // One byte over the limit. Filled with 0x0C, the packet opens as a well-framed Ping of length
  // 12, so it is the total size that gets it refused.
  Packet huge(wire_limits::kPacketBytes + 1, 0x0C);
  PacketReader reader(huge, Sender::Client);
  MessageType t{};
  Bytes body;
  EXPECT_FALSE(reader.Next(t, body));
  EXPECT_EQ(reader.error(), "packet too large");
}

TEST(Protocol, MalformedBodiesNameTheField) {
  auto body = [](std::initializer_list<std::uint8_t> b) { return Packet(b); };
  std::string bigName(wire_limits::kRoomName + 1, 'r');
  Packet longRoom;
  {
    // Written field by field in Hello's order. The 0 passed as the limit must not hold the writer
    // back: the case needs the whole 65-byte name to arrive, so that the reader's limit of 64
    // refuses it.
    WireWriter w(longRoom);
    std::uint32_t v = kProtocolVersion;
    std::string key = "k";
    w.Varint32(v, "");
    w.String(key, 0, "");
    w.String(bigName, 0, "");
  }
  // Id, key and sequence take one byte each, so x starts at offset 3 of the body. The four bytes
  // put there read 0x7FC00000 in little-endian order, which is a NaN.
  Packet nanPose = EncodeMessage(TransformUpdate{1, 0, 1, Pose{}});
  // Body of TransformUpdate starts after the 2 header bytes: objectId, key, sequence, then x.
  nanPose[2 + 3] = 0x00;
  nanPose[2 + 4] = 0x00;
  nanPose[2 + 5] = 0xC0;
  nanPose[2 + 6] = 0x7F;
  Packet nanBody(nanPose.begin() + 2, nanPose.end());

  struct Case {
    const char* what;
    std::function<bool(std::string&)> decode;
    const char* error;
  };
  const Case cases[] = {
      {"room name too long",
       [&](std::string& e) {
         Hello h;
         return DecodeBody(longRoom, h, e);
       },
       "Hello.roomName: too long"},
      {"model bytes past the end",
       [&](std::string& e) {
         ModelDeltas m;
         // Update 1, one delta, object 5, model key 0, then a run of 9 bytes with a single byte
         // left.
         return DecodeBody(body({0x01, 0x01, 0x05, 0x00, 0x09, 0x01}), m, e);
       },
       "ModelDeltas.modelBytes: length past the end"},
      {"delta count over the limit",
       [&](std::string& e) {
         ModelDeltas m;
         // The count is 1 + (4 << 14) = 65537, one over kDeltasPerMessage. No entries follow, so
         // the limit has to be tested before the count is held against the bytes left.
         return DecodeBody(body({0x01, 0x81, 0x80, 0x04}), m, e);
       },
       "ModelDeltas.deltas: too many entries"},
      {"count larger than the bytes",
       [&](std::string& e) {
         Echo m;
         // A count of 64 is within the limit, but only one byte remains to hold the entries.
         return DecodeBody(body({0x01, 0x40, 0x00}), m, e);
       },
       "Echo.deltas: count past the end"},
      {"unknown flag bits",
       [&](std::string& e) {
         Spawn m;
         // Id 1, empty name, owner 0, then flags 16, the lowest bit outside kAll. The body stops
         // there, so the flags must be refused before the pose is read.
         return DecodeBody(body({0x01, 0x00, 0x00, 0x10}), m, e);
       },
       "Spawn.flags: unknown flag bits"},
      {"boolean not 0 or 1",
       [&](std::string& e) {
         Spawn m;
         // Here the flags are fine, and the 2 stands where the byte saying whether a pose follows
         // must be 0 or 1.
         return DecodeBody(body({0x01, 0x00, 0x00, 0x00, 0x02}), m, e);
       },
       "Spawn.pose: not a boolean"},
      {"not a finite number",
       [&](std::string& e) {
         TransformUpdate m;
         return DecodeBody(nanBody, m, e);
       },
       "TransformUpdate.position: not a finite number"},
      {"unknown error code",
       [&](std::string& e) {
         Error m;
         // 0x63 is 99, above Idle, the highest code known.
         return DecodeBody(body({0x63, 0x00}), m, e);
       },
       "Error.code: unknown error code"},
      {"64-bit varint too long",
       [&](std::string& e) {
         Destroy m;
         // Nine bytes carry 63 bits, which leaves the tenth room for one; its value of 2 would be
         // bit 64.
         return DecodeBody(body({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}), m,
                           e);
       },
       "Destroy.objectId: varint too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(c.decode(error));
    // The whole text must match here, not just a part as in the packet test: context, field and
    // fault.
    EXPECT_EQ(error, c.error);
  }
}

// Varints at each length, around where a reader changes its way of reading them; written ones
// are always the shortest form, read ones may be longer.
TEST(Protocol, VarintsAtEveryLength) {
  // `field` picks the number under test out of the message. The 2 stands for the type byte and a
  // one-byte length, enough because these bodies are at most 10 bytes long.
  auto roundTrip = [](auto message, auto field) {
    Packet p = EncodeMessage(message);
    EXPECT_EQ(p.size(), 2 + VarintSize(field(message))) << field(message);
    decltype(message) back;
    std::string error;
    EXPECT_TRUE(DecodeBody(Bytes(p).subspan(2), back, error)) << field(message) << ": " << error;
    EXPECT_EQ(field(back), field(message));
  };
  // Pairs on either side of a length change: 127 takes one byte and 128 two, 16383 two and 16384
  // three, 2^28 - 1 four and 2^28 five.
  for (std::uint32_t v : {0u, 127u, 128u, 16383u, 16384u, (1u << 28) - 1, 1u << 28, 0xFFFFFFFFu}) {
    roundTrip(Ping{v}, [](const Ping& m) { return m.nonce; });
  }
  // These take 6, 9, 10 and 10 bytes.
  for (std::uint64_t v : {std::uint64_t{1} << 35, (std::uint64_t{1} << 63) - 1,
                          std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
    roundTrip(Destroy{v}, [](const Destroy& m) { return m.objectId; });
  }
  struct Case {
    Packet body;
    std::uint32_t nonce;
    const char* error;
  };
  // Zero in two bytes is accepted though the writer would use one. A fifth byte of 0x0F fills bits
  // 28 to 31 exactly, while 0x10 there makes 2^32, one past the range.
  const Case cases[] = {
      {{0x80, 0x00}, 0, ""},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFF, ""},
      {{0x80, 0x80, 0x80, 0x80, 0x10}, 0, "Ping.nonce: value out of range"},
      {{0x80, 0x80, 0x80}, 0, "Ping.nonce: truncated"},
      {{0x81}, 0, "Ping.nonce: truncated"},
  };
  for (const Case& c : cases) {
    Ping m;
    std::string error;
    EXPECT_EQ(DecodeBody(c.body, m, error), *c.error == 0) << error;
    EXPECT_EQ(error, c.error);
    if (*c.error == 0) {
      EXPECT_EQ(m.nonce, c.nonce);
    }
  }
}

// Transform updates are written and read on a path of their own; it must give the bytes and
// the answers of the general one for every varint length, every float and every fault.
TEST(Protocol, TransformUpdatesMatchTheGeneralPath) {
  // Runs Serialize directly and gives a body without a header; EncodeMessage would take the
  // transform path this is meant to be compared with. The message is taken by value because
  // Serialize wants a non-const reference.
  auto general = [](TransformUpdate m) {
    Packet body;
    WireWriter w(body);
    Serialize(w, m);
    return body;
  };
  // Compares the pose as raw bytes, since == calls -0.0 and 0.0 equal and would miss a lost sign.
  auto sameBits = [](const TransformUpdate& a, const TransformUpdate& b) {
    return a.objectId == b.objectId && a.key == b.key && a.sequence == b.sequence &&
           std::memcmp(&a.pose, &b.pose, sizeof(Pose)) == 0;
  };
  // The two ends of the finite range: a subnormal with all exponent bits clear, and the largest
  // float, whose exponent is one below that of infinity. The quick reader's exponent test must let
  // both through.
  const float kTiny = std::numeric_limits<float>::denorm_min();
  const float kBig = std::numeric_limits<float>::max();
  // The fourth shape is the largest the quick reader takes: 9 bytes of id, 4 of key and 4 of
  // sequence. The two after it need 10 and 5, so they decode through the general reader.
  const TransformUpdate shapes[] = {
      {0, 0, 0, Pose{}},
      {127, 127, 127, Pose{{-0.0f, kTiny, kBig}, {-kBig, 0.5f, -0.0f, 1}}},
      {128, 128, 128, Pose{{1, 2, 3}, {0, 0.7071f, 0, 0.7071f}}},
      {(std::uint64_t{1} << 63) - 1, (1u << 28) - 1, (1u << 28) - 1, Pose{}},
      {std::uint64_t{1} << 63, 1u << 28, 0xFFFFFFFFu, Pose{{-5, 6, -7}, {}}},
      {~std::uint64_t{0}, 0xFFFFFFFFu, 1u << 28, Pose{}},
  };
  for (const TransformUpdate& m : shapes) {
    SCOPED_TRACE(m.objectId);
    const Packet body = general(m);
    // One length byte is enough: the longest body is 10 + 5 + 5 + 28 = 48 bytes, below 128.
    Packet packet = {static_cast<std::uint8_t>(MessageType::TransformUpdate),
                     static_cast<std::uint8_t>(body.size())};
    packet.insert(packet.end(), body.begin(), body.end());
    EXPECT_EQ(EncodeMessage(m), packet);
    TransformUpdate back;
    std::string error;
    EXPECT_TRUE(DecodeBody(body, back, error)) << error;
    EXPECT_TRUE(sameBits(back, m));
  }

  const Packet plain = general(TransformUpdate{5, 1, 9, Pose{}});  // one byte per varint
  // Replaces `drop` bytes at `at` with `bytes` in a copy of `plain`. Offsets 0, 1 and 2 are the
  // id, key and sequence; with `drop` 0 and `at` at the end it appends.
  auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes, std::size_t drop) {
    Packet b = plain;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
            b.begin() + static_cast<std::ptrdiff_t>(at + drop));
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), bytes);
    return b;
  };
  // The floats start after the three varint bytes: index 0 to 2 is the position, 3 to 6 the
  // rotation, so w sits at offset 3 + 4 x 6 = 27.
  auto nonFinite = [&](std::size_t floatIndex, std::uint32_t bits) {
    Packet b = plain;
    PutLE32(b.data() + 3 + 4 * floatIndex, bits);
    return b;
  };
  struct Case {
    const char* what;
    Packet body;
    const char* error;  // empty when the body is read, as the general reader reads it
  };
  // The first three bodies spell 1, 9 and 5 in more bytes than the quick reader allows, yet in
  // range, so they must still decode. The overlong sequence encodes 2^35, hence "out of range" and
  // not "too long". In the other cases the quick reader must decline, leaving the general one to
  // name the fault.
  const Case cases[] = {
      {"long but in range key", with(1, {0x81, 0x80, 0x80, 0x80, 0x00}, 1), ""},
      {"long but in range sequence", with(2, {0x89, 0x80, 0x80, 0x80, 0x00}, 1), ""},
      {"ten-byte id", with(0, {0x85, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 1), ""},
      {"key out of range", with(1, {0x80, 0x80, 0x80, 0x80, 0x10}, 1),
       "TransformUpdate.transformKey: value out of range"},
      {"sequence too long", with(2, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1),
       "TransformUpdate.sequence: value out of range"},
      {"id too long", with(0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, 1),
       "TransformUpdate.objectId: varint too long"},
      {"infinite x", nonFinite(0, 0x7F800000u), "TransformUpdate.position: not a finite number"},
      {"nan z", nonFinite(2, 0xFFC00001u), "TransformUpdate.position: not a finite number"},
      {"nan rotation x", nonFinite(3, 0x7FC00000u),
       "TransformUpdate.rotation: not a finite number"},
      {"infinite w", nonFinite(6, 0xFF800000u), "TransformUpdate.rotation: not a finite number"},
      {"one byte short", Packet(plain.begin(), plain.end() - 1),
       "TransformUpdate.rotation: truncated"},
      {"cut in the id", Packet{0x85}, "TransformUpdate.objectId: truncated"},
      {"empty", Packet{}, "TransformUpdate.objectId: truncated"},
      {"one byte over", with(plain.size(), {0x00}, 0), "TransformUpdate: trailing bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransformUpdate m;
    std::string error;
    EXPECT_EQ(DecodeBody(c.body, m, error), *c.error == 0);
    EXPECT_EQ(error, c.error);
    if (*c.error == 0) {
      // What the general reader makes of the same bytes.
      TransformUpdate expected;
      // Serialize on a WireReader never tries the quick reader, so this is an independent answer.
      // The fixed values checked after it would catch both routes being wrong in the same way.
      WireReader reader(c.body);
      ASSERT_TRUE(Serialize(reader, expected));
      EXPECT_TRUE(sameBits(m, expected));
      EXPECT_EQ(m.objectId, 5u);
      EXPECT_EQ(m.key, 1u);
      EXPECT_EQ(m.sequence, 9u);
    }
  }
}

TEST(Protocol, IdsKeepTheirSpaces) {
  ObjectId derived = DerivedSceneObjectId("SampleScene", "PlayerCount");
  EXPECT_TRUE(IsSceneObject(derived));
  EXPECT_TRUE(IsSceneObject(GivenSceneObjectId(7)));
  EXPECT_NE(derived, DerivedSceneObjectId("SampleScene", "PlayerCount2"));
  EXPECT_NE(derived, DerivedSceneObjectId("Train", "PlayerCount"));
  EXPECT_EQ(derived, DerivedSceneObjectId("SampleScene", "PlayerCount"));
  // Both pairs join to "abc", so the id must depend on where the first string ends.
  EXPECT_NE(DerivedSceneObjectId("a", "bc"), DerivedSceneObjectId("ab", "c"));
  // The highest client id with a second argument of all ones must still fall outside the scene
  // ids.
  EXPECT_FALSE(IsSceneObject(SpawnedObjectId(kMaxClientId, 0xFFFFFFFF)));
}

}  // namespace
}  // namespace arena::net
