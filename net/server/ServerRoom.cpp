/*
 * Holds one room's objects and members and relays each client's changes to the others. Reliable
 * messages are appended to the members' byte queues as each request is handled, while transform
 * updates gather in a step buffer that CollectTransforms packs for one member at a time and
 * ClearStep then empties. State growth is checked with Headroom before it happens and booked with
 * Charge after it, which keeps the byte counts of the object, the room and the paying member in
 * step. Handlers with an error string return false for a message that breaks the protocol, and
 * true when a request is merely refused and logged. Objects sit in a dense vector behind an id
 * index, so a pointer to one holds only until the next Add or RemoveObject.
 */
#include "net/server/ServerRoom.h"

#include <algorithm>

#include "engine/Log.h"

namespace arena::net {

namespace {
// Scene objects appear the first time a client names one and OnDestroy refuses them, so they have
// a cap of their own beside the room's object limit.
constexpr std::size_t kMaxSceneObjects = 4096;
// The costs RoomLimits counts; each is at least what the same thing takes in a join.
constexpr std::size_t kObjectCost = sizeof(ServerObject);
// Charged for each slot, even an empty one; the model's contents are counted on top through
// size().
constexpr std::size_t kModelCost = sizeof(ModelState);
constexpr std::size_t kTransformCost = sizeof(ServerTransform);
static_assert(kObjectCost >= 64 && kModelCost >= 8 && kTransformCost >= 40,
              "an object's cost must bound its join record: id, owner, flags, pose, lists");
// A join's objects go in messages of about this size, so none nears a decoder's limit.
constexpr std::size_t kJoinPartBytes = 64 << 10;

// The values are unsigned, so a count past its limit must give 0 rather than wrap: 120 used of 100
// leaves 0.
std::size_t Left(std::size_t used, std::size_t limit) {
  return used >= limit ? 0 : limit - used;
}

std::string Id(ObjectId id) {
  if (IsSceneObject(id)) return "scene object " + std::to_string(id & ~kSceneObjectBit);
  return "object " + std::to_string(CreatorOf(id)) + ":" + std::to_string(id & 0xFFFFFFFFu);
}

// Sequence a is newer than b, allowing for wrap-around.
bool Newer(std::uint32_t a, std::uint32_t b) {
  // The unsigned difference read as signed handles the wrap: a = 1 and b = 0xFFFFFFFF differ by 2,
  // so a is newer. Equal numbers give 0 and are not newer.
  return static_cast<std::int32_t>(a - b) > 0;
}

// The multiplications carry low bits upwards and the shifts fold high bits back down, so ids that
// differ only in their upper half still affect the low bits of the hash.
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

// A transform's own owner comes before the object's. A slot that is unowned or does not exist yet
// falls back to the object's owner, which may itself be kNoClient.
ClientId ServerObject::TransformAuthority(std::uint32_t key) const {
  if (key < transforms.size() && transforms[key].owner != kNoClient) return transforms[key].owner;
  return owner;
}

ServerRoom::ServerRoom(std::string name, Log& log, RefusalLog& refusals, RoomLimits limits)
    : name_(std::move(name)), log_(log), refusals_(refusals), limits_(limits) {}

const ServerObject* ServerRoom::FindObject(ObjectId id) const {
  // The index stores positions, not pointers, so its entries stay good when the vector
  // reallocates.
  const std::uint32_t* at = objectIndex_.Find(id);
  return at == nullptr ? nullptr : &objects_[*at];
}

ServerObject* ServerRoom::Find(ObjectId id) {
  std::uint32_t* at = objectIndex_.Find(id);
  return at == nullptr ? nullptr : &objects_[*at];
}

// The caller must know the id is absent, because an object is appended whatever the index lookup
// finds. The position stored is the size before the append. Nothing is charged here; the caller
// does that.
ServerObject& ServerRoom::Add(ObjectId id) {
  bool added = false;
  objectIndex_.FindOrAdd(id, static_cast<std::uint32_t>(objects_.size()), added);
  objects_.emplace_back().id = id;
  return objects_.back();
}

// RemoveObject moves objects about, so the order of objects_ depends on past removals; sorting
// gives joins and departures a stable order. The pointers must not be used after an add or a
// removal.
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

// The message is encoded once into the shared scratch buffer and its bytes are copied to each
// queue, so the cost of encoding does not grow with the number of members.
template <class M>
void ServerRoom::SendToAll(const M& message, ClientId except) {
  scratch_.clear();
  AppendMessage(scratch_, message);
  for (RoomMember& m : members_) {
    if (m.id != except) m.reliable.insert(m.reliable.end(), scratch_.begin(), scratch_.end());
  }
}

// The key names the room and client but not the object, so all refusals of one client share it.
// The full line is put together only if the refusal log calls the lambda.
void ServerRoom::RefuseLog(ClientId sender, ObjectId id, const std::string& why) {
  refusals_.Info("room " + name_ + " client " + std::to_string(sender), [&] {
    return "room " + name_ + ": refused client " + std::to_string(sender) + " on " + Id(id) + ": " +
           why;
  });
}

// Returns the smallest of three remainders and names the limit that set it. With 100 bytes left
// for the object, 50 for the room and 200 for the client, the result is 50 and "per room". A tie
// keeps the earlier name.
std::size_t ServerRoom::Headroom(const ServerObject& o, ClientId sender, const char*& limit) const {
  std::size_t head = Left(o.bytes, limits_.objectBytes);
  limit = "per object";
  std::size_t room = Left(stateBytes_, limits_.roomBytes);
  if (room < head) {
    head = room;
    limit = "per room";
  }
  // An object nobody pays for becomes the sender's, whole.
  const ClientId payer = o.payer != kNoClient ? o.payer : sender;
  std::size_t owned = 0;
  for (const RoomMember& m : members_) {
    // Charge will also hand an unpaid object's present bytes to the sender: a member at 300 that
    // grows an unpaid object of 200 is measured from 500.
    if (m.id == payer) owned = m.ownedBytes + (o.payer == kNoClient ? o.bytes : 0);
  }
  std::size_t client = Left(owned, limits_.clientBytes);
  if (client < head) {
    head = client;
    limit = "per client";
  }
  return head;
}

// A negative amount gives bytes back and stops at zero, since the count is unsigned. A payer who
// is not a member changes nothing.
void ServerRoom::Pay(ClientId payer, std::ptrdiff_t bytes) {
  for (RoomMember& m : members_) {
    if (m.id != payer) continue;
    m.ownedBytes = bytes < 0
                       ? m.ownedBytes - std::min(m.ownedBytes, static_cast<std::size_t>(-bytes))
                       : m.ownedBytes + static_cast<std::size_t>(bytes);
  }
}

void ServerRoom::Charge(ServerObject& o, ClientId sender, std::ptrdiff_t growth) {
  // Only growth by a member finds a new payer. The old bytes are booked before o.bytes changes and
  // the growth is booked at the end, so an unpaid object of 200 that grows by 50 costs its new
  // payer 250.
  if (o.payer == kNoClient && growth > 0 && FindMember(sender) != nullptr) {
    o.payer = sender;
    Pay(sender, static_cast<std::ptrdiff_t>(o.bytes));
  }
  o.bytes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(o.bytes) + growth);
  stateBytes_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(stateBytes_) + growth);
  if (o.payer != kNoClient) Pay(o.payer, growth);
}

