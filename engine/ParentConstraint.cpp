/*
 * Keeps a list of weighted sources and, each frame while active, sums their offset poses and
 * writes the weighted mean to the object's transform. Sources are addressed by their place in the
 * list, and the setters only store values that the next Apply reads.
 */
#include "engine/ParentConstraint.h"

#include <cassert>

#include "engine/GameObject.h"

namespace arena {

ParentConstraint::~ParentConstraint() = default;

int ParentConstraint::AddSource(Ref<GameObject> source, float weight) {
  sources_.push_back({{std::move(source), weight, {}, {}}, Quaternion::Euler(Vector3{})});
  return static_cast<int>(sources_.size()) - 1;
}

ParentConstraint::Entry* ParentConstraint::At(int index) {
  bool valid = index >= 0 && index < sourceCount();
  assert(valid && "no constraint source at that index");
  return valid ? &sources_[static_cast<std::size_t>(index)] : nullptr;
}

void ParentConstraint::RemoveSource(int index) {
  // Sources after the removed one move down a place, so indices held for them must be lowered by
  // one.
  if (At(index) != nullptr) sources_.erase(sources_.begin() + index);
}

const ParentConstraintSource& ParentConstraint::GetSource(int index) const {
  assert(index >= 0 && index < sourceCount());
  return sources_.at(static_cast<std::size_t>(index)).source;
}

void ParentConstraint::SetWeight(int index, float weight) {
  if (auto* s = At(index)) s->source.weight = weight;
}

void ParentConstraint::SetTranslationOffset(int index, const Vector3& offset) {
  if (auto* s = At(index)) s->source.translationOffset = offset;
}

void ParentConstraint::SetRotationOffset(int index, const Vector3& eulerDegrees) {
  if (auto* s = At(index)) {
    s->source.rotationOffset = eulerDegrees;
    // Must change together with rotationOffset, because Apply reads only this quaternion.
    s->offsetTurn = Quaternion::Euler(eulerDegrees);
  }
}

void ParentConstraint::Apply() {
  float total = 0;
  Vector3 position;
  // A running sum, so it starts at all zeros; starting from identity would pull the blend towards
  // no rotation.
  Quaternion rotation{0, 0, 0, 0};
  Quaternion first;
  bool haveFirst = false;
  for (const Entry& entry : sources_) {
    const ParentConstraintSource& s = entry.source;
    const GameObject* source = s.source.get();
    // Written as a negation so that a NaN weight is skipped along with zero and negative ones.
    if (source == nullptr || !(s.weight > 0)) continue;
    const Transform& t = source->transform();
    Quaternion r = t.rotation();
    Vector3 p = t.position() + r * s.translationOffset;
    Quaternion q = (r * entry.offsetTurn).Normalized();
    if (!haveFirst) {
      first = q;
      haveFirst = true;
    } else if (Quaternion::Dot(first, q) < 0) {
      q = {-q.x, -q.y, -q.z, -q.w};  // same rotation, on first's side, so the blend is short
    }
    position += p * s.weight;
    rotation = {rotation.x + q.x * s.weight, rotation.y + q.y * s.weight,
                rotation.z + q.z * s.weight, rotation.w + q.w * s.weight};
    total += s.weight;
  }
  if (!haveFirst) return;
  // One accepted source makes total positive. Weights 1 and 3 at x = 0 and 6 give 18 / 4 = 4.5.
  transform().SetPositionAndRotation(position / total, rotation.Normalized());
}

void ParentConstraint::OnFrame() {
  if (constraintActive) Apply();
}

}  // namespace arena
