#include "net/client/RealtimeView.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "net/client/RealtimeComponent.h"
#include "net/client/RealtimeTransform.h"
#include "net/client/RoomClient.h"
#include "net/client/StreamEventDispatcher.h"
#include "net/wire/Protocol.h"

namespace arena::net {

namespace {
// The nearest configured view on a parent of `object`.
RealtimeView* ConfiguredViewAbove(const GameObject& object) {
  for (GameObject* p = object.parent(); p != nullptr; p = p->parent()) {
    // A view without an id is passed over and the search goes on outwards, so an unconfigured view
    // in between does not hide the one that counts.
    if (RealtimeView* v = p->GetComponent<RealtimeView>(); v != nullptr && v->configured()) {
      return v;
    }
  }
  return nullptr;
}
}  // namespace

RealtimeView::~RealtimeView() {
  Detach();
}

RealtimeView* RealtimeView::OuterViewOrSelf() const {
  RealtimeView* outer = ConfiguredViewAbove(gameObject());
  return outer != nullptr ? outer : const_cast<RealtimeView*>(this);
}

bool RealtimeView::isNetworked() const {
  const RealtimeView* v = networkedView();
  // A spawned view keeps its id after Detach, so an id alone does not prove there is still a room.
  return v->configured() && v->room_;
}

bool RealtimeView::isSceneView() const {
  return (networkedView()->flags_ & object_flags::kScene) != 0;
}

bool RealtimeView::isOwnedLocally() const {
  return networkedView()->OwnedHere();
}

bool RealtimeView::OwnedHere() const {
  // Tested first so that an unowned view does not match a room whose client has no id yet.
  if (owner_ == kNoClient) return false;
  ViewRoom* room = room_.get();
  return room != nullptr && owner_ == room->clientID();
}

bool RealtimeView::WorkOutOwnedLocallyInHierarchy() const {
  // A view that is not configured speaks through the one above it, or for itself when none is.
  if (!configured()) {
    const RealtimeView* outer = ConfiguredViewAbove(gameObject());
    return outer != nullptr ? outer->isOwnedLocallyInHierarchy() : OwnedHere();
  }
  // This view and every configured view above it speak for themselves, so each is asked
  // directly. The answer is kept only when every view read is configured into this view's room:
  // that room's stamp then moves with any change to them, the scene stamp with the hierarchy.
  const ViewRoom* room = room_.get();
  bool keep = room != nullptr;
  bool owned = OwnedHere();
  for (const GameObject* p = gameObject().parent(); p != nullptr && !owned; p = p->parent()) {
    const RealtimeView* v = p->GetComponent<RealtimeView>();
    if (v == nullptr) continue;
    if (!v->configured() || v->room_.get() != room) keep = false;
    if (v->configured()) owned = v->OwnedHere();
  }
  ownedRoom_ = keep ? room : nullptr;
  ownedRoomStamp_ = keep ? room->viewStamp() : 0;
  ownedSceneStamp_ = engine().sceneStamp();
  ownedAnswer_ = owned;
  return owned;
}

bool RealtimeView::preventOwnershipTakeover() const {
  return (networkedView()->flags_ & object_flags::kPreventOwnershipTakeover) != 0;
}
bool RealtimeView::destroyWhenOwnerLeaves() const {
  return (networkedView()->flags_ & object_flags::kDestroyWhenOwnerLeaves) != 0;
}
bool RealtimeView::destroyWhenLastClientLeaves() const {
  return (networkedView()->flags_ & object_flags::kDestroyWhenLastClientLeaves) != 0;
}

RoomClient* RealtimeView::roomClient() const {
  return dynamic_cast<RoomClient*>(room());
}

void RealtimeView::RequestOwnership() {
  RealtimeView* v = networkedView();
  // Part 0 asks for the view itself; its transforms ask with their key plus one.
  if (ViewRoom* r = v->room_.get()) r->RequestOwnership(v->id_, 0);
}

void RealtimeView::ClearOwnership() {
  RealtimeView* v = networkedView();
  if (ViewRoom* r = v->room_.get()) r->ClearOwnership(v->id_, 0);
}

void RealtimeView::OnCreate() {
  // Scene views present at the join are taken up then; one that appears later must be named.
  if (configured() || sceneViewId == 0 || ConfiguredViewAbove(gameObject()) != nullptr) return;
  if (RoomClient* client = engine().FindComponent<RoomClient>()) client->AdoptSceneView(*this);
}

void RealtimeView::OnDestroy() {
  // Must come before Detach, which drops room_ and, for a scene view, sets id_ back to 0.
  if (ViewRoom* r = room_.get()) r->ForgetView(id_, *this);
  Detach();
}

void RealtimeView::Configure(ViewRoom& room, ObjectId id, ClientId owner, std::uint8_t flags) {
  // Views below this one in its old room may answer differently now. An answer kept only ever
  // reads views of one room, so the new room's views are not affected: none of them kept an
  // answer that read this view before.
  if (ViewRoom* old = room_.get()) old->MoveViewStamp();
  ownedRoom_ = nullptr;
  room_ = &room;
  id_ = id;
  owner_ = owner;
  flags_ = flags;
}

void RealtimeView::SetOwner(ClientId owner) {
  owner_ = owner;
  if (ViewRoom* r = room_.get()) r->MoveViewStamp();
}

void RealtimeView::BuildModels() {
  components_.clear();
  models_.clear();
  // The search takes in components under nested views too, which is how an inner view's models
  // come to be held here. The order found gives the keys, so it has to match on every client.
  for (RealtimeComponentBase* c : gameObject().GetComponentsInChildren<RealtimeComponentBase>()) {
    std::unique_ptr<RealtimeModel> m = c->CreateModel();
    m->SetLog(&engine().log());
    m->SetObserver(this);
    components_.emplace_back(c);
    models_.push_back(std::move(m));
  }
  dirty_.assign(models_.size(), false);
  dirtyCount_ = 0;
  transforms_.clear();
  std::uint32_t key = 0;
  for (RealtimeTransform* t : gameObject().GetComponentsInChildren<RealtimeTransform>()) {
    t->SetKey(key++);
    transforms_.emplace_back(t);
  }
}

void RealtimeView::AssignModels() {
  for (std::size_t k = 0; k < models_.size(); ++k) {
    if (RealtimeComponentBase* c = components_[k].get()) c->AssignModel(models_[k].get());
  }
}

void RealtimeView::OnModelReliableLengthStale(RealtimeModel& model) {
  for (std::size_t k = 0; k < models_.size(); ++k) {
    if (models_[k].get() == &model) {
      MarkDirty(k);
      return;
    }
  }
}

void RealtimeView::MarkDirty(std::size_t key) {
  if (dirty_[key]) return;
  dirty_[key] = true;
  // The first dirty model queues the view and later ones ride along, so a burst of changes adds
  // one entry to the room's list.
  if (dirtyCount_++ == 0) {
    if (ViewRoom* r = room_.get()) r->QueueDirty(*this);
  }
}

void RealtimeView::WriteDeltas(StreamContext& context, std::vector<std::uint8_t>& out,
                               std::vector<Written>& written) {
  // The count ends the walk early: with ten models and just model 2 dirty, it stops after k = 2.
  for (std::size_t k = 0; k < models_.size() && dirtyCount_ > 0; ++k) {
    if (!dirty_[k]) continue;
    RealtimeModel& m = *models_[k];
    std::int32_t length = m.WriteLength(context);
    if (length > 0) {
      std::size_t begin = out.size();
      WriteStream stream(out);
      m.Write(stream, context);
      if (out.size() - begin != static_cast<std::size_t>(length)) {
        engine().log().Error("model " + std::to_string(k) + " of " + gameObject().name() +
                             " wrote " + std::to_string(out.size() - begin) +
                             " bytes after measuring " + std::to_string(length));
      }
      // The range comes from the bytes really written, not the measured length, and a model that
      // wrote nothing adds no entry.
      if (out.size() > begin) written.push_back({static_cast<std::uint32_t>(k), begin, out.size()});
    }
    // Writing marks the model stale again; what it wrote is on its way.
    m.ClearReliableLengthStale();
    // Cleared after Write, so a stale report made while writing finds the flag still set and
    // MarkDirty returns. Cleared earlier, the view would queue itself again over its own output.
    dirty_[k] = false;
    --dirtyCount_;
  }
}

void RealtimeView::Detach() {
  for (std::size_t k = 0; k < models_.size(); ++k) {
    if (k < components_.size()) {
      if (RealtimeComponentBase* c = components_[k].get()) {
        if (c->baseModel() == models_[k].get()) c->AssignModel(nullptr);
      }
    }
    models_[k]->SetObserver(nullptr);
    models_[k]->LeaveStreamEvents();
  }
  models_.clear();
  components_.clear();
  dirty_.clear();
  dirtyCount_ = 0;
  if (ViewRoom* r = room_.get()) r->MoveViewStamp();
  room_.Reset();
  // A scene view can be taken up again by the next room; a spawned one belonged to this room.
  if ((flags_ & object_flags::kScene) != 0) {
    id_ = 0;
    owner_ = kNoClient;
    flags_ = 0;
  }
}

}  // namespace arena::net