// The count is a size, not a key, and slots are never taken away. Going from 2 slots to 5 charges
// for 3, including any in between that hold nothing yet. On false the refusal is already logged
// and the object is unchanged.
bool ServerRoom::GrowTransforms(ServerObject& o, std::size_t count, ClientId sender) {
  if (o.transforms.size() >= count) return true;
  const std::size_t growth = (count - o.transforms.size()) * kTransformCost;
  const char* limit = nullptr;
  if (growth > Headroom(o, sender, limit)) {
    RefuseLog(sender, o.id, "a transform would pass the state limit " + std::string(limit));
    return false;
  }
  o.transforms.resize(count);
  Charge(o, sender, static_cast<std::ptrdiff_t>(growth));
  return true;
}

// The snapshot is written straight to the newcomer's reliable queue, so changes sent after this
// call follow it in that queue. The newcomer's own id comes last in the client list.
ClientId ServerRoom::Join(ConnectionId connection) {
  ClientId id = nextClient_++;
  Joined joined;
  joined.clientId = id;
  for (const RoomMember& m : members_) joined.clients.push_back(m.id);
  joined.clients.push_back(id);
  RoomMember& member = members_.emplace_back();
  member.id = id;
  member.connection = connection;
  // Parts go ahead of Joined, each a message well inside the decoders' limits.
  JoinedPart part;
  std::size_t partBytes = 0;
  for (ServerObject* object : ObjectsInIdOrder()) {
    ServerObject& o = *object;
    ObjectRecord r;
    r.objectId = o.id;
    r.templateName = o.templateName;
    r.owner = o.owner;
    r.flags = o.flags;
    r.pose = o.pose;
    // Empty slots are left out, so each entry carries its slot number as the key.
    for (std::size_t k = 0; k < o.models.size(); ++k) {
      if (!o.models[k].empty())
        r.models.push_back({static_cast<std::uint32_t>(k), o.models[k].full()});
    }
    for (std::size_t k = 0; k < o.transforms.size(); ++k) {
      const ServerTransform& t = o.transforms[k];
      // A slot with neither an owner nor a pose has nothing to tell. The relay sequence goes along
      // because the next relayed update carries the number after it.
      if (t.owner != kNoClient || t.pose) {
        r.transforms.push_back({static_cast<std::uint32_t>(k), t.owner, t.relaySequence, t.pose});
      }
    }
    WireSizer sizer;
    Serialize(sizer, r);
    // The part is sent before the record that would overfill it: 60 KiB waiting and a 10 KiB
    // record close the part, and the next starts at 10 KiB. A record larger than the target goes
    // alone, and no empty part is sent.
    if (partBytes + sizer.size() > kJoinPartBytes && !part.objects.empty()) {
      AppendMessage(member.reliable, part);
      part.objects.clear();
      partBytes = 0;
    }
    partBytes += sizer.size();
    part.objects.push_back(std::move(r));
  }
  // The last batch travels in Joined itself, so its arrival marks the end of the snapshot.
  joined.objects = std::move(part.objects);
  AppendMessage(member.reliable, joined);
  log_.Info("room " + name_ + ": client " + std::to_string(id) + " joined (" +
            std::to_string(members_.size()) + " in the room)");
  return id;
}

