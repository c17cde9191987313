#pragma once
// The networked identity of an object: which room object it is, who owns it, and the models of
// the realtime components on it and its children (model key = index in build order, the same
// on every client because every client builds the object from the same template or scene).
//
// A view is networked once a RoomClient configures it: at spawn, before the object's creation
// hooks run, or, for a view that was part of the scene, when the client joins the room. A view
// inside another view's object is folded into that one: same owner, its components' models
// held by the outer view.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "net/client/RealtimeModel.h"
#include "net/client/ViewRoom.h"
#include "net/wire/Ids.h"

namespace arena::net {

class RealtimeComponentBase;
class RealtimeTransform;
class RoomClient;

class RealtimeView final : public Component, private ModelObserver {
 public:
  // Scene data: a nonzero id names this scene view on every client. Without one, a scene view is
  // named by its scene and object path; a view that appears after the join needs one.
  std::uint32_t sceneViewId = 0;

  ~RealtimeView() override;

  bool isNetworked() const;
  bool isSceneView() const;
  ObjectId objectID() const { return networkedView()->id_; }
  // The owner of this view itself; kNoClient when nobody owns it.
  ClientId ownerID() const { return networkedView()->owner_; }
  bool isUnowned() const { return ownerID() == kNoClient; }
  // Owned by this client, directly.
  bool isOwnedLocally() const;
  // Owned by this client, directly or through a view on a parent object. Kept while the engine's
  // scene stamp and the view stamp of this view's room hold; game code asks it many times a
  // frame, so the kept answer is read inline.
  bool isOwnedLocallyInHierarchy() const {
    if (const ViewRoom* room = room_.get(); room != nullptr && room == ownedRoom_ &&
                                            room->viewStamp() == ownedRoomStamp_ &&
                                            engine().sceneStamp() == ownedSceneStamp_) {
      return ownedAnswer_;
    }
    return WorkOutOwnedLocallyInHierarchy();
  }
  bool preventOwnershipTakeover() const;
  bool destroyWhenOwnerLeaves() const;
  bool destroyWhenLastClientLeaves() const;
  RoomClient* roomClient() const;
  // The room as views and transform sync see it; null when not networked.
  ViewRoom* room() const { return networkedView()->room_.get(); }
  // room() when isNetworked(), else null: both answers from one look-up.
  ViewRoom* networkedRoom() const {
    const RealtimeView* v = networkedView();
    return v->configured() ? v->room_.get() : nullptr;
  }

  // Asks the room to make this client the owner; the owner changes when the room says so.
  void RequestOwnership();
  void ClearOwnership();

  std::size_t modelCount() const { return models_.size(); }
  RealtimeModel* model(std::uint32_t key) const {
    return key < models_.size() ? models_[key].get() : nullptr;
  }
  std::size_t transformCount() const { return transforms_.size(); }
  RealtimeTransform* transformAt(std::uint32_t key) const {
    return key < transforms_.size() ? transforms_[key].get() : nullptr;
  }

  void OnCreate() override;
  void OnDestroy() override;

  // --- room client side
  // The view that speaks for this one on the network: itself, or the outer view it is part of.
  // Asked by every per-frame question about the view, so the usual answer, itself, is inline.
  RealtimeView* networkedView() { return configured() ? this : OuterViewOrSelf(); }
  const RealtimeView* networkedView() const { return configured() ? this : OuterViewOrSelf(); }
  void Configure(ViewRoom& room, ObjectId id, ClientId owner, std::uint8_t flags);
  bool configured() const { return id_ != 0; }
  // Gathers the components and transforms and makes a fresh model for each component.
  void BuildModels();
  // Hands every model to its component.
  void AssignModels();
  void SetOwner(ClientId owner);
  // Writes the deltas of models with something to send; appends (key, begin, end) of each
  // written delta in `out` to `written`.
  struct Written {
    std::uint32_t key;
    std::size_t begin;
    std::size_t end;
  };
  void WriteDeltas(StreamContext& context, std::vector<std::uint8_t>& out,
                   std::vector<Written>& written);
  bool hasDirtyModels() const { return dirtyCount_ > 0; }
  // The room is gone: models are taken back from the components and dropped.
  void Detach();

 private:
  void OnModelReliableLengthStale(RealtimeModel& model) override;
  void MarkDirty(std::size_t key);
  // networkedView() of a view that is not configured: the configured view above it, else itself.
  RealtimeView* OuterViewOrSelf() const;
  // Owned by this client through this view's own owner, for a view that speaks for itself.
  bool OwnedHere() const;
  // isOwnedLocallyInHierarchy() by walking the views, keeping the answer where it can.
  bool WorkOutOwnedLocallyInHierarchy() const;

  Ref<ViewRoom> room_;
  ObjectId id_ = 0;
  ClientId owner_ = kNoClient;
  std::uint8_t flags_ = 0;
  std::vector<Ref<RealtimeComponentBase>> components_;
  std::vector<std::unique_ptr<RealtimeModel>> models_;
  std::vector<Ref<RealtimeTransform>> transforms_;
  std::vector<bool> dirty_;
  std::size_t dirtyCount_ = 0;
  // The last isOwnedLocallyInHierarchy() answer and what it was worked out under: the room (only
  // compared with room_, null when no answer is kept), its view stamp and the engine's scene
  // stamp.
  mutable const ViewRoom* ownedRoom_ = nullptr;
  mutable std::uint64_t ownedRoomStamp_ = 0;
  mutable std::uint64_t ownedSceneStamp_ = 0;
  mutable bool ownedAnswer_ = false;
};

}  // namespace arena::net
