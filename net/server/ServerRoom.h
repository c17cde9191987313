#pragma once
// One room on the server: its members, its networked objects and their models, and the rules
// of ownership. It never touches a transport: whatever it sends goes into each member's
// outgoing buffers, which the RoomServer sends once per step.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/link/RefusalLog.h"
#include "net/link/Transport.h"
#include "net/wire/ModelState.h"
#include "net/wire/Protocol.h"

namespace arena {
class Log;
}

namespace arena::net {

// What one room may hold. The room's whole state stays well inside what a join can carry, so
// no client can make a room unjoinable; state is counted by what it costs the server to keep
// (an object, each model slot and each transform at their size, plus the models' bytes), which
// is also more than it takes in a join.
struct RoomLimits {
  std::size_t objects = 2048;           // networked objects, scene objects included
  std::size_t objectBytes = 64 << 10;   // one object's state
  std::size_t clientBytes = 256 << 10;  // the state of the objects one client pays for
  std::size_t roomBytes = 1 << 20;      // the room's whole state
};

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
  // What it costs (see RoomLimits), and who pays: its owner, else the last member who paid.
  std::size_t bytes = 0;
  ClientId payer = kNoClient;

  bool preventOwnershipTakeover() const {
    return (flags & object_flags::kPreventOwnershipTakeover) != 0;
  }
  // Who may move transform `key`: its own owner, else the object's.
  ClientId TransformAuthority(std::uint32_t key) const;
};

// Open addressing from keys to indices, for the look-ups every message makes. Linear probing,
// at most half full; erasing moves later entries back, so no tombstones pile up. A slot is in
// use when it carries the current generation, so Clear costs nothing however large it grew.
template <class Key, class Hash>
class FlatIndex {
 public:
  std::size_t size() const { return count_; }
  // The index stored for `key`, or null.
  const std::uint32_t* Find(const Key& key) const {
    if (count_ == 0) return nullptr;
    for (std::size_t i = Home(key);; i = Next(i)) {
      const Slot& s = slots_[i];
      if (s.generation != generation_) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  std::uint32_t* Find(const Key& key) {
    return const_cast<std::uint32_t*>(std::as_const(*this).Find(key));
  }
  // The index stored for `key`; when there is none, `value` is stored and `added` set.
  std::uint32_t& FindOrAdd(const Key& key, std::uint32_t value, bool& added) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    for (std::size_t i = Home(key);; i = Next(i)) {
      Slot& s = slots_[i];
      if (s.generation != generation_) {
        s = Slot{key, value, generation_};
        ++count_;
        added = true;
        return s.value;
      }
      if (s.key == key) {
        added = false;
        return s.value;
      }
    }
  }
  void Erase(const Key& key) {
    if (count_ == 0) return;
    std::size_t hole = Home(key);
    while (true) {
      if (slots_[hole].generation != generation_) return;
      if (slots_[hole].key == key) break;
      hole = Next(hole);
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = Next(hole); slots_[j].generation == generation_; j = Next(j)) {
      // An entry further on may fill the hole when the hole lies between its home and it.
      std::size_t home = Home(slots_[j].key);
      if (((j - home) & mask) >= ((j - hole) & mask)) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole].generation = 0;
    --count_;
  }
  void Clear() {
    count_ = 0;
    if (++generation_ == 0) {
      for (Slot& s : slots_) s.generation = 0;
      generation_ = 1;
    }
  }

 private:
  struct Slot {
    Key key{};
    std::uint32_t value = 0;
    std::uint32_t generation = 0;  // never 0 while in use
  };
  std::size_t Home(const Key& key) const { return Hash{}(key) & (slots_.size() - 1); }
  std::size_t Next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }
  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()));
    old.swap(slots_);
    count_ = 0;
    const std::uint32_t live = generation_;
    generation_ = 1;
    bool added = false;
    for (const Slot& s : old) {
      if (s.generation == live) FindOrAdd(s.key, s.value, added);
    }
  }

  std::vector<Slot> slots_;  // size 0 or a power of two
  std::size_t count_ = 0;
  std::uint32_t generation_ = 1;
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
  // Adds a whole packet, joined onto the last one when both fit in `limit` bytes together.
  void Append(Bytes packet, std::size_t limit) {
    std::size_t last =
        ends_.empty() ? 0 : ends_.back() - (ends_.size() > 1 ? ends_[ends_.size() - 2] : 0);
    if (ends_.empty() || last + packet.size() > limit) StartPacket();
    Add(packet);
  }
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
  std::vector<std::uint8_t> reliable;  // messages waiting for the member's next packet
  // With pacing: transforms waiting for the member's next packet, since `heldSince`.
  PacketList heldTransforms;
  bool holding = false;
  double heldSince = 0;
  bool heard = false;          // the member sent something this step
  double activeAt = 0;         // server time of its last message other than a ping
  std::size_t ownedBytes = 0;  // what the objects it pays for cost
};