void ServerRoom::Leave(ClientId client, double now) {
  auto it = std::find_if(members_.begin(), members_.end(),
                         [client](const RoomMember& m) { return m.id == client; });
  if (it == members_.end()) return;
  // The member goes first, so the messages below are not queued for it and members_.empty() tells
  // whether it was the last.
  members_.erase(it);
  log_.Info("room " + name_ + ": client " + std::to_string(client) + " left");
  // What it paid for stays in the room's count; the next member to grow it pays for it.
  for (ServerObject& o : objects_) {
    if (o.payer == client) o.payer = kNoClient;
  }

  // Ids are gathered and removed after the loop, because RemoveObject shifts objects and would
  // spoil the sorted pointers.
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
    // Part 0 means the object itself and part k + 1 means transform k, here and in the ownership
    // messages.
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
  // Copied out because Erase ends the entry that the pointer refers to.
  const std::uint32_t index = *at;
  {
    ServerObject& o = objects_[index];
    // The bytes are given back while the object still holds its count and payer. Negative growth
    // never assigns a payer.
    Charge(o, o.payer, -static_cast<std::ptrdiff_t>(o.bytes));
  }
  objectIndex_.Erase(id);
  // The last object fills the gap and its index entry must follow it: of 5 objects, removing
  // position 1 moves position 4 there. When the removed object is already last, there is nothing
  // to move.
  if (index + 1 != objects_.size()) {
    objects_[index] = std::move(objects_.back());
    *objectIndex_.Find(objects_[index].id) = index;
  }
  objects_.pop_back();
  SendToAll(Destroy{id}, except);
}

