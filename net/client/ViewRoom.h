#pragma once
// What networked views and transform sync need of the room they are in: this client's id and
// the few requests they send. The room client is the one implementation; views hold it as a
// Ref<ViewRoom>, so they see nothing else of the client.

#include <cstdint>
#include <memory>

#include "engine/Object.h"
#include "net/wire/Ids.h"
#include "net/wire/Pose.h"

namespace arena::net {

class RealtimeView;

class ViewRoom {
 public:
  // This client's id in the room; kNoClient when not in one.
  virtual ClientId clientID() const = 0;
  // `part` 0 is the view itself, 1 + key a transform of it.
  virtual void RequestOwnership(ObjectId id, std::uint32_t part) = 0;
  virtual void ClearOwnership(ObjectId id, std::uint32_t part) = 0;
  // The view has model changes to send with the next reliable batch.
  virtual void QueueDirty(RealtimeView& view) = 0;
  virtual void SendTransform(ObjectId id, std::uint32_t key, std::uint32_t sequence,
                             const Pose& pose) = 0;
  virtual void ForgetView(ObjectId id, RealtimeView& view) = 0;
  // Read by Ref<ViewRoom>: cleared when the room's implementation is destroyed.
  virtual const std::shared_ptr<LifeToken>& lifeToken() const = 0;

  // Moves whenever an ownership answer of a view in this room may change: one of its views
  // configured again or detached, a new owner of one of them, this client's id given or taken
  // back. Views keep their answers while it holds.
  std::uint64_t viewStamp() const { return viewStamp_; }
  void MoveViewStamp() { ++viewStamp_; }

 protected:
  ~ViewRoom() = default;

 private:
  std::uint64_t viewStamp_ = 0;
};

}  // namespace arena::net