class ServerRoom {
 public:
  ServerRoom(std::string name, Log& log, RefusalLog& refusals, RoomLimits limits = {});

  const std::string& name() const { return name_; }
  // The address of the connection that opened the room, which per-address limits count by.
  const std::string& opener() const { return opener_; }
  void SetOpener(std::string address) { opener_ = std::move(address); }
  bool empty() const { return members_.empty(); }
  std::size_t memberCount() const { return members_.size(); }
  std::size_t objectCount() const { return objects_.size(); }
  // What the room's state costs, by RoomLimits' measure.
  std::size_t stateBytes() const { return stateBytes_; }
  const ServerObject* FindObject(ObjectId id) const;
  // Seconds of server time since the room was last left empty.
  double emptySince() const { return emptySince_; }

  // Adds a member and queues Joined with the room's whole state for it (in parts when large).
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
    std::size_t begin;  // the relayed message, in pendingBytes_
    std::size_t end;
  };
  struct TransformRef {
    ObjectId objectId;
    std::uint32_t key;
    bool operator==(const TransformRef&) const = default;
  };
  struct ObjectIdHash {
    std::size_t operator()(ObjectId id) const;
  };
  struct TransformRefHash {
    std::size_t operator()(const TransformRef& ref) const;
  };

  ServerObject* Find(ObjectId id);
  ServerObject& Add(ObjectId id);
  // For what clients see in id order: the room's state in Joined, the consequences of a Leave.
  std::vector<ServerObject*> ObjectsInIdOrder();
  ServerObject* FindOrCreate(ObjectId id, ClientId sender, const char* what);
  void RefuseLog(ClientId sender, ObjectId id, const std::string& why);
  // How many bytes `o` may grow by for `sender`, and which limit says so.
  std::size_t Headroom(const ServerObject& o, ClientId sender, const char*& limit) const;
  // Books `growth` bytes (maybe negative) on `o`, its payer (`sender` when it has none) and the
  // room.
  void Charge(ServerObject& o, ClientId sender, std::ptrdiff_t growth);
  // Gives `o` transforms up to `count`, if its budget allows; false (refused, logged) if not.
  bool GrowTransforms(ServerObject& o, std::size_t count, ClientId sender);
  void Pay(ClientId payer, std::ptrdiff_t bytes);
  void SetOwner(ServerObject& object, std::uint32_t part, ClientId owner);
  void RemoveObject(ObjectId id, ClientId except);
  template <class M>
  void SendToAll(const M& message, ClientId except = kNoClient);

  std::string name_;
  std::string opener_;
  Log& log_;
  RefusalLog& refusals_;
  RoomLimits limits_;
  std::size_t stateBytes_ = 0;
  ClientId nextClient_ = 1;
  std::vector<RoomMember> members_;
  std::vector<ServerObject> objects_;  // in no order; Join and Leave sort where order shows
  FlatIndex<ObjectId, ObjectIdHash> objectIndex_;
  std::size_t sceneObjects_ = 0;
  double emptySince_ = 0;
  std::vector<PendingTransform> pendingTransforms_;
  FlatIndex<TransformRef, TransformRefHash> pendingIndex_;
  std::vector<std::uint8_t> pendingBytes_;
  std::vector<std::uint8_t> scratch_;
  // Kept so relaying deltas reuses their lists.
  RemoteDeltas relay_;
  Echo echo_;
};

}  // namespace arena::net