// For a transform the slot must already exist. Giving up an object with kNoClient leaves its payer
// as it was, so the bytes stay on that member's count.
void ServerRoom::SetOwner(ServerObject& o, std::uint32_t part, ClientId owner) {
  if (part == 0) {
    o.owner = owner;
    // What a client owns counts against its budget.
    if (owner != kNoClient && owner != o.payer) {
      if (o.payer != kNoClient) Pay(o.payer, -static_cast<std::ptrdiff_t>(o.bytes));
      o.payer = owner;
      Pay(owner, static_cast<std::ptrdiff_t>(o.bytes));
    }
    // Transforms without an owner of their own now follow a different client, whose numbering is
    // unrelated to the last one's. Clearing the mark lets its first update through; transforms
    // with their own owner keep their sequence.
    for (ServerTransform& t : o.transforms) {
      if (t.owner == kNoClient) t.sequenced = false;
    }
  } else {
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
  if (objects_.size() >= limits_.objects) {
    RefuseLog(sender, r.objectId,
              "the room holds its limit of " + std::to_string(limits_.objects) + " objects");
    return true;
  }
  // Built as a local, so a return before Add leaves the room untouched.
  ServerObject o;
  o.id = r.objectId;
  o.templateName = r.templateName;
  o.owner = r.owner;
  o.flags = r.flags;
  o.pose = r.pose;
  for (const ModelData& m : r.models) {
    // The key decides the size of the vector, so it must be bounded before the resize.
    if (m.key >= wire_limits::kModelsPerObject) {
      error = "model key out of range";
      return false;
    }
    if (o.models.size() <= m.key) o.models.resize(m.key + 1);
    // Entries that repeat a key merge into the same slot in order. One model that is too large
    // refuses the whole spawn.
    switch (o.models[m.key].MergeWithin(m.bytes, wire_limits::kModelBytes, error)) {
      case ModelState::Merged::Ok:
        break;
      case ModelState::Merged::Malformed:
        return false;
      case ModelState::Merged::TooLarge:
        RefuseLog(sender, r.objectId, "spawn: " + error);
        return true;
    }
  }
  for (const TransformState& t : r.transforms) {
    if (t.key >= wire_limits::kTransformsPerObject) {
      error = "transform key out of range";
      return false;
    }
    if (o.transforms.size() <= t.key) o.transforms.resize(t.key + 1);
    o.transforms[t.key].pose = t.pose;
  }
  // Slots are counted, not entries: models with keys 0 and 3 pay for four slots plus their
  // contents.
  o.bytes = kObjectCost + o.templateName.size() + o.models.size() * kModelCost +
            o.transforms.size() * kTransformCost;
  for (const ModelState& m : o.models) o.bytes += m.size();
  const char* limit = nullptr;
  // A blank object has no bytes and no payer, so the whole spawn is measured against the object
  // limit and the sender's budget.
  ServerObject none;
  if (o.bytes > Headroom(none, sender, limit)) {
    RefuseLog(sender, r.objectId,
              "spawn of " + std::to_string(o.bytes) + " bytes would pass the state limit " + limit);
    return true;
  }
  const std::size_t bytes = o.bytes;
  // Charge adds the growth to o.bytes, so the count starts from zero; left at 500, it would end at
  // 1000.
  o.bytes = 0;
  ServerObject& added = Add(o.id);
  added = std::move(o);
  Charge(added, sender, static_cast<std::ptrdiff_t>(bytes));
  SendToAll(message, sender);
  return true;
}

// OnSpawn rejects scene objects, so the room makes one when a client first names it. Any other
// unknown id gives nullptr, as does a limit reached, and the caller drops the request.
ServerObject* ServerRoom::FindOrCreate(ObjectId id, ClientId sender, const char* what) {
  if (ServerObject* o = Find(id)) return o;
  if (!IsSceneObject(id)) {
    // Usually a race with its destruction.
    log_.Debug("room " + name_ + ": " + what + " from client " + std::to_string(sender) +
               " for unknown " + Id(id));
    return nullptr;
  }
  if (sceneObjects_ >= kMaxSceneObjects || objects_.size() >= limits_.objects) {
    RefuseLog(sender, id, "the room holds its limit of objects");
    return nullptr;
  }
  ServerObject none;
  const char* limit = nullptr;
  if (kObjectCost > Headroom(none, sender, limit)) {
    RefuseLog(sender, id, std::string("a scene object would pass the state limit ") + limit);
    return nullptr;
  }
  ++sceneObjects_;
  ServerObject& o = Add(id);
  // This flag is what makes OnDestroy refuse the object later.
  o.flags = object_flags::kScene;
  Charge(o, sender, static_cast<std::ptrdiff_t>(kObjectCost));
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
    const char* limit = nullptr;
    std::size_t head = Headroom(*o, sender, limit);
    // With 2 slots and key 4, three new slots are needed.
    const std::size_t slots =
        o->models.size() <= d.modelKey ? (d.modelKey + 1 - o->models.size()) * kModelCost : 0;
    if (slots > head) {
      RefuseLog(sender, o->id, std::string("a model would pass the state limit ") + limit);
      continue;
    }
    // Slots and contents share one allowance: 100 bytes of headroom less 40 for slots leaves 60
    // for the merge.
    head -= slots;
    if (slots > 0) {
      o->models.resize(d.modelKey + 1);
      // Booked before the merge because the new slots stay even if the merge is refused.
      Charge(*o, sender, static_cast<std::ptrdiff_t>(slots));
    }
    ModelState& model = o->models[d.modelKey];
    const std::size_t before = model.size();
    // This is a cap on the model's total size, not on its growth: 300 bytes with 60 to spare may
    // reach 360. When the wire limit is lower it takes over, along with the name shown in the log.
    std::size_t most = before + head;
    if (most > wire_limits::kModelBytes) {
      most = wire_limits::kModelBytes;
      limit = "per model";
    }
    switch (model.MergeWithin(d.bytes, most, error)) {
      case ModelState::Merged::Ok:
        break;
      case ModelState::Merged::Malformed:
        return false;
      case ModelState::Merged::TooLarge:
        RefuseLog(sender, o->id, error + " (" + limit + ")");
        // A refusal is not a protocol error, so the text must not linger for the caller.
        error.clear();
        continue;
    }
    // The difference is signed, so a merge that leaves the model smaller gives bytes back.
    Charge(*o, sender,
           static_cast<std::ptrdiff_t>(model.size()) - static_cast<std::ptrdiff_t>(before));
    // Accepted deltas are packed to the front; kept never runs ahead of the delta being read, so
    // only handled entries are overwritten.
    message.deltas[kept++] = d;
  }
  message.deltas.resize(kept);
  if (kept > 0) {
    relay_.sender = sender;
    relay_.updateId = message.updateId;
    relay_.deltas.assign(message.deltas.begin(), message.deltas.end());
    SendToAll(relay_, sender);
  }
  // The sender gets its echo even when no delta was kept, so it learns that this updateId has been
  // dealt with. The others hear only of updates that kept something.
  if (RoomMember* m = FindMember(sender)) {
    echo_.updateId = message.updateId;
    echo_.deltas.assign(message.deltas.begin(), message.deltas.end());
    AppendMessage(m->reliable, echo_);
  }
  return true;
}

