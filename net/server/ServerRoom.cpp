#include "net/server/ServerRoom.h"

#include <algorithm>

#include "engine/Log.h"

namespace arena::net {

namespace {
constexpr std::size_t kMaxSceneObjects = 4096;

std::string Id(ObjectId id) {
  if (IsSceneObject(id)) return "scene object " + std::to_string(id & ~kSceneObjectBit);
  return "object " + std::to_string(CreatorOf(id)) + ":" + std::to_string(id & 0xFFFFFFFFu);
}

// Sequence a is newer than b, allowing for wrap-around.
bool Newer(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b) > 0;
}

std::size_t Mix(std::uint64_t h) {
  h *= 0x9E3779B97F4A7C15ull;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  return static_cast<std::size_t>(h ^ (h >> 32));
}
}  // namespace

std::size_t ServerRoom::ObjectIdHash::operator()(ObjectId id) const {
  return Mix(id);
}

std::size_t ServerRoom::TransformRefHash::operator()(const TransformRef& ref) const {
  return Mix(ref.objectId ^ (static_cast<std::uint64_t>(ref.key) << 48));
}

ClientId ServerObject::TransformAuthority(std::uint32_t key) const {
  if (key < transforms.size() && transforms[key].owner != kNoClient) return transforms[key].owner;
  return owner;
}

