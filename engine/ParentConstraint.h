#pragma once
// Makes an object follow one or more source objects as if it were their child, without being
// one. Each frame the object takes, for every source, the pose
//   position = source position + source rotation * translationOffset
//   rotation = source rotation * Euler(rotationOffset)
// and blends those poses by the sources' weights (positions averaged, rotations blended on the
// shortest path). Sources that are gone or weigh nothing are left out; with none left the object
// stays where it is.

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace arena {

class GameObject;

struct ParentConstraintSource {
  Ref<GameObject> source;
  float weight = 1;
  Vector3 translationOffset;  // in the source's rotated frame
  Vector3 rotationOffset;     // Euler degrees, applied after the source's rotation
};

class ParentConstraint : public Component {
 public:
  ~ParentConstraint() override;

  // Returns the new source's index.
  int AddSource(Ref<GameObject> source, float weight = 1);
  void RemoveSource(int index);
  int sourceCount() const { return static_cast<int>(sources_.size()); }
  const ParentConstraintSource& GetSource(int index) const;
  void SetWeight(int index, float weight);
  void SetTranslationOffset(int index, const Vector3& offset);
  void SetRotationOffset(int index, const Vector3& eulerDegrees);

  // Moves the object to the blended pose now; the per-frame hook calls this.
  void Apply();

  // While false the object keeps its own pose.
  bool constraintActive = true;

  void OnFrame() override;

 private:
  struct Entry {
    ParentConstraintSource source;
    // Euler(source.rotationOffset), worked out when the offset is set rather than every frame.
    Quaternion offsetTurn;
  };
  Entry* At(int index);
  std::vector<Entry> sources_;
};

}  // namespace arena
