#pragma once
// Room protocol: the messages between a room client and the room server.
//
// A packet is a run of messages; a step sends at most one packet per channel to each peer.
// A message is its type byte, a varint body length, then the body written by the message's
// Serialize routine (see WireStream.h for the encodings). A reader checks each length against
// what is left, rejects types it does not know or that the sender's side never sends, and
// requires a body to be used up exactly. The first message on a connection is the client's
// Hello (protocol version, application key, room name); the server answers Joined (the room's
// whole state) or Error (a code and a reason) and closes. A large room state comes in parts:
// JoinedPart messages, each with some of the objects, ahead of the Joined that ends it.
//
// Object parts: part 0 is an object's view, part k + 1 its transform with key k.

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "net/wire/Ids.h"
#include "net/wire/Pose.h"
#include "net/wire/WireStream.h"

namespace arena::net {

inline constexpr std::uint32_t kProtocolVersion = 1;

// Bounds every decoder enforces; they keep one peer's bytes from costing the other side memory.
namespace wire_limits {
inline constexpr std::size_t kRoomName = 64;
inline constexpr std::size_t kAppKey = 128;
inline constexpr std::size_t kTemplateName = 128;
inline constexpr std::size_t kReason = 512;
inline constexpr std::size_t kModelBytes = 64 * 1024;
inline constexpr std::size_t kModelsPerObject = 256;
inline constexpr std::size_t kTransformsPerObject = 64;
inline constexpr std::size_t kDeltasPerMessage = 64 * 1024;
inline constexpr std::size_t kObjectsPerRoom = 64 * 1024;
inline constexpr std::size_t kClientsPerRoom = 1024;
inline constexpr std::size_t kPacketBytes = 16 * 1024 * 1024;
// Unreliable packets are split to stay under a typical datagram payload.
inline constexpr std::size_t kUnreliablePayload = 1200;
}  // namespace wire_limits

enum class MessageType : std::uint8_t {
  Hello = 1,
  Joined = 2,
  Spawn = 3,
  ModelDeltas = 4,
  RemoteDeltas = 5,
  Echo = 6,
  Destroy = 7,
  RequestOwnership = 8,
  ClearOwnership = 9,
  OwnerChanged = 10,
  TransformUpdate = 11,
  Ping = 12,
  Pong = 13,
  Leave = 14,
  Error = 15,
  JoinedPart = 16,
};

const char* MessageTypeName(MessageType type);

// Who sends a packet, which decides the message types it may hold.
enum class Sender : std::uint8_t { Client, Server };
bool MaySend(Sender sender, MessageType type);

enum class ErrorCode : std::uint8_t {
  BadMessage = 1,
  ProtocolVersion = 2,
  AppKey = 3,
  RoomFull = 4,
  BadRoomName = 5,
  NoHandshake = 6,
  ServerClosing = 7,
  OverLimit = 8,  // the client passed one of the server's limits (traffic, rooms per address)
  Idle = 9,       // the client sat alone in its room, sending nothing, too long
};

// Flags of a networked object.
namespace object_flags {
inline constexpr std::uint8_t kPreventOwnershipTakeover = 1;
inline constexpr std::uint8_t kDestroyWhenOwnerLeaves = 2;
inline constexpr std::uint8_t kDestroyWhenLastClientLeaves = 4;
inline constexpr std::uint8_t kScene = 8;
inline constexpr std::uint8_t kAll = 15;
}  // namespace object_flags

// The bytes of one model: a property stream (a whole model or a delta).
struct ModelData {
  std::uint32_t key = 0;
  Bytes bytes;
};

struct Delta {
  ObjectId objectId = 0;
  std::uint32_t modelKey = 0;
  Bytes bytes;
};

struct TransformState {
  std::uint32_t key = 0;
  ClientId owner = kNoClient;
  std::uint32_t sequence = 0;
  std::optional<Pose> pose;
};

struct ObjectRecord {
  ObjectId objectId = 0;
  std::string templateName;  // empty for scene objects
  ClientId owner = kNoClient;
  std::uint8_t flags = 0;
  std::optional<Pose> pose;  // the pose it was spawned at
  std::vector<ModelData> models;
  std::vector<TransformState> transforms;
};

struct Hello {
  static constexpr MessageType kType = MessageType::Hello;
  std::uint32_t protocolVersion = kProtocolVersion;
  std::string appKey;
  std::string roomName;
};

struct Joined {
  static constexpr MessageType kType = MessageType::Joined;
  ClientId clientId = kNoClient;
  std::vector<ClientId> clients;  // everyone in the room, the joiner included
  std::vector<ObjectRecord> objects;
};

// Objects of the room's state ahead of Joined, when the whole would not fit one message.
struct JoinedPart {
  static constexpr MessageType kType = MessageType::JoinedPart;
  std::vector<ObjectRecord> objects;
};

struct Spawn {
  static constexpr MessageType kType = MessageType::Spawn;
  ObjectRecord object;
};

struct ModelDeltas {
  static constexpr MessageType kType = MessageType::ModelDeltas;
  std::uint32_t updateId = 0;
  std::vector<Delta> deltas;
};

struct RemoteDeltas {
  static constexpr MessageType kType = MessageType::RemoteDeltas;
  ClientId sender = kNoClient;
  std::uint32_t updateId = 0;
  std::vector<Delta> deltas;
};

struct Echo {
  static constexpr MessageType kType = MessageType::Echo;
  std::uint32_t updateId = 0;
  std::vector<Delta> deltas;
};

struct Destroy {
  static constexpr MessageType kType = MessageType::Destroy;
  ObjectId objectId = 0;
};

struct RequestOwnership {
  static constexpr MessageType kType = MessageType::RequestOwnership;
  ObjectId objectId = 0;
  std::uint32_t part = 0;
};

struct ClearOwnership {
  static constexpr MessageType kType = MessageType::ClearOwnership;
  ObjectId objectId = 0;
  std::uint32_t part = 0;
};

struct OwnerChanged {
  static constexpr MessageType kType = MessageType::OwnerChanged;
  ObjectId objectId = 0;
  std::uint32_t part = 0;
  ClientId owner = kNoClient;
};

struct TransformUpdate {
  static constexpr MessageType kType = MessageType::TransformUpdate;
  ObjectId objectId = 0;
  std::uint32_t key = 0;
  std::uint32_t sequence = 0;
  Pose pose;
};

struct Ping {
  static constexpr MessageType kType = MessageType::Ping;
  std::uint32_t nonce = 0;
};

struct Pong {
  static constexpr MessageType kType = MessageType::Pong;
  std::uint32_t nonce = 0;
};

struct Leave {
  static constexpr MessageType kType = MessageType::Leave;
};

struct Error {
  static constexpr MessageType kType = MessageType::Error;
  ErrorCode code = ErrorCode::BadMessage;
  std::string reason;
};

// ---- serialise routines: one per type, for WireWriter, WireSizer and WireReader alike

template <class S>
bool Serialize(S& s, Pose& p) {
  return s.Vec3(p.position, "position") && s.Quat(p.rotation, "rotation");
}

template <class S>
bool Serialize(S& s, ModelData& m) {
  return s.Varint32(m.key, "modelKey") && s.Run(m.bytes, wire_limits::kModelBytes, "modelBytes");
}

template <class S>
bool Serialize(S& s, Delta& d) {
  return s.Varint64(d.objectId, "objectId") && s.Varint32(d.modelKey, "modelKey") &&
         s.Run(d.bytes, wire_limits::kModelBytes, "modelBytes");
}

template <class S>
bool Serialize(S& s, TransformState& t) {
  return s.Varint32(t.key, "transformKey") && s.Varint32(t.owner, "transformOwner") &&
         s.Varint32(t.sequence, "sequence") &&
         s.Optional(t.pose, "transformPose", [&](Pose& p) { return Serialize(s, p); });
}

template <class S>
bool Serialize(S& s, ObjectRecord& o) {
  if (!(s.Varint64(o.objectId, "objectId") &&
        s.String(o.templateName, wire_limits::kTemplateName, "templateName") &&
        s.Varint32(o.owner, "owner") && s.U8(o.flags, "flags"))) {
    return false;
  }
  if constexpr (S::kReading) {
    if ((o.flags & ~object_flags::kAll) != 0) return s.Fail("flags", "unknown flag bits");
  }
  return s.Optional(o.pose, "pose", [&](Pose& p) { return Serialize(s, p); }) &&
         s.List(o.models, wire_limits::kModelsPerObject, "models",
                [&](ModelData& m) { return Serialize(s, m); }) &&
         s.List(o.transforms, wire_limits::kTransformsPerObject, "transforms",
                [&](TransformState& t) { return Serialize(s, t); });
}

template <class S>
bool Serialize(S& s, Hello& m) {
  s.SetContext("Hello");
  return s.Varint32(m.protocolVersion, "protocolVersion") &&
         s.String(m.appKey, wire_limits::kAppKey, "appKey") &&
         s.String(m.roomName, wire_limits::kRoomName, "roomName");
}

template <class S>
bool Serialize(S& s, Joined& m) {
  s.SetContext("Joined");
  return s.Varint32(m.clientId, "clientId") &&
         s.List(m.clients, wire_limits::kClientsPerRoom, "clients",
                [&](ClientId& c) { return s.Varint32(c, "clients"); }) &&
         s.List(m.objects, wire_limits::kObjectsPerRoom, "objects",
                [&](ObjectRecord& o) { return Serialize(s, o); });
}

template <class S>
bool Serialize(S& s, JoinedPart& m) {
  s.SetContext("JoinedPart");
  return s.List(m.objects, wire_limits::kObjectsPerRoom, "objects",
                [&](ObjectRecord& o) { return Serialize(s, o); });
}

template <class S>
bool Serialize(S& s, Spawn& m) {
  s.SetContext("Spawn");
  return Serialize(s, m.object);
}

template <class S>
bool SerializeDeltas(S& s, std::vector<Delta>& deltas) {
  return s.List(deltas, wire_limits::kDeltasPerMessage, "deltas",
                [&](Delta& d) { return Serialize(s, d); });
}

template <class S>
bool Serialize(S& s, ModelDeltas& m) {
  s.SetContext("ModelDeltas");
  return s.Varint32(m.updateId, "updateId") && SerializeDeltas(s, m.deltas);
}

template <class S>
bool Serialize(S& s, RemoteDeltas& m) {
  s.SetContext("RemoteDeltas");
  return s.Varint32(m.sender, "sender") && s.Varint32(m.updateId, "updateId") &&
         SerializeDeltas(s, m.deltas);
}

template <class S>
bool Serialize(S& s, Echo& m) {
  s.SetContext("Echo");
  return s.Varint32(m.updateId, "updateId") && SerializeDeltas(s, m.deltas);
}

template <class S>
bool Serialize(S& s, Destroy& m) {
  s.SetContext("Destroy");
  return s.Varint64(m.objectId, "objectId");
}

template <class S>
bool Serialize(S& s, RequestOwnership& m) {
  s.SetContext("RequestOwnership");
  return s.Varint64(m.objectId, "objectId") && s.Varint32(m.part, "part");
}

template <class S>
bool Serialize(S& s, ClearOwnership& m) {
  s.SetContext("ClearOwnership");
  return s.Varint64(m.objectId, "objectId") && s.Varint32(m.part, "part");
}

template <class S>
bool Serialize(S& s, OwnerChanged& m) {
  s.SetContext("OwnerChanged");
  return s.Varint64(m.objectId, "objectId") && s.Varint32(m.part, "part") &&
         s.Varint32(m.owner, "owner");
}

template <class S>
bool Serialize(S& s, TransformUpdate& m) {
  s.SetContext("TransformUpdate");
  return s.Varint64(m.objectId, "objectId") && s.Varint32(m.key, "transformKey") &&
         s.Varint32(m.sequence, "sequence") && Serialize(s, m.pose);
}

template <class S>
bool Serialize(S& s, Ping& m) {
  s.SetContext("Ping");
  return s.Varint32(m.nonce, "nonce");
}

template <class S>
bool Serialize(S& s, Pong& m) {
  s.SetContext("Pong");
  return s.Varint32(m.nonce, "nonce");
}

template <class S>
bool Serialize(S& s, Leave&) {
  s.SetContext("Leave");
  return true;
}

template <class S>
bool Serialize(S& s, Error& m) {
  s.SetContext("Error");
  std::uint8_t code = static_cast<std::uint8_t>(m.code);
  if (!s.U8(code, "code")) return false;
  if constexpr (S::kReading) {
    if (code < 1 || code > static_cast<std::uint8_t>(ErrorCode::Idle)) {
      return s.Fail("code", "unknown error code");
    }
    m.code = static_cast<ErrorCode>(code);
  }
  return s.String(m.reason, wire_limits::kReason, "reason");
}

// ---- packets

namespace detail {

// A transform update's pose takes its seven floats, 28 bytes, at the end of the body.
inline constexpr std::size_t kPoseBytes = 28;

inline std::uint8_t* PutFloat(std::uint8_t* p, float v) {
  PutLE32(p, std::bit_cast<std::uint32_t>(v));
  return p + 4;
}

// Transform updates are most of what a room carries, so they are written straight to the bytes
// Serialize would write, without measuring first.
inline void AppendTransformUpdate(std::vector<std::uint8_t>& packet, const TransformUpdate& m) {
  const std::size_t body =
      VarintSize(m.objectId) + VarintSize(m.key) + VarintSize(m.sequence) + kPoseBytes;
  const std::size_t at = packet.size();
  packet.resize(at + 1 + VarintSize(body) + body);
  std::uint8_t* out = packet.data() + at;
  *out++ = static_cast<std::uint8_t>(MessageType::TransformUpdate);
  out = PutVarint(out, body);
  out = PutVarint(out, m.objectId);
  out = PutVarint(out, m.key);
  out = PutVarint(out, m.sequence);
  const Pose& p = m.pose;
  out = PutFloat(out, p.position.x);
  out = PutFloat(out, p.position.y);
  out = PutFloat(out, p.position.z);
  out = PutFloat(out, p.rotation.x);
  out = PutFloat(out, p.rotation.y);
  out = PutFloat(out, p.rotation.z);
  PutFloat(out, p.rotation.w);
}

// A varint of at most `maxBytes` bytes, few enough that no range check is due; false for a
// longer or cut-off one, which the reader then looks at.
inline bool ShortVarint(const std::uint8_t*& p, const std::uint8_t* end, std::size_t maxBytes,
                        std::uint64_t& v) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < maxBytes && p + i < end; ++i) {
    const std::uint8_t b = p[i];
    value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) {
      p += i + 1;
      v = value;
      return true;
    }
  }
  return false;
}