ServerRoom::ServerRoom(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

const ServerObject* ServerRoom::FindObject(ObjectId id) const {
  const std::uint32_t* at = objectIndex_.Find(id);
  return at == nullptr ? nullptr : &objects_[*at];
}

ServerObject* ServerRoom::Find(ObjectId id) {
  std::uint32_t* at = objectIndex_.Find(id);
  return at == nullptr ? nullptr : &objects_[*at];
}

ServerObject& ServerRoom::Add(ObjectId id) {
  bool added = false;
  objectIndex_.FindOrAdd(id, static_cast<std::uint32_t>(objects_.size()), added);
  objects_.emplace_back().id = id;
  return objects_.back();
}

std::vector<ServerObject*> ServerRoom::ObjectsInIdOrder() {
  std::vector<ServerObject*> order;
  order.reserve(objects_.size());
  for (ServerObject& o : objects_) order.push_back(&o);
  std::sort(order.begin(), order.end(),
            [](const ServerObject* a, const ServerObject* b) { return a->id < b->id; });
  return order;
}

RoomMember* ServerRoom::FindMember(ClientId client) {
  for (RoomMember& m : members_) {
    if (m.id == client) return &m;
  }
  return nullptr;
}

template <class M>
void ServerRoom::SendToAll(const M& message, ClientId except) {
  scratch_.clear();
  AppendMessage(scratch_, message);
  for (RoomMember& m : members_) {
    if (m.id != except) m.reliable.insert(m.reliable.end(), scratch_.begin(), scratch_.end());
  }
}

void ServerRoom::RefuseLog(ClientId sender, ObjectId id, const std::string& why) {
  log_.Info("room " + name_ + ": refused client " + std::to_string(sender) + " on " + Id(id) +
            ": " + why);
}

ClientId ServerRoom::Join(ConnectionId connection) {
  ClientId id = nextClient_++;
  Joined joined;
  joined.clientId = id;
  for (const RoomMember& m : members_) joined.clients.push_back(m.id);
  joined.clients.push_back(id);
  joined.objects.reserve(objects_.size());
  for (ServerObject* object : ObjectsInIdOrder()) {
    ServerObject& o = *object;
    ObjectRecord r;
    r.objectId = o.id;
    r.templateName = o.templateName;
    r.owner = o.owner;
    r.flags = o.flags;
    r.pose = o.pose;
    for (std::size_t k = 0; k < o.models.size(); ++k) {
      if (!o.models[k].empty())
        r.models.push_back({static_cast<std::uint32_t>(k), o.models[k].full()});
    }
    for (std::size_t k = 0; k < o.transforms.size(); ++k) {
      const ServerTransform& t = o.transforms[k];
      if (t.owner != kNoClient || t.pose) {
        r.transforms.push_back({static_cast<std::uint32_t>(k), t.owner, t.relaySequence, t.pose});
      }
    }
    joined.objects.push_back(std::move(r));
  }
  RoomMember& member = members_.emplace_back();
  member.id = id;
  member.connection = connection;
  AppendMessage(members_.back().reliable, joined);
  log_.Info("room " + name_ + ": client " + std::to_string(id) + " joined (" +
            std::to_string(members_.size()) + " in the room)");
  return id;
}

void ServerRoom::Leave(ClientId client, double now) {
  auto it = std::find_if(members_.begin(), members_.end(),
                         [client](const RoomMember& m) { return m.id == client; });
  if (it == members_.end()) return;
  members_.erase(it);
  log_.Info("room " + name_ + ": client " + std::to_string(client) + " left");

  std::vector<ObjectId> doomed;
  for (ServerObject* object : ObjectsInIdOrder()) {
    ServerObject& o = *object;
    if (o.owner == client && (o.flags & object_flags::kDestroyWhenOwnerLeaves) != 0) {
      doomed.push_back(o.id);
      continue;
    }
    if (members_.empty() && (o.flags & object_flags::kDestroyWhenLastClientLeaves) != 0) {
      doomed.push_back(o.id);
      continue;
    }
    if (o.owner == client) SetOwner(o, 0, kNoClient);
    for (std::size_t k = 0; k < o.transforms.size(); ++k) {
      if (o.transforms[k].owner == client)
        SetOwner(o, static_cast<std::uint32_t>(k + 1), kNoClient);
    }
  }
  for (ObjectId id : doomed) RemoveObject(id, kNoClient);
  if (members_.empty()) emptySince_ = now;
}

void ServerRoom::RemoveObject(ObjectId id, ClientId except) {
  std::uint32_t* at = objectIndex_.Find(id);
  if (at == nullptr) return;
  const std::uint32_t index = *at;
  objectIndex_.Erase(id);
  if (index + 1 != objects_.size()) {
    objects_[index] = std::move(objects_.back());
    *objectIndex_.Find(objects_[index].id) = index;
  }
  objects_.pop_back();
  SendToAll(Destroy{id}, except);
}

void ServerRoom::SetOwner(ServerObject& o, std::uint32_t part, ClientId owner) {
  if (part == 0) {
    o.owner = owner;
    for (ServerTransform& t : o.transforms) {
      if (t.owner == kNoClient) t.sequenced = false;
    }
  } else {
    if (o.transforms.size() < part) o.transforms.resize(part);
    o.transforms[part - 1].owner = owner;
    o.transforms[part - 1].sequenced = false;
  }
  SendToAll(OwnerChanged{o.id, part, owner});
}

bool ServerRoom::OnSpawn(ClientId sender, Spawn& message, std::string& error) {
  ObjectRecord& r = message.object;
  if (IsSceneObject(r.objectId) || CreatorOf(r.objectId) != sender) {
    error = "spawned " + Id(r.objectId) + ", which is not in its own id range";
    return false;
  }
  if (r.templateName.empty() || (r.flags & object_flags::kScene) != 0) {
    error = "spawn of " + Id(r.objectId) + " without a template";
    return false;
  }
  if (r.owner != kNoClient && r.owner != sender) {
    error = "spawn of " + Id(r.objectId) + " for another owner";
    return false;
  }
  if (Find(r.objectId) != nullptr) {
    RefuseLog(sender, r.objectId, "the id is taken");
    return true;
  }
  if (objects_.size() >= wire_limits::kObjectsPerRoom) {
    RefuseLog(sender, r.objectId, "the room is full of objects");
    return true;
  }
  ServerObject o;
  o.id = r.objectId;
  o.templateName = r.templateName;
  o.owner = r.owner;
  o.flags = r.flags;
  o.pose = r.pose;
  for (const ModelData& m : r.models) {
    if (m.key >= wire_limits::kModelsPerObject) {
      error = "model key out of range";
      return false;
    }
    if (o.models.size() <= m.key) o.models.resize(m.key + 1);
    if (!o.models[m.key].Merge(m.bytes, error)) return false;
  }
  for (const TransformState& t : r.transforms) {
    if (t.key >= wire_limits::kTransformsPerObject) {
      error = "transform key out of range";
      return false;
    }
    if (o.transforms.size() <= t.key) o.transforms.resize(t.key + 1);
    o.transforms[t.key].pose = t.pose;
  }
  Add(o.id) = std::move(o);
  SendToAll(message, sender);
  return true;
}

ServerObject* ServerRoom::FindOrCreate(ObjectId id, ClientId sender, const char* what) {
  if (ServerObject* o = Find(id)) return o;
  if (!IsSceneObject(id)) {
    // Usually a race with its destruction.
    log_.Debug("room " + name_ + ": " + what + " from client " + std::to_string(sender) +
               " for unknown " + Id(id));
    return nullptr;
  }
  if (sceneObjects_ >= kMaxSceneObjects) {
    RefuseLog(sender, id, "too many scene objects");
    return nullptr;
  }
  ++sceneObjects_;
  ServerObject& o = Add(id);
  o.flags = object_flags::kScene;
  return &o;
}

bool ServerRoom::OnModelDeltas(ClientId sender, ModelDeltas& message, std::string& error) {
  // Deltas for objects that are gone are dropped; the echo carries only what was taken.
  std::size_t kept = 0;
  for (Delta& d : message.deltas) {
    if (d.modelKey >= wire_limits::kModelsPerObject) {
      error = "model key out of range";
      return false;
    }
    ServerObject* o = FindOrCreate(d.objectId, sender, "model delta");
    if (o == nullptr) continue;
    if (o->models.size() <= d.modelKey) o->models.resize(d.modelKey + 1);
    if (!o->models[d.modelKey].Merge(d.bytes, error)) return false;
    message.deltas[kept++] = d;
  }
  message.deltas.resize(kept);
  if (kept > 0) {
    relay_.sender = sender;
    relay_.updateId = message.updateId;
    relay_.deltas.assign(message.deltas.begin(), message.deltas.end());
    SendToAll(relay_, sender);
  }
  if (RoomMember* m = FindMember(sender)) {
    echo_.updateId = message.updateId;
    echo_.deltas.assign(message.deltas.begin(), message.deltas.end());
    AppendMessage(m->reliable, echo_);
  }
  return true;
}

void ServerRoom::OnDestroy(ClientId sender, const Destroy& message) {
  const ServerObject* found = Find(message.objectId);
  if (found == nullptr) return;
  const ServerObject& o = *found;
  if ((o.flags & object_flags::kScene) != 0) {
    RefuseLog(sender, o.id, "scene objects are not destroyed through the room");
    return;
  }
  if (o.owner != kNoClient && o.owner != sender) {
    RefuseLog(sender, o.id,
              "destroy by a client that does not own it (owner " + std::to_string(o.owner) + ")");
    return;
  }
  RemoveObject(message.objectId, sender);
}

void ServerRoom::OnRequestOwnership(ClientId sender, const RequestOwnership& message) {
  if (message.part > wire_limits::kTransformsPerObject) {
    RefuseLog(sender, message.objectId, "no such part");
    return;
  }
  ServerObject* o = FindOrCreate(message.objectId, sender, "ownership request");
  if (o == nullptr) return;
  ClientId current = message.part == 0                      ? o->owner
                     : message.part <= o->transforms.size() ? o->transforms[message.part - 1].owner
                                                            : kNoClient;
  if (current == sender) return;
  if (o->preventOwnershipTakeover()) {
    bool viewFree = o->owner == kNoClient || o->owner == sender;
    if (!viewFree || current != kNoClient) {
      RefuseLog(sender, o->id,
                "ownership takeover is prevented (owner " +
                    std::to_string(current != kNoClient ? current : o->owner) + ")");
      return;
    }
  }
  SetOwner(*o, message.part, sender);
}

void ServerRoom::OnClearOwnership(ClientId sender, const ClearOwnership& message) {
  ServerObject* found = Find(message.objectId);
  if (found == nullptr || message.part > wire_limits::kTransformsPerObject) return;
  ServerObject& o = *found;
  ClientId current = message.part == 0                     ? o.owner
                     : message.part <= o.transforms.size() ? o.transforms[message.part - 1].owner
                                                           : kNoClient;
  if (current != sender) {
    RefuseLog(sender, o.id, "clear of ownership it does not hold");
    return;
  }
  SetOwner(o, message.part, kNoClient);
}

void ServerRoom::OnTransform(ClientId sender, const TransformUpdate& message) {
  ServerObject* found = Find(message.objectId);
  if (found == nullptr || message.key >= wire_limits::kTransformsPerObject) return;
  ServerObject& o = *found;
  if (o.TransformAuthority(message.key) != sender) {
    RefuseLog(sender, o.id, "moved transform " + std::to_string(message.key) + " it does not own");
    return;
  }
  if (o.transforms.size() <= message.key) o.transforms.resize(message.key + 1);
  ServerTransform& t = o.transforms[message.key];
  if (t.sequenced && !Newer(message.sequence, t.sequence)) return;  // late or repeated
  t.sequenced = true;
  t.sequence = message.sequence;
  t.pose = message.pose;
  TransformUpdate relay = message;
  relay.sequence = ++t.relaySequence;
  bool added = false;
  std::uint32_t index =
      pendingIndex_.FindOrAdd({message.objectId, message.key},
                              static_cast<std::uint32_t>(pendingTransforms_.size()), added);
  if (added) pendingTransforms_.push_back({message.objectId, message.key, sender, 0, 0});
  PendingTransform& p = pendingTransforms_[index];
  p.sender = sender;
  p.begin = pendingBytes_.size();
  AppendMessage(pendingBytes_, relay);
  p.end = pendingBytes_.size();
}

void ServerRoom::CollectTransforms(const RoomMember& member, PacketList& out) const {
  out.clear();
  const Bytes pending(pendingBytes_);
  // Updates that lie side by side in pendingBytes_ are copied as one run.
  std::size_t runBegin = 0;
  std::size_t runEnd = 0;
  std::size_t packetSize = 0;
  bool open = false;
  for (const PendingTransform& p : pendingTransforms_) {
    if (p.sender == member.id) continue;
    const std::size_t n = p.end - p.begin;
    const bool full = !open || packetSize + n > wire_limits::kUnreliablePayload;
    if (full || p.begin != runEnd) {
      if (runEnd > runBegin) out.Add(pending.subspan(runBegin, runEnd - runBegin));
      runBegin = p.begin;
    }
    if (full) {
      out.StartPacket();
      open = true;
      packetSize = 0;
    }
    runEnd = p.end;
    packetSize += n;
  }
  if (runEnd > runBegin) out.Add(pending.subspan(runBegin, runEnd - runBegin));
}

void ServerRoom::ClearStep() {
  pendingIndex_.Clear();
  pendingTransforms_.clear();
  pendingBytes_.clear();
}

}  // namespace arena::net
