#include "net/client/RealtimeModel.h"

namespace arena::net {

RealtimeModel::RealtimeModel(RealtimeModel* parent) : parent_(parent) {}

RealtimeModel::~RealtimeModel() = default;

void RealtimeModel::SetParent(RealtimeModel* parent) {
  // Re-parenting under the same parent is no move; the hook would drop live registrations.
  if (parent == parent_) return;
  RealtimeModel* previous = parent_;
  parent_ = parent;
  OnParentReplaced(previous, parent);
}

void RealtimeModel::OnParentReplaced(RealtimeModel* /*previous*/, RealtimeModel* /*current*/) {}

void RealtimeModel::ReadFromRoom(ReadStream& stream, StreamContext& context) {
  fresh_ = false;
  Read(stream, context);
}

void RealtimeModel::MarkReliableLengthStale() {
  reliableLengthStale_ = true;
  if (observer_ != nullptr) observer_->OnModelReliableLengthStale(*this);
}

}  // namespace arena::net
