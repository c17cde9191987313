#pragma once
// One room on the server: its members, its networked objects and their models, and the rules
// of ownership. It never touches a transport: whatever it sends goes into each member's
// outgoing buffers, which the RoomServer sends once per step.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/ModelState.h"
#include "net/Protocol.h"
#include "net/Transport.h"

namespace arena {
class Log;
}

namespace arena::net {

struct ServerTransform {
  ClientId owner = kNoClient;  // nobody: the object's owner drives it
  std::uint32_t sequence = 0;  // the owner's, of the last pose taken
  bool sequenced = false;      // a pose has been taken since the last owner change
  // Relayed poses are numbered by the room, so copies see one rising count across owners.
  std::uint32_t relaySequence = 0;
  std::optional<Pose> pose;
};

struct ServerObject {
  ObjectId id = 0;
  std::string templateName;
  ClientId owner = kNoClient;
  std::uint8_t flags = 0;
  std::optional<Pose> pose;
  std::vector<ModelState> models;           // by model key
  std::vector<ServerTransform> transforms;  // by transform key

  bool preventOwnershipTakeover() const {
    return (flags & object_flags::kPreventOwnershipTakeover) != 0;
  }
  // Who may move transform `key`: its own owner, else the object's.
  ClientId TransformAuthority(std::uint32_t key) const;
};

// Packets laid end to end in one buffer. Kept across steps, so filling it again reuses its
// capacity.
class PacketList {
 public:
  void clear() {
    bytes_.clear();
    ends_.clear();
  }
  std::size_t size() const { return ends_.size(); }
  Bytes operator[](std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return Bytes(bytes_).subspan(begin, ends_[i] - begin);
  }
  void StartPacket() { ends_.push_back(bytes_.size()); }
  // Adds bytes to the last packet; there must be one.
  void Add(Bytes bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    ends_.back() = bytes_.size();
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> ends_;  // where each packet ends in bytes_
};

struct RoomMember {
  ClientId id = kNoClient;
  ConnectionId connection = 0;
  std::vector<std::uint8_t> reliable;  // messages waiting for this step's packet
};

class ServerRoom {
 public:
  ServerRoom(std::string name, Log& log);

  const std::string& name() const { return name_; }
  bool empty() const { return members_.empty(); }
  std::size_t memberCount() const { return members_.size(); }
  const std::map<ObjectId, ServerObject>& objects() const { return objects_; }
  const ServerObject* FindObject(ObjectId id) const;
  // Seconds of server time since the room was last left empty.
  double emptySince() const { return emptySince_; }

  // Adds a member and queues Joined with the room's whole state for it.
  ClientId Join(ConnectionId connection);
  // Removes a member: destroys its objects flagged so, frees the ones it owned, and when it was
  // the last one destroys the objects flagged for that.
  void Leave(ClientId client, double now);

  // Handlers of a member's messages. False means the message was malformed beyond what the
  // decoder checks (the sender is then dropped, with `error`); refused requests return true.
  bool OnSpawn(ClientId sender, Spawn& message, std::string& error);
  bool OnModelDeltas(ClientId sender, ModelDeltas& message, std::string& error);
  void OnDestroy(ClientId sender, const Destroy& message);
  void OnRequestOwnership(ClientId sender, const RequestOwnership& message);
  void OnClearOwnership(ClientId sender, const ClearOwnership& message);
  void OnTransform(ClientId sender, const TransformUpdate& message);

  RoomMember* FindMember(ClientId client);
  std::vector<RoomMember>& members() { return members_; }
  // Fills `out` with the step's transform updates for `member` (everyone's but its own) as
  // packets no larger than an unreliable datagram, and forgets nothing: ClearStep does that.
  void CollectTransforms(const RoomMember& member, PacketList& out) const;
  void ClearStep();

 private:
  // The latest relay of one transform this step, in the order transforms first moved.
  struct PendingTransform {
    ObjectId objectId;
    std::uint32_t key;
    ClientId sender;
    std::uint32_t slot;  // in pendingSlots_
    std::size_t begin;   // the relayed message, in pendingBytes_
    std::size_t end;
  };
  // Open addressing from (object, transform key) to its PendingTransform; a slot is free when
  // its index is kFreeSlot. Only the slots a step used are freed again, so a quiet step is cheap.
  struct PendingSlot {
    ObjectId objectId = 0;
    std::uint32_t key = 0;
    std::uint32_t index = kFreeSlot;
  };
  static constexpr std::uint32_t kFreeSlot = 0xFFFFFFFF;
  PendingTransform& PendingFor(ObjectId id, std::uint32_t key, ClientId sender);
  std::uint32_t FreeSlotFor(ObjectId id, std::uint32_t key) const;

  ServerObject* FindOrCreate(ObjectId id, ClientId sender, const char* what);
  void RefuseLog(ClientId sender, ObjectId id, const std::string& why);
  void SetOwner(ServerObject& object, std::uint32_t part, ClientId owner);
  void RemoveObject(ObjectId id, ClientId except);
  template <class M>
  void SendToAll(const M& message, ClientId except = kNoClient);

  std::string name_;
  Log& log_;
  ClientId nextClient_ = 1;
  std::vector<RoomMember> members_;
  std::map<ObjectId, ServerObject> objects_;
  std::size_t sceneObjects_ = 0;
  double emptySince_ = 0;
  std::vector<PendingTransform> pendingTransforms_;
  std::vector<PendingSlot> pendingSlots_;  // size 0 or a power of two, at most half full
  std::vector<std::uint8_t> pendingBytes_;
  std::vector<std::uint8_t> scratch_;
  // Kept so relaying deltas reuses their lists.
  RemoteDeltas relay_;
  Echo echo_;
};

}  // namespace arena::net