// Reads a transform update in its usual shape (an id of up to 63 bits, key and sequence of up to
// 28, finite floats, nothing after) straight off the bytes. False, with `m` untouched, for any
// other body: the reader then decodes it and names what is wrong.
inline bool QuickTransformUpdate(Bytes body, TransformUpdate& m) {
  const std::uint8_t* p = body.data();
  const std::uint8_t* const end = p + body.size();
  std::uint64_t id = 0, key = 0, sequence = 0;
  if (!ShortVarint(p, end, 9, id) || !ShortVarint(p, end, 4, key) ||
      !ShortVarint(p, end, 4, sequence) || static_cast<std::size_t>(end - p) != kPoseBytes) {
    return false;
  }
  std::uint32_t bits[7];
  std::uint32_t nonFinite = 0;
  for (int i = 0; i < 7; ++i) {
    bits[i] = LoadLE32(p + 4 * i);
    nonFinite |= (bits[i] & 0x7F800000u) == 0x7F800000u;
  }
  if (nonFinite != 0) return false;
  m.objectId = id;
  m.key = static_cast<std::uint32_t>(key);
  m.sequence = static_cast<std::uint32_t>(sequence);
  m.pose.position = {std::bit_cast<float>(bits[0]), std::bit_cast<float>(bits[1]),
                     std::bit_cast<float>(bits[2])};
  m.pose.rotation.x = std::bit_cast<float>(bits[3]);
  m.pose.rotation.y = std::bit_cast<float>(bits[4]);
  m.pose.rotation.z = std::bit_cast<float>(bits[5]);
  m.pose.rotation.w = std::bit_cast<float>(bits[6]);
  return true;
}

}  // namespace detail