// An object without an owner may be destroyed by any client. An unknown id is ignored without a
// log line.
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
  // Parts run from 0 to the limit inclusive, since part 0 is the object and the highest part is
  // the last transform.
  if (message.part > wire_limits::kTransformsPerObject) {
    RefuseLog(sender, message.objectId, "no such part");
    return;
  }
  ServerObject* o = FindOrCreate(message.objectId, sender, "ownership request");
  if (o == nullptr) return;
  ClientId current = message.part == 0                      ? o->owner
                     : message.part <= o->transforms.size() ? o->transforms[message.part - 1].owner
                                                            : kNoClient;
  // Asking again for what it already owns sends no message and leaves the sequence state alone.
  if (current == sender) return;
  if (o->preventOwnershipTakeover()) {
    // Under this flag the part must be free and the object unowned or the sender's own. If client
    // 2 owns the object, client 5 cannot take even a free transform of it.
    bool viewFree = o->owner == kNoClient || o->owner == sender;
    if (!viewFree || current != kNoClient) {
      RefuseLog(sender, o->id,
                "ownership takeover is prevented (owner " +
                    std::to_string(current != kNoClient ? current : o->owner) + ")");
      return;
    }
  }
  // SetOwner indexes part - 1, so the slot must exist first; part 3 needs three slots, which is
  // why the part number serves as the count.
  if (message.part > 0 && !GrowTransforms(*o, message.part, sender)) return;
  SetOwner(*o, message.part, sender);
}

