#pragma once
// A room client's networked objects: the views it knows by object id, the objects it makes for
// spawns from the room, and what the room holds for scene objects this client has no view for
// (yet), so a scene view that turns up later still starts from the room's state.

#include <map>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "net/wire/ModelState.h"
#include "net/wire/Protocol.h"
#include "net/wire/StreamContext.h"

namespace arena::net {

class RealtimeView;
class RoomClient;

class ClientObjects {
 public:
  explicit ClientObjects(RoomClient& client) : client_(client) {}

  RealtimeView* Find(ObjectId id) const;
  void Add(ObjectId id, RealtimeView& view);
  void Forget(ObjectId id, const RealtimeView& view);
  std::vector<RealtimeView*> views() const;

  // Builds the object of a spawn from the room, its models read before they are assigned.
  void SpawnRemote(const ObjectRecord& record);
  void CacheScene(const ObjectRecord& record);
  // Gives a scene view its id (by content or by its place in the scene), the room's state if
  // any, and its models. False when another view already has that id.
  bool AdoptSceneView(RealtimeView& view);
  void ApplyDeltas(const std::vector<Delta>& deltas, StreamContext& context);
  void ApplyOwner(const OwnerChanged& message);
  void ApplyTransform(const TransformUpdate& message);
  void DestroyRemote(ObjectId id);
  // Every view lets go of its models (the client is going away or starting over).
  void DetachAll();

 private:
  struct SceneState {
    ClientId owner = kNoClient;
    std::map<std::uint32_t, ModelState> models;
    std::vector<TransformState> transforms;
  };
  void ReadModel(RealtimeView& view, std::uint32_t key, Bytes bytes, StreamContext& context);
  void ApplyTransformStates(RealtimeView& view, const std::vector<TransformState>& states);

  RoomClient& client_;
  std::unordered_map<ObjectId, Ref<RealtimeView>> views_;
  std::unordered_map<ObjectId, SceneState> scene_;
};

}  // namespace arena::net