// Appends one message (type, length, body) to a packet being built.
template <class M>
void AppendMessage(std::vector<std::uint8_t>& packet, const M& message) {
  if constexpr (std::is_same_v<M, TransformUpdate>) {
    detail::AppendTransformUpdate(packet, message);
  } else {
    M& m = const_cast<M&>(message);  // writing and measuring never change the message
    WireSizer sizer;
    Serialize(sizer, m);
    const std::size_t body = sizer.size();
    const std::size_t header = 1 + VarintSize(body);
    const std::size_t at = packet.size();
    // One growth for the whole message (resize still doubles, so many messages stay linear).
    packet.resize(at + header + body);
    std::uint8_t* out = packet.data() + at;
    *out++ = static_cast<std::uint8_t>(M::kType);
    out = PutVarint(out, body);
    WireWriter writer(out, body);
    Serialize(writer, m);
  }
}

template <class M>
std::vector<std::uint8_t> EncodeMessage(const M& message) {
  std::vector<std::uint8_t> out;
  AppendMessage(out, message);
  return out;
}

// Walks the messages of a received packet. Next stops at the end or at the first fault;
// error() then names it.
class PacketReader {
 public:
  PacketReader(Bytes packet, Sender sender);

  bool Next(MessageType& type, Bytes& body);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  Bytes packet_;
  Sender sender_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Reads one message body; the body must be used up exactly. Spans in `message` point into `body`.
template <class M>
bool DecodeBody(Bytes body, M& message, std::string& error) {
  if constexpr (std::is_same_v<M, TransformUpdate>) {
    if (detail::QuickTransformUpdate(body, message)) return true;
  }
  WireReader reader(body);
  if (!Serialize(reader, message)) {
    error = reader.error();
    return false;
  }
  if (!reader.atEnd()) {
    error = std::string(MessageTypeName(M::kType)) + ": trailing bytes";
    return false;
  }
  return true;
}

// Decodes a body as M and hands it to `use`. False, with `error`, when the body does not decode
// or when `use` returns false.
template <class M, class F>
bool DecodeAnd(Bytes body, std::string& error, F&& use) {
  M message;
  if (!DecodeBody(body, message, error)) return false;
  if constexpr (std::is_same_v<std::invoke_result_t<F, M&>, bool>) {
    return use(message);
  } else {
    use(message);
    return true;
  }
}

}  // namespace arena::net
