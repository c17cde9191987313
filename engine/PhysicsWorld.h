#pragma once
// The physics world of one engine: rigid bodies and colliders, stepped by the engine's frame loop
// at the fixed step. Units: metres, seconds, kg. Colliders and bodies join in their OnEnable and
// leave in their OnDisable; everything else happens inside Step (or a Raycast), on the thread
// that runs the frame.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace arena {

class Collider;
class Component;
class Engine;
class GameObject;
struct Collision;
class Rigidbody;

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point;       // world, metres
  Vector3 normal;      // unit surface normal at the point
  float distance = 0;  // metres from the origin
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // m/s², (0, -9.81, 0) by default; bodies with useGravity feel it from the next step.
  const Vector3& gravity() const { return gravity_; }
  void SetGravity(const Vector3& gravity) { gravity_ = gravity; }

  // Called by the engine for each fixed step of `dt` seconds: takes in transforms moved by game
  // code, simulates exactly one step, writes the dynamic bodies' poses to their transforms, then
  // calls the trigger and collision hooks of that step.
  void Step(float dt);

  // The nearest collider hit by the ray within `maxDistance` metres. Triggers are skipped unless
  // `hitTriggers`; a ray starting inside a collider does not hit that collider.
  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    bool hitTriggers = false);

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Bullet;
  struct Pair;
  struct Solid;
  struct Dispatch;
  enum class Hook { TriggerEnter, TriggerStay, CollisionStay };

  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);

  // Brings Bullet up to date with the components: attachments, shapes, body settings, poses.
  void Sync();
  void Resolve(Collider& collider);
  void Detach(Collider& collider);
  void Rebuild(Rigidbody& body);
  void ApplyMass(Rigidbody& body);
  void PlaceBody(Rigidbody& body, const Vector3& position, const Quaternion& rotation,
                 bool teleport);
  void SyncBody(Rigidbody& body);
  void SyncCollider(Collider& collider);
  static void RecordPose(Collider& collider);
  void WriteBack();
  void CollectAndDispatch();
  int Listed(Hook hook, const Collider& self, int& which) const;
  void Notify(int count, int which, Hook hook, Collider& self, std::uint64_t selfId,
              Collider& other, std::uint64_t otherId, const Collision* collision);
  void Deliver(Hook hook, Collider& self, std::uint64_t selfId, Collider& other,
               std::uint64_t otherId, const Collision* collision);
  static bool LacksHook(const Component& comp, Hook hook);
  bool Call(Hook hook, Component& comp, const GameObject& receiver, int which, Collider& self,
            std::uint64_t selfId, Collider& other, std::uint64_t otherId,
            const Collision* collision);
  bool TakesPart(const Collider& c, std::uint64_t id) const;
  Rigidbody* FindBody(const Collider& collider) const;
  void ForgetPairs(std::uint64_t physicsId);

  Engine& engine_;
  std::unique_ptr<Bullet> bt_;
  Vector3 gravity_{0, -9.81f, 0};
  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::uint64_t nextPhysicsId_ = 1;
  // Overlapping trigger pairs of the last step, as sorted (smaller id, larger id).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> triggerPairs_;
  std::unique_ptr<Dispatch> spare_;
};

}  // namespace arena
