/*
 * Runs one client's session in a room, from connecting through joining to closing, and turns what
 * the room sends into changes on networked objects. OnFrame drives it: it polls the transport,
 * passes packets through HandlePacket and HandleMessage into objects_, then at the send rate
 * gathers model deltas and flushes. Outgoing messages are not sent where they are made; they
 * collect in reliableOut_ and transformsOut_ until Flush. state_ decides what is accepted at each
 * stage, and a session's leftovers are cleared by the next Connect.
 */
#include "net/client/RoomClient.h"

#include <cstddef>
#include <span>
#include <utility>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "net/client/OfflineConnector.h"
#include "net/client/RealtimeView.h"
#include "net/wire/PropertyStream.h"

namespace arena::net {

RoomClient::RoomClient() : objects_(*this) {}

RoomClient::~RoomClient() {
  objects_.DetachAll();
}

// Made on first use, because it takes the engine's log. ResetSession() leaves it in place, so one
// dispatcher serves successive sessions.
StreamEventDispatcher& RoomClient::dispatcher() {
  if (!dispatcher_) dispatcher_ = std::make_unique<StreamEventDispatcher>(&engine().log());
  return *dispatcher_;
}

// Milliseconds, or -1 when there is no session. While connecting or joining it already returns
// what ping_ holds, although pings are only sent once connected.
float RoomClient::ping() const {
  if (state_ == State::Idle || state_ == State::Closed) return -1;
  return ping_.rttMs();
}

ListenerHandle RoomClient::AddConnectedToRoomHandler(ConnectedToRoomHandler handler,
                                                     const Object* owner) {
  return connectedToRoom_.AddListener(std::move(handler), owner);
}

void RoomClient::RemoveConnectedToRoomHandler(ListenerHandle handle) {
  connectedToRoom_.RemoveListener(handle);
}

// Puts the session state back to its starting values before a new attempt. nextSerial_ and
// nextUpdateId_ are left running on, so ids made from them do not start over when this client
// connects again.
void RoomClient::ResetSession() {
  objects_.DetachAll();
  room_.reset();
  clientId_ = kNoClient;
  // Views keep ownership answers that were worked out against the old client id. Moving the stamp
  // after clientId_ changes makes them work the answer out again.
  MoveViewStamp();
  joinedToAnnounce_ = false;
  joinParts_.clear();
  joinPartBytes_ = 0;
  ping_.Reset();
  dirtyViews_.clear();
  adoptLater_.clear();
  reliableOut_.clear();
  transformsOut_.clear();
  transport_.reset();
  closeReason_.clear();
  nextSend_ = 0;
}

// Leaves any current room, clears the old session and starts a new one. Success here only means
// that a transport exists: the room is joined later, when OnFrame has polled the connection and
// the Joined message. When no transport can be had, Fail() closes the attempt with the reason in
// error.
void RoomClient::Connect(const std::string& roomName, ConnectOptions options) {
  if (!disconnected()) Disconnect();
  ResetSession();
  roomName_ = roomName;
  offline_ = options.offlineMode;
  double now = engine().time();
  std::string error;
  state_ = State::Connecting;
  if (offline_) {
    OfflineConnector offline(engine().log());
    // The offline transport goes through the same polling, joining and sending code as a server's;
    // offline_ is only passed on to the log line and to Room.
    transport_ = offline.Connect(roomName, now, connection_, error);
  } else if (settings_.serverAddress.empty()) {
    error = "the application settings \"" + settings_.name + "\" name no server address";
  } else if (connector_ == nullptr) {
    error = "no transport can reach " + settings_.serverAddress;
  } else {
    transport_ = connector_->Connect(settings_.serverAddress, now, connection_, error);
  }
  if (!transport_) {
    Fail("cannot connect to room " + roomName + ": " + error);
    return;
  }
  engine().log().Info("connecting to room " + roomName +
                      (offline_ ? " (offline)" : " at " + settings_.serverAddress));
}

// Ends the session but leaves objects_, room_ and clientId_ as they are; the views are detached by
// the next Connect() or by OnDestroy(). After a failure the state is already Closed, so nothing is
// sent and the reason given by Fail() is kept.
void RoomClient::Disconnect() {
  if (transport_ &&
      (state_ == State::Connecting || state_ == State::Joining || state_ == State::Connected)) {
    // Hello is queued on leaving Connecting, so before that the room has not heard of this client
    // and needs no Leave. The Flush() below must come before the transport disconnects, or Leave
    // would stay in the buffer.
    if (state_ != State::Connecting) AppendMessage(reliableOut_, Leave{});
    Flush();
    transport_->Disconnect(connection_, "left the room");
    engine().log().Info("left room " + roomName_);
  }
  if (state_ != State::Idle) state_ = State::Closed;
  if (closeReason_.empty()) closeReason_ = "left the room";
}

void RoomClient::Fail(const std::string& reason) {
  engine().log().Error(reason);
  // The transport is told to disconnect but not released, since this can run inside OnFrame's
  // polling loop, which still uses transport_. ResetSession() releases it.
  if (transport_ && state_ != State::Closed) transport_->Disconnect(connection_, reason);
  state_ = State::Closed;
  closeReason_ = reason;
}

void RoomClient::OnDestroy() {
  Disconnect();
  objects_.DetachAll();
}

// ---------------------------------------------------------------- receiving

void RoomClient::OnFrame() {
  double now = engine().time();
  if (transport_) {
    transport_->Step(now);
    while (state_ != State::Closed && transport_->Poll(event_)) HandleEvent(event_);
  }
  if (state_ == State::Connected) {
    for (Ref<RealtimeView>& v : std::exchange(adoptLater_, {})) {
      // The list was swapped for an empty one, so a view queued during this loop waits for the
      // next frame. In the meantime a view may have been destroyed, or configured by a join or a
      // spawn; both are skipped.
      if (RealtimeView* view = v.get(); view != nullptr && !view->configured()) {
        objects_.AdoptSceneView(*view);
      }
    }
    // Announced here rather than in OnJoined(), so listeners run after the polling loop, with the
    // room's objects in place. If the connection closes in the same frame, nothing is announced.
    if (joinedToAnnounce_) {
      joinedToAnnounce_ = false;
      connectedToRoom_.Invoke(*this, *room_);
    }
  }
  // Asked again because a listener may have called Disconnect().
  if (state_ == State::Connected) {
    // Returning here skips Flush() too, so reliable messages queued between sends wait for the
    // next one. Before the join completes this branch is not entered, and Hello goes out in the
    // frame that queued it.
    if (sendRate > 0 && now + 1e-9 < nextSend_) return;
    // Keep the cadence across frames; a long hitch starts it afresh rather than bursting.
    double interval = sendRate > 0 ? 1.0 / sendRate : 0;
    // With a rate of 20 the interval is 0.05. If nextSend_ is 1.00 and the frame comes at 1.01,
    // the next send is due at 1.05, not 1.06. If the frame comes at 1.30, 1.05 has passed already,
    // so the next is due at 1.35.
    nextSend_ = nextSend_ + interval > now ? nextSend_ + interval : now + interval;
    SendDeltas();
    if (ping_.Due(now)) AppendMessage(reliableOut_, Ping{ping_.Send(now)});
  }
  Flush();
  if (transport_) transport_->Flush();
}

void RoomClient::HandleEvent(TransportEvent& e) {
  switch (e.kind) {
    case TransportEvent::Kind::Connected:
      state_ = State::Joining;
      AppendMessage(reliableOut_, Hello{kProtocolVersion, settings_.appKey, roomName_});
      break;
    case TransportEvent::Kind::Disconnected:
      // A disconnect reported after the session closed is expected, and must not replace the first
      // reason.
      if (state_ != State::Closed) Fail("connection to room " + roomName_ + " lost: " + e.reason);
      break;
    case TransportEvent::Kind::Received:
      HandlePacket(e.bytes);
      break;
  }
}

// Handles the packet's messages in order. Messages ahead of a bad one have already taken effect
// when the session fails; those after it are not read.
void RoomClient::HandlePacket(const std::vector<std::uint8_t>& packet) {
  PacketReader reader(packet, Sender::Server);
  MessageType type{};
  Bytes body;
  std::string error;
  while (state_ != State::Closed && reader.Next(type, body)) {
    if (!HandleMessage(type, body, error)) {
      Fail("bad message from the room server: " + error);
      return;
    }
  }
  if (reader.failed()) Fail("bad packet from the room server: " + reader.error());
}

// Returns false with error set when the message breaks the protocol, which makes HandlePacket()
// fail the session. The checks ahead of the switch fix the order: Error at any time, JoinedPart
// only before Joined, and everything else only after it.
bool RoomClient::HandleMessage(MessageType type, Bytes body, std::string& error) {
  if (type == MessageType::Error) {
    Error m;
    if (!DecodeBody(body, m, error)) return false;
    Fail("room " + roomName_ + " refused this client: " + m.reason);
    // True although the session has failed: the message itself was well formed, and false would
    // make HandlePacket() replace the room's reason with its own.
    return true;
  }
  if (type == MessageType::JoinedPart) {
    if (state_ == State::Connected) {
      error = "JoinedPart after Joined";
      return false;
    }
    // Kept as bytes: the objects are taken in with Joined, all in one go.
    JoinedPart part;
    // Decoded now only to reject a malformed part at once; the result is dropped and OnJoined()
    // decodes the kept bytes again.
    if (!DecodeBody(body, part, error)) return false;
    // Counts all parts of this join together, so many small parts reach the limit just as one
    // large part does.
    joinPartBytes_ += body.size();
    if (joinPartBytes_ > kMaxJoinBytes) {
      error = "the room's state is over " + std::to_string(kMaxJoinBytes) + " bytes";
      return false;
    }
    joinParts_.emplace_back(body.begin(), body.end());
    return true;
  }
  if (state_ != State::Connected && type != MessageType::Joined) {
    error = std::string(MessageTypeName(type)) + " before Joined";
    return false;
  }
  double now = engine().time();
  switch (type) {
    case MessageType::Joined:
      if (state_ == State::Connected) {
        error = "a second Joined";
        return false;
      }
      return DecodeAnd<Joined>(body, error, [&](Joined& m) { OnJoined(m); });
    case MessageType::Spawn:
      return DecodeAnd<net::Spawn>(body, error,
                                   [&](net::Spawn& m) { objects_.SpawnRemote(m.object); });
    case MessageType::RemoteDeltas: {
      if (!DecodeBody(body, remoteDeltas_, error)) return false;
      auto context = StreamContext::ReliableDelta(&dispatcher(), remoteDeltas_.updateId);
      objects_.ApplyDeltas(remoteDeltas_.deltas, context);
      return true;
    }
    case MessageType::Echo: {
      if (!DecodeBody(body, echo_, error)) return false;
      auto context = StreamContext::ReliableDelta(&dispatcher(), echo_.updateId);
      objects_.ApplyDeltas(echo_.deltas, context);
      // Dispatched after the deltas are applied, so that whatever runs from it finds the echoed
      // values already in the models.
      dispatcher().Dispatch(echo_.updateId);
      return true;
    }
    case MessageType::Destroy:
      return DecodeAnd<net::Destroy>(body, error,
                                     [&](net::Destroy& m) { objects_.DestroyRemote(m.objectId); });
    case MessageType::OwnerChanged:
      return DecodeAnd<OwnerChanged>(body, error, [&](OwnerChanged& m) { objects_.ApplyOwner(m); });
    case MessageType::TransformUpdate:
      return DecodeAnd<TransformUpdate>(body, error,
                                        [&](TransformUpdate& m) { objects_.ApplyTransform(m); });
    case MessageType::Pong:
      return DecodeAnd<Pong>(body, error, [&](Pong& m) { ping_.Receive(m.nonce, now); });
    default:
      error = std::string(MessageTypeName(type)) + " is not sent by a server";
      return false;
  }
}

// Takes in the whole room state at once. The client id, the state and room_ are set before any
// object is made, because code run while objects are created may ask who owns them or which room
// this is.
void RoomClient::OnJoined(Joined& m) {
  clientId_ = m.clientId;
  MoveViewStamp();
  state_ = State::Connected;
  room_.emplace(roomName_, clientId_, offline_, m.clients);
  // Spawned objects first: scene views inside them are theirs, not the scene's.
  auto take = [this](const std::vector<ObjectRecord>& objects) {
    for (const ObjectRecord& r : objects) {
      if ((r.flags & object_flags::kScene) != 0) {
        objects_.CacheScene(r);
      } else {
        objects_.SpawnRemote(r);
      }
    }
  };
  for (const std::vector<std::uint8_t>& bytes : joinParts_) {
    JoinedPart part;
    std::string error;
    DecodeBody(Bytes(bytes), part, error);  // decoded once already, as it came
    take(part.objects);
  }
  joinParts_.clear();
  joinPartBytes_ = 0;
  take(m.objects);
  AdoptSceneViewsAtJoin();
  engine().log().Info("joined room " + roomName_ + " as client " + std::to_string(clientId_));
  joinedToAnnounce_ = true;
}

void RoomClient::AdoptSceneViewsAtJoin() {
  for (GameObject* o : engine().AllObjects()) {
    RealtimeView* v = o->GetComponent<RealtimeView>();
    // A view configured already came with a spawned object or belongs to another room client in
    // the same engine.
    if (v == nullptr || v->configured()) continue;
    if (o->parent() != nullptr && o->parent()->GetComponentInParent<RealtimeView>() != nullptr) {
      continue;  // part of the view above it
    }
    objects_.AdoptSceneView(*v);
  }
}

// Called when a view with a scene id is created. Before the join it can be ignored, since
// AdoptSceneViewsAtJoin() walks every object. Afterwards it waits for OnFrame, when the code
// building the object has had time to add its components.
void RoomClient::AdoptSceneView(RealtimeView& view) {
  if (state_ == State::Connected) adoptLater_.emplace_back(&view);
}

void RoomClient::ForgetView(ObjectId id, RealtimeView& view) {
  objects_.Forget(id, view);
}

// ---------------------------------------------------------------- sending

void RoomClient::QueueDirty(RealtimeView& view) {
  // A view calls this only when its count of dirty models leaves zero, so further changes before
  // the next send do not queue it again.
  dirtyViews_.emplace_back(&view);
}

void RoomClient::RequestOwnership(ObjectId id, std::uint32_t part) {
  // The net:: prefix names the message; inside this class the bare name is this method.
  if (connected()) AppendMessage(reliableOut_, net::RequestOwnership{id, part});
}

void RoomClient::ClearOwnership(ObjectId id, std::uint32_t part) {
  if (connected()) AppendMessage(reliableOut_, net::ClearOwnership{id, part});
}

// Keeps only the newest pose for each object and key between flushes. If sequences 4 and 5 arrive
// before a flush, one entry goes out, carrying 5 and its pose.
void RoomClient::SendTransform(ObjectId id, std::uint32_t key, std::uint32_t sequence,
                               const Pose& pose) {
  if (!connected()) return;
  for (TransformUpdate& t : transformsOut_) {
    if (t.objectId == id && t.key == key) {
      t.sequence = sequence;
      t.pose = pose;
      return;
    }
  }
  transformsOut_.push_back({id, key, sequence, pose});
}

void RoomClient::SendDeltas() {
  if (dirtyViews_.empty()) return;
  std::uint32_t updateId = nextUpdateId_;
  auto context = StreamContext::ReliableDelta(&dispatcher(), updateId);
  deltaBytes_.clear();
  std::vector<Placed>& placed = placed_;
  std::vector<RealtimeView::Written>& written = written_;
  placed.clear();
  for (Ref<RealtimeView>& ref : std::exchange(dirtyViews_, {})) {
    RealtimeView* v = ref.get();
    // Detach() and BuildModels() both zero a view's dirty count, so a view queued earlier may have
    // nothing left to write.
    if (v == nullptr || !v->isNetworked() || !v->hasDirtyModels()) continue;
    written.clear();
    v->WriteDeltas(context, deltaBytes_, written);
    for (const RealtimeView::Written& w : written) placed.push_back({v->objectID(), w});
  }
  // Nothing was written, so no message goes out and the update id is left for the next one.
  if (placed.empty()) return;
  ModelDeltas& message = deltasOut_;
  message.updateId = updateId;
  message.deltas.clear();
  for (const Placed& p : placed) {
    // Positions become pointers only after the last write, because deltaBytes_ may move as it
    // grows. Deltas of 6 and 4 bytes are kept as 0 to 6 and 6 to 10 until then.
    message.deltas.push_back(
        {p.objectId, p.at.key, Bytes(deltaBytes_.data() + p.at.begin, p.at.end - p.at.begin)});
  }
  AppendMessage(reliableOut_, message);
  // Skips 0 when the counter wraps.
  nextUpdateId_ = nextUpdateId_ + 1 == 0 ? 1 : nextUpdateId_ + 1;
}

void RoomClient::Flush() {
  if (!transport_) return;
  if (!reliableOut_.empty()) {
    transport_->Send(connection_, Channel::Reliable, reliableOut_);
    reliableOut_.clear();
  }
  if (transformsOut_.empty()) return;
  // Poses fill packets in order; one that would take a packet past the payload limit starts the
  // next packet.
  std::vector<std::uint8_t>& packet = unreliableOut_;
  packet.clear();
  for (const TransformUpdate& t : transformsOut_) {
    const std::size_t before = packet.size();
    AppendMessage(packet, t);
    // If the limit were 100 and each pose took 40 bytes, the third would make 120: the first 80
    // are sent and the last 40 start the next packet. A pose that is too large by itself still
    // goes out alone, as before is 0.
    if (before > 0 && packet.size() > wire_limits::kUnreliablePayload) {
      transport_->Send(connection_, Channel::Unreliable,
                       std::span<const std::uint8_t>(packet.data(), before));
      packet.erase(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(before));
    }
  }
  // Never empty here: the loop ran at least once, and the pose added last stays in the packet.
  transport_->Send(connection_, Channel::Unreliable, packet);
  transformsOut_.clear();
}

// ---------------------------------------------------------------- spawning

GameObject* RoomClient::Instantiate(const std::string& templateName,
                                    const InstantiateOptions& options) {
  return SpawnObject(templateName, options, std::nullopt);
}

GameObject* RoomClient::Instantiate(const std::string& templateName, const Vector3& position,
                                    const Quaternion& rotation, const InstantiateOptions& options) {
  return SpawnObject(templateName, options, Pose{position, rotation});
}

GameObject* RoomClient::Instantiate(Engine& engine, const std::string& templateName,
                                    const InstantiateOptions& options,
                                    const std::optional<Pose>& pose) {
  RoomClient* client =
      options.useInstance ? options.useInstance : engine.FindComponent<RoomClient>();
  if (client == nullptr) {
    engine.log().Error("Instantiate(\"" + templateName + "\"): no room client in the scene");
    return nullptr;
  }
  return client->SpawnObject(templateName, options, pose);
}

// Creates the object locally at once and queues its Spawn message, without waiting for the room.
// Returns null, with an error logged, when not in a room or when the template is unknown.
GameObject* RoomClient::SpawnObject(const std::string& templateName,
                                    const InstantiateOptions& options,
                                    const std::optional<Pose>& pose) {
  if (!connected()) {
    engine().log().Error("Instantiate(\"" + templateName + "\"): not in a room");
    return nullptr;
  }
  if (!engine().HasTemplate(templateName)) {
    engine().log().Error("Instantiate(\"" + templateName + "\"): no such template");
    return nullptr;
  }
  // Built from this client's id and its own counter, so no reply from the room is needed. A serial
  // is used up even if the engine then returns no object.
  ObjectId id = SpawnedObjectId(clientId_, ++nextSerial_);
  ClientId owner = options.ownedByClient ? clientId_ : kNoClient;
  std::uint8_t flags = 0;
  if (options.preventOwnershipTakeover) flags |= object_flags::kPreventOwnershipTakeover;
  if (options.destroyWhenOwnerLeaves) flags |= object_flags::kDestroyWhenOwnerLeaves;
  if (options.destroyWhenLastClientLeaves) flags |= object_flags::kDestroyWhenLastClientLeaves;

  RealtimeView* view = nullptr;
  auto configure = [&](GameObject& o) {
    view = o.GetComponent<RealtimeView>();
    if (view == nullptr) view = &o.AddComponent<RealtimeView>();
    view->Configure(*this, id, owner, flags);
  };
  // configure runs before the object's creation hooks, so the hooks already see the view's id,
  // owner and room. It also sets view, which the code below relies on.
  GameObject* object =
      pose ? engine().Instantiate(templateName, pose->position, pose->rotation, configure)
           : engine().Instantiate(templateName, configure);
  if (object == nullptr) return nullptr;
  view->BuildModels();
  view->AssignModels();

  net::Spawn message;
  ObjectRecord& r = message.object;
  r.objectId = id;
  r.templateName = templateName;
  r.owner = owner;
  r.flags = flags;
  // Read back from the object, so it also holds when no pose was passed and the template's own
  // applies.
  r.pose = Pose{object->transform().localPosition(), object->transform().localRotation()};
  auto full = StreamContext::FullModel(&dispatcher());
  std::vector<std::vector<std::uint8_t>> payloads(view->modelCount());
  for (std::uint32_t k = 0; k < view->modelCount(); ++k) {
    RealtimeModel* m = view->model(k);
    if (m->WriteLength(full) > 0) {
      WriteStream stream(payloads[k]);
      m->Write(stream, full);
    }
    // A model with nothing to write still gets an entry, with an empty payload. payloads has its
    // full size from the start, so no buffer moves while the record is filled.
    r.models.push_back({k, payloads[k]});
  }
  AppendMessage(reliableOut_, message);
  objects_.Add(id, *view);
  return object;
}

// Removes a spawned object here and tells the room. An object nobody owns may be destroyed by any
// client, an owned one only by its owner. A view folded into an outer one is not configured
// itself, so its object is refused.
bool RoomClient::Destroy(GameObject& object) {
  RealtimeView* view = object.GetComponent<RealtimeView>();
  if (view == nullptr || !view->configured() || view->roomClient() != this) {
    engine().log().Error("Destroy: " + object.name() + " is not a networked object of this room");
    return false;
  }
  if (view->isSceneView()) {
    engine().log().Error("Destroy: " + object.name() + " belongs to the scene");
    return false;
  }
  if (!view->isUnowned() && !view->isOwnedLocally()) {
    engine().log().Info("Destroy: " + object.name() + " is owned by client " +
                        std::to_string(view->ownerID()));
    return false;
  }
  // Views stay configured after the session closes, so this can be reached without a connection;
  // the object is then destroyed only locally.
  if (connected()) AppendMessage(reliableOut_, net::Destroy{view->objectID()});
  objects_.Forget(view->objectID(), *view);
  engine().Destroy(object);
  return true;
}

}  // namespace arena::net