void ServerRoom::OnClearOwnership(ClientId sender, const ClearOwnership& message) {
  ServerObject* found = Find(message.objectId);
  if (found == nullptr || message.part > wire_limits::kTransformsPerObject) return;
  ServerObject& o = *found;
  ClientId current = message.part == 0                     ? o.owner
                     : message.part <= o.transforms.size() ? o.transforms[message.part - 1].owner
                                                           : kNoClient;
  // A part beyond the existing slots reads as unowned, so a clear for it ends here before SetOwner
  // would index it. A cleared transform falls back to the object's owner.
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
  if (!GrowTransforms(o, message.key + 1, sender)) return;
  ServerTransform& t = o.transforms[message.key];
  // The check applies only once this authority has sent something; its first update passes with
  // any number.
  if (t.sequenced && !Newer(message.sequence, t.sequence)) return;  // late or repeated
  t.sequenced = true;
  t.sequence = message.sequence;
  t.pose = message.pose;
  TransformUpdate relay = message;
  // Receivers see the room's own counter, which runs on across owner changes, while t.sequence
  // follows the sender's numbering.
  relay.sequence = ++t.relaySequence;
  bool added = false;
  // Each transform has one pending entry per step. If A lies at 0-40 and B at 40-80, a second A is
  // written at 80-120 and its entry moves there; the old bytes stay unused until ClearStep.
  std::uint32_t index =
      pendingIndex_.FindOrAdd({message.objectId, message.key},
                              static_cast<std::uint32_t>(pendingTransforms_.size()), added);
  if (added) pendingTransforms_.push_back({message.objectId, message.key, sender, 0, 0});
  PendingTransform& p = pendingTransforms_[index];
  // Set on every update, since ownership may have changed hands within the step.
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
    // A member is not sent its own updates. The skipped bytes leave a gap, which ends the current
    // run at the next entry.
    if (p.sender == member.id) continue;
    const std::size_t n = p.end - p.begin;
    const bool full = !open || packetSize + n > wire_limits::kUnreliablePayload;
    if (full || p.begin != runEnd) {
      // The finished run belongs to the packet being filled, so it must be added before
      // StartPacket below. On the first update the run is empty and nothing is added.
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
  // The loop adds a run only when the next one begins, so the last is still waiting here.
  if (runEnd > runBegin) out.Add(pending.subspan(runBegin, runEnd - runBegin));
}

// Called once every member has been collected for. All three go together: the index holds
// positions in the list, and the list holds offsets into the bytes.
void ServerRoom::ClearStep() {
  pendingIndex_.Clear();
  pendingTransforms_.clear();
  pendingBytes_.clear();
}

}  // namespace arena::net
