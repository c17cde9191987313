#include "engine/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <exception>
#include <numeric>
#include <string>

#include "engine/Collider.h"
#include "engine/Collision.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Rigidbody.h"

// The headers must match the single-precision libraries we link.
static_assert(sizeof(btScalar) == sizeof(float));

namespace arena {

namespace {

// Two solid colliders count as touching up to this gap, so a body resting on the floor keeps
// reporting while the solver lets it hover a hair above it. Triggers need a real overlap.
constexpr float kContactOffset = 0.01f;
constexpr float kMaxRayLength = 1e5f;

// What a Bullet object stands for, in its user index; the user pointer is the component.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;
// Manifolds and collision algorithms kept ready per engine.
constexpr int kPairPool = 256;

btVector3 ToBt(const Vector3& v) {
  return {v.x, v.y, v.z};
}
btTransform ToBt(const Vector3& p, const Quaternion& q) {
  return btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(p));
}
Vector3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
Quaternion FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

// Scale of the object in the world, ignoring the shear a rotated parent would add.
Vector3 WorldScale(const GameObject& object) {
  Vector3 s = Vector3::One();
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    const Vector3& l = o->transform().localScale();
    s = {s.x * std::abs(l.x), s.y * std::abs(l.y), s.z * std::abs(l.z)};
  }
  return s;
}

bool IsWithin(const GameObject& object, const GameObject& root) {
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (o == &root) return true;
  }
  return false;
}

bool PendingDestroy(const GameObject& object) {
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (o->IsPendingDestroy()) return true;
  }
  return false;
}

float AabbVolume(const btCollisionShape& shape) {
  btVector3 lo, hi;
  shape.getAabb(btTransform::getIdentity(), lo, hi);
  btVector3 d = hi - lo;
  return d.x() * d.y() * d.z();
}

enum class Motion { Static, Kinematic, Dynamic };

struct Pose {
  Vector3 position;
  Quaternion rotation;
};

// Pose of a collider in its body's object frame (unscaled), the collider's centre included.
Pose LocalPose(const Collider& c, const Vector3& bodyPos, const Quaternion& toLocal) {
  return {toLocal * (c.transform().TransformPoint(c.center) - bodyPos),
          (toLocal * c.transform().rotation()).Normalized()};
}

// Signed distance from `c` to a box of half extents `h` centred on the origin and, when asked
// for, the nearest box point and the outward normal there.
template <bool kNearest>
btScalar BoxDistance(const btVector3& c, const btVector3& h, btVector3* onBox, btVector3* normal) {
  btVector3 q(btClamped(c.x(), -h.x(), h.x()), btClamped(c.y(), -h.y(), h.y()),
              btClamped(c.z(), -h.z(), h.z()));
  btVector3 d = c - q;
  btScalar len = d.length();
  if (len > SIMD_EPSILON) {
    if constexpr (kNearest) {
      *onBox = q;
      *normal = d / len;
    }
    return len;
  }
  // Inside: leave through the nearest face.
  int axis = 0;
  btScalar best = h.x() - btFabs(c.x());
  for (int i = 1; i < 3; ++i) {
    btScalar depth = h[i] - btFabs(c[i]);
    if (depth < best) {
      best = depth;
      axis = i;
    }
  }
  if constexpr (kNearest) {
    normal->setZero();
    (*normal)[axis] = c[axis] >= 0 ? 1 : -1;
    *onBox = c;
    (*onBox)[axis] = (*normal)[axis] * h[axis];
  }
  return -best;
}

bool SameBits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}
bool SameBits(const btTransform& a, const btTransform& b) {
  const btMatrix3x3 &x = a.getBasis(), &y = b.getBasis();
  return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(x[0], y[0]) && SameBits(x[1], y[1]) &&
         SameBits(x[2], y[2]);
}

// A pose as Bullet keeps it, padding included, so a copy gives back the same bits.
static_assert(sizeof(btTransform) == 16 * sizeof(float) && sizeof(btVector3) == 4 * sizeof(float));
bool AllBits(const btTransform& a, const btTransform& b) {
  return std::memcmp(&a, &b, sizeof(btTransform)) == 0;
}

// Whether a manifold point came out of a narrow phase as it went in: every field the same, bit
// for bit, but its age, which a refresh advances by one.
bool Unchanged(const btManifoldPoint& before, const btManifoldPoint& after) {
  using P = btManifoldPoint;
  static constexpr btVector3 P::*kVectors[] = {&P::m_localPointA,        &P::m_localPointB,
                                               &P::m_positionWorldOnB,   &P::m_positionWorldOnA,
                                               &P::m_normalWorldOnB,     &P::m_lateralFrictionDir1,
                                               &P::m_lateralFrictionDir2};
  static constexpr btScalar P::*kScalars[] = {&P::m_distance1,
                                              &P::m_combinedFriction,
                                              &P::m_combinedRollingFriction,
                                              &P::m_combinedSpinningFriction,
                                              &P::m_combinedRestitution,
                                              &P::m_appliedImpulse,
                                              &P::m_prevRHS,
                                              &P::m_appliedImpulseLateral1,
                                              &P::m_appliedImpulseLateral2,
                                              &P::m_contactMotion1,
                                              &P::m_contactMotion2,
                                              &P::m_contactCFM,
                                              &P::m_contactERP,
                                              &P::m_frictionCFM};
  static constexpr int P::*kInts[] = {&P::m_partId0, &P::m_partId1, &P::m_index0, &P::m_index1,
                                      &P::m_contactPointFlags};
  for (auto v : kVectors) {
    if (!SameBits(before.*v, after.*v)) return false;
  }
  for (auto f : kScalars) {
    if (std::bit_cast<std::uint32_t>(before.*f) != std::bit_cast<std::uint32_t>(after.*f)) {
      return false;
    }
  }
  for (auto n : kInts) {
    if (before.*n != after.*n) return false;
  }
  return before.m_userPersistentData == after.m_userPersistentData &&
         before.m_lifeTime + 1 == after.m_lifeTime;
}

// Sphere or capsule against box in closed form. Bullet's general convex test loses precision
// against large boxes such as an arena floor, and an avatar running on one would sink through it
// for steps at a time. Contacts: each end of the round shape's core segment (a point for a
// sphere) and the core point nearest the box.
//
// A pair whose two sides stand exactly where they stood in the last step would only be given the
// same points again. Once such a repeat has been seen to leave the manifold as it was, further
// repeats skip the work and only age the points, which is all a refresh would change then.
class RoundBoxAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  // Where a repeat keeps the manifold's points to compare with; shared by a world's pairs.
  using Snapshot = btManifoldPoint[MANIFOLD_CACHE_SIZE];

  RoundBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                    const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                    bool swapped, Snapshot& snapshot)
      : btActivatingCollisionAlgorithm(ci, w0, w1), swapped_(swapped), snapshot_(snapshot) {
    const btCollisionObject* round = (swapped ? w1 : w0)->getCollisionObject();
    const btCollisionObject* box = (swapped ? w0 : w1)->getCollisionObject();
    // The round shape is always the manifold's first body: reported normals point from the box.
    manifold_ = m_dispatcher->getNewManifold(round, box);
  }
  ~RoundBoxAlgorithm() override { m_dispatcher->releaseManifold(manifold_); }

  void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                        const btDispatcherInfo&, btManifoldResult* out) override {
    const btCollisionObjectWrapper* roundWrap = swapped_ ? w1 : w0;
    const btCollisionObjectWrapper* boxWrap = swapped_ ? w0 : w1;
    auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    out->setPersistentManifold(manifold_);
    const btTransform& boxPose = boxWrap->getWorldTransform();
    const btTransform& roundPose = roundWrap->getWorldTransform();
    const int held = manifold_->getNumContacts();
    const bool repeat = held == heldContacts_ && roundWrap->getCollisionShape() == heldRound_ &&
                        boxWrap->getCollisionShape() == heldBox_ &&
                        out->m_closestPointDistanceThreshold == heldThreshold_ &&
                        SameBits(roundPose, heldRoundPose_) && SameBits(boxPose, heldBoxPose_);
    if (repeat && settled_) {
      for (int i = 0; i < held; ++i) ++manifold_->getContactPoint(i).m_lifeTime;
      return;
    }
    if (repeat) {
      for (int i = 0; i < held; ++i) snapshot_[i] = manifold_->getContactPoint(i);
    }
    Collide(roundWrap->getCollisionShape(), roundPose, box, boxPose, out);
    settled_ = false;
    if (repeat && manifold_->getNumContacts() == held) {
      settled_ = true;
      for (int i = 0; i < held && settled_; ++i) {
        settled_ = Unchanged(snapshot_[i], manifold_->getContactPoint(i));
      }
    }
    heldContacts_ = manifold_->getNumContacts();
    heldRound_ = roundWrap->getCollisionShape();
    heldBox_ = boxWrap->getCollisionShape();
    heldThreshold_ = out->m_closestPointDistanceThreshold;
    heldRoundPose_ = roundPose;
    heldBoxPose_ = boxPose;
  }

  void Collide(const btCollisionShape* round, const btTransform& roundPose, const btBoxShape* box,
               const btTransform& boxPose, btManifoldResult* out) {
    btTransform toBox = boxPose.inverseTimes(roundPose);
    btVector3 half(0, 0, 0);
    btScalar radius;
    if (round->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
      auto* capsule = static_cast<const btCapsuleShape*>(round);
      half[capsule->getUpAxis()] = capsule->getHalfHeight();
      radius = capsule->getRadius();
    } else {
      radius = static_cast<const btSphereShape*>(round)->getRadius();
    }
    btVector3 a = toBox(-half), b = toBox(half);
    btVector3 extents = box->getHalfExtentsWithMargin();
    btScalar reach =
        manifold_->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold;

    auto distanceAt = [&](btScalar t) {
      return BoxDistance<false>(a.lerp(b, t), extents, nullptr, nullptr);
    };
    auto contactAt = [&](btScalar t) {
      btVector3 onBox, normal;
      btScalar depth = BoxDistance<true>(a.lerp(b, t), extents, &onBox, &normal) - radius;
      if (depth < reach) out->addContactPoint(boxPose.getBasis() * normal, boxPose(onBox), depth);
    };
    contactAt(0);
    if (a == b) {
      out->refreshContactPoints();
      return;
    }
    contactAt(1);
    // A resting or waiting pair asks the same again, step after step.
    if (!(a == searchedA_ && b == searchedB_ && extents == searchedExtents_)) {
      searchedA_ = a;
      searchedB_ = b;
      searchedExtents_ = extents;
      middle_ = EndsNearest(a, b, extents) ? -1 : NearestOnCore(distanceAt);
    }
    if (middle_ >= 0) contactAt(middle_);
    out->refreshContactPoints();
  }

  // Where along the core (0 to 1) the distance to the box is lowest, if that is clear of both
  // ends; -1 otherwise. The signed distance to a box is convex along the core: a golden-section
  // search finds its lowest point. The interval only shrinks, so once it lies within 0.01 of an
  // end the answer is known to be "an end".
  template <class Distance>
  static btScalar NearestOnCore(const Distance& distanceAt) {
    constexpr btScalar kInvPhi = 0.6180339887f;
    btScalar lo = 0, hi = 1;
    btScalar x1 = hi - kInvPhi, x2 = lo + kInvPhi;
    btScalar f1 = distanceAt(x1), f2 = distanceAt(x2);
    for (int i = 0; i < 24; ++i) {
      if (f1 < f2) {
        hi = x2;
        if (hi <= 0.01f) return -1;
        x2 = x1;
        f2 = f1;
        x1 = hi - kInvPhi * (hi - lo);
        f1 = distanceAt(x1);
      } else {
        lo = x1;
        if (lo >= 0.99f) return -1;
        x1 = x2;
        f1 = f2;
        x2 = lo + kInvPhi * (hi - lo);
        f2 = distanceAt(x2);
      }
    }
    btScalar t = (lo + hi) / 2;
    return t > 0.01f && t < 0.99f ? t : -1;
  }

  // Whether the search is sure to find an end: the whole core lies on one face's side of the
  // box's centre, within that face's bounds on the other two axes and, where inside, nearer that
  // face than any other, so the distance along the core is the height over (or the depth under)
  // that face, worked out with the same roundings all along. Falling along the core, every
  // comparison the search makes picks the upper part; rising by more than the roundings could
  // hide over the search's closest pair of samples, every one picks the lower part. Either way
  // its interval closes on an end. Checking both ends suffices, as the core is straight and the
  // margins dwarf the lerp's roundings.
  static bool EndsNearest(const btVector3& a, const btVector3& b, const btVector3& h) {
    auto margin = [&](int axis) {
      return btScalar(1e-3) + btScalar(1e-5) * (h[axis] + btFabs(a[axis]) + btFabs(b[axis]));
    };
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3, k = (i + 2) % 3;
      const btScalar m = margin(i), mj = margin(j), mk = margin(k);
      for (btScalar side : {btScalar(1), btScalar(-1)}) {
        auto byFace = [&](const btVector3& e) {
          const btScalar depth = h[i] - side * e[i];  // below the face; negative above it
          const btScalar roomJ = h[j] - btFabs(e[j]), roomK = h[k] - btFabs(e[k]);
          return side * e[i] >= m && roomJ >= mj && roomK >= mk && depth + m <= roomJ &&
                 depth + m <= roomK;
        };
        if (!byFace(a) || !byFace(b)) continue;
        const btScalar rise = side * (b[i] - a[i]);
        return rise <= 0 || rise >= btScalar(1e-3) * (btFabs(a[i]) + btFabs(b[i]) + h[i]);
      }
    }
    return false;
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    manifolds.push_back(manifold_);
  }

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    explicit CreateFunc(bool swapped) { m_swapped = swapped; }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(RoundBoxAlgorithm));
      return new (mem) RoundBoxAlgorithm(ci, w0, w1, m_swapped, snapshot);
    }
    Snapshot snapshot;
  };

 private:
  bool swapped_;
  btPersistentManifold* manifold_;
  // The last search's question, in the box's frame, and its answer.
  btVector3 searchedA_{0, 0, 0};
  btVector3 searchedB_{0, 0, 0};
  btVector3 searchedExtents_{-1, -1, -1};
  btScalar middle_ = -1;
  // What the last call was given and what it left: the manifold's point count, both shapes, the
  // extra reach asked for and both poses.
  Snapshot& snapshot_;
  int heldContacts_ = -1;
  bool settled_ = false;
  const btCollisionShape* heldRound_ = nullptr;
  const btCollisionShape* heldBox_ = nullptr;
  btScalar heldThreshold_ = 0;
  btTransform heldRoundPose_;
  btTransform heldBoxPose_;
};

// How far apart, along the axis they stand furthest apart on, two broadphase boxes are; zero or
// less while they overlap.
btScalar BoxGap(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
  btScalar gap = -BT_LARGE_FLOAT;
  for (int i = 0; i < 3; ++i) {
    gap = btMax(gap, btMax(a.m_aabbMin[i] - b.m_aabbMax[i], b.m_aabbMin[i] - a.m_aabbMax[i]));
  }
  return gap;
}

// Slack on top of the manifold's reach for the rounding of boxes and distances, metres.
constexpr btScalar kGapSlack = 0.01f;

// The broadphase keeps a pair for a while after the two boxes parted. While the pair's manifold
// holds no point and the boxes stand further apart than a contact is kept at, the narrow phase
// would find nothing and change nothing: it is skipped. Only convex shapes, whose algorithm makes
// its manifold once and keeps it (a compound's algorithm makes and drops the ones of its parts).
struct Dispatcher : btCollisionDispatcher {
  explicit Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    setNearCallback(&Near);
  }

  static void Near(btBroadphasePair& pair, btCollisionDispatcher& base,
                   const btDispatcherInfo& info) {
    auto& d = static_cast<Dispatcher&>(base);
    if (pair.m_algorithm != nullptr && d.Idle(pair)) return;
    defaultNearCallback(pair, base, info);
  }

  bool Idle(btBroadphasePair& pair) {
    const btBroadphaseProxy& p0 = *pair.m_pProxy0;
    const btBroadphaseProxy& p1 = *pair.m_pProxy1;
    auto* o0 = static_cast<const btCollisionObject*>(p0.m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1.m_clientObject);
    if (!o0->getCollisionShape()->isConvex() || !o1->getCollisionShape()->isConvex()) return false;
    btScalar gap = BoxGap(p0, p1);
    if (!(gap > kGapSlack)) return false;
    manifolds.resizeNoInitialize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    if (manifolds.size() != 1) return false;
    const btPersistentManifold& m = *manifolds[0];
    return m.getNumContacts() == 0 && gap > m.getContactBreakingThreshold() + kGapSlack;
  }

  btManifoldArray manifolds;
};

}  // namespace

struct PhysicsWorld::Bullet {
  struct ProxyInfo {
    const Rigidbody* owner;  // the body the object belongs to, if any
    Motion motion;
    bool trigger;
    bool inert;  // a body without solid colliders: a point that touches nothing
  };

  static ProxyInfo Info(const btCollisionObject& o) {
    if (o.getUserIndex() == kBodyObject) {
      auto* rb = static_cast<const Rigidbody*>(o.getUserPointer());
      return {rb, rb->builtKinematic_ ? Motion::Kinematic : Motion::Dynamic, false,
              rb->solids_.empty()};
    }
    auto* c = static_cast<const Collider*>(o.getUserPointer());
    const Rigidbody* rb = c->body_;
    Motion m = rb == nullptr ? Motion::Static
                             : (rb->builtKinematic_ ? Motion::Kinematic : Motion::Dynamic);
    return {rb, m, c->builtTrigger_, false};
  }

  // Which pairs take part: one side must have a body; solid pairs need a dynamic side; the
  // parts of one body never meet each other.
  static bool Interacts(const btCollisionObject& a, const btCollisionObject& b) {
    ProxyInfo x = Info(a), y = Info(b);
    if (x.inert || y.inert) return false;
    if (x.owner != nullptr && x.owner == y.owner) return false;
    if (x.motion == Motion::Static && y.motion == Motion::Static) return false;
    return x.trigger || y.trigger || x.motion == Motion::Dynamic || y.motion == Motion::Dynamic;
  }

  // The collider behind every contact of the object, if one is: its own, or a body's only one.
  static Collider* SoleCollider(const btCollisionObject& o) {
    if (o.getUserIndex() == kColliderObject) return static_cast<Collider*>(o.getUserPointer());
    const auto& solids = static_cast<const Rigidbody*>(o.getUserPointer())->solids_;
    return solids.size() == 1 ? solids[0] : nullptr;
  }

  // The collider behind a contact or ray hit; `child` is the compound child index of a body.
  static Collider* ColliderOf(const btCollisionObject& o, int child) {
    if (o.getUserIndex() == kColliderObject) {
      return static_cast<Collider*>(o.getUserPointer());
    }
    const auto& solids = static_cast<const Rigidbody*>(o.getUserPointer())->solids_;
    if (solids.size() == 1) return solids[0];
    if (child >= 0 && child < static_cast<int>(solids.size())) return solids[child];
    return nullptr;
  }

  // Takes a registered collider or body out of its list; the last one fills the gap.
  template <class T>
  static void SwapRemove(std::vector<T*>& list, T& item) {
    T* last = list.back();
    list[item.worldIndex_] = last;
    last->worldIndex_ = item.worldIndex_;
    list.pop_back();
  }

  struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
      return Interacts(*static_cast<const btCollisionObject*>(a->m_clientObject),
                       *static_cast<const btCollisionObject*>(b->m_clientObject));
    }
  };

  struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, bool triggers)
        : ClosestRayResultCallback(from, to), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      ProxyInfo info = Info(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return !info.inert && (hitTriggers || !info.trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      // Only ever called with a nearer hit than the last one.
      child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    bool hitTriggers;
    int child = -1;
  };

  // Bullet would give every object a fresh box each step, and a fresh box moves a static
  // collider out of the broadphase's fixed tree into the one searched for every moving body.
  // A collider's own object (static, or a trigger riding a body) moves only when Sync gives it a
  // pose, so its box is made again only when its pose or shape changed since the last time;
  // the second user index keeps the object's revision at that time. Sync lists the objects it
  // gives a pose, so the objects that stand still are not even looked at; the boxes are made in
  // the world's order of objects, which the broadphase's trees depend on.
  struct World : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void updateAabbs() override {
      due.clear();
      for (int i = 0, n = m_nonStaticRigidBodies.size(); i < n; ++i) {
        due.push_back(m_nonStaticRigidBodies[i]);
      }
      due.insert(due.end(), posed.begin(), posed.end());
      posed.clear();
      std::sort(due.begin(), due.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
        return a->getWorldArrayIndex() < b->getWorldArrayIndex();
      });
      for (btCollisionObject* o : due) {
        if (o->getUserIndex() == kColliderObject) {
          if (o->getUserIndex2() == o->getUpdateRevisionInternal()) continue;
          o->setUserIndex2(o->getUpdateRevisionInternal());
        }
        updateSingleAabb(o);
      }
    }

    void removeCollisionObject(btCollisionObject* o) override {
      std::erase(posed, o);
      btDiscreteDynamicsWorld::removeCollisionObject(o);
    }

    // Every body of ours is non-static: only they can be kinematic. Bullet works out a kinematic
    // body's velocities from its last and its new pose; for one standing still at the pose it
    // stood still at before, over the same step, they are the ones it found then.
    void saveKinematicState(btScalar timeStep) override {
      for (int i = 0, n = m_nonStaticRigidBodies.size(); i < n; ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
        auto& rb = *static_cast<Rigidbody*>(body->getUserPointer());
        const btTransform& pose = body->getWorldTransform();
        const bool still = timeStep != 0 && body->getMotionState() == nullptr &&
                           AllBits(pose, body->getInterpolationWorldTransform());
        if (still && rb.restSaved_ && std::memcmp(&pose, rb.restPose_, sizeof pose) == 0 &&
            std::bit_cast<std::uint32_t>(timeStep) == std::bit_cast<std::uint32_t>(rb.restStep_)) {
          btVector3 linear, angular;
          std::memcpy(&linear, rb.restLinear_, sizeof linear);
          std::memcpy(&angular, rb.restAngular_, sizeof angular);
          body->setLinearVelocity(linear);
          body->setAngularVelocity(angular);
          body->setInterpolationLinearVelocity(linear);
          body->setInterpolationAngularVelocity(angular);
          continue;
        }
        body->saveKinematicState(timeStep);
        rb.restSaved_ = still;
        if (!still) continue;
        rb.restStep_ = timeStep;
        std::memcpy(rb.restPose_, &pose, sizeof pose);
        std::memcpy(rb.restLinear_, &body->getLinearVelocity(), sizeof rb.restLinear_);
        std::memcpy(rb.restAngular_, &body->getAngularVelocity(), sizeof rb.restAngular_);
      }
    }

    // Collider objects given a pose or a shape since the boxes were last made.
    std::vector<btCollisionObject*> posed;
    std::vector<btCollisionObject*> due;
  };

  // Our algorithm is larger than Bullet's own: the pool they are all made in must fit it.
  // Bullet's pools of 4096 are filled in at start, several MB per engine, while a match has
  // fewer than a hundred touching pairs at a time; past the pool Bullet takes them from the heap.
  static btDefaultCollisionConstructionInfo ConfigInfo() {
    btDefaultCollisionConstructionInfo info;
    info.m_customCollisionAlgorithmMaxElementSize = sizeof(RoundBoxAlgorithm);
    info.m_defaultMaxPersistentManifoldPoolSize = kPairPool;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kPairPool;
    return info;
  }

  Bullet()
      : config(ConfigInfo()),
        dispatcher(&config),
        world(&dispatcher, &broadphase, &solver, &config) {
    for (int round : {CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE}) {
      dispatcher.registerCollisionCreateFunc(round, BOX_SHAPE_PROXYTYPE, &roundBox);
      dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, round, &boxRound);
    }
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, 0, 0));
    // A moving body's broadphase box reaches half its size further the way it moves, so the
    // trees are searched for it again every few steps instead of every step; pairs found a
    // little early only cost their narrow phase.
    broadphase.setVelocityPrediction(1.0f);
  }

  RoundBoxAlgorithm::CreateFunc roundBox{false};
  RoundBoxAlgorithm::CreateFunc boxRound{true};
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  World world;
  Filter filter;
  // Shapes of detached solid colliders: a body's shape may point at them until its rebuild.
  std::vector<std::unique_ptr<btCollisionShape>> retired;
};

// The points of one manifold for one pair of colliders, as one run of them in manifold order.
// A pair mostly has one; a pair that comes up again later has another, taken with the first.
struct PhysicsWorld::Pair {
  Collider* a;  // the smaller physics id
  Collider* b;
  std::uint64_t aId;
  std::uint64_t bId;
  std::uint32_t begin;  // its contacts [begin, end), as seen from a; solid pairs only
  std::uint32_t end;
  bool trigger;
  bool entered;  // a trigger pair that did not overlap in the last step
};

// What held for a solid pair's bodies at the end of the simulation, before any hook ran.
struct PhysicsWorld::Solid {
  std::uint32_t pair;
  Rigidbody* aBody;
  Rigidbody* bBody;
  Vector3 relativeVelocity;  // a's body minus b's
};

// What one step's callbacks are built in, kept from step to step so a step allocates nothing.
struct PhysicsWorld::Dispatch {
  std::vector<Pair> pairs;  // in Bullet's manifold order
  std::vector<ContactPoint> contacts;
  // The pairs in delivery order: by colliders, then in manifold order. Until this step's pairs
  // are read, the order that sorted the last step's.
  std::vector<std::uint32_t> sorted;
  std::vector<std::uint32_t> triggers;  // the first pair of each trigger pair, sorted
  std::vector<Solid> solids;            // and of each solid pair
  std::vector<std::pair<std::uint64_t, std::uint64_t>> overlapping;
  Collision collision;
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), bt_(std::make_unique<Bullet>()) {}

PhysicsWorld::~PhysicsWorld() {
  while (!colliders_.empty()) Unregister(*colliders_.back());
  while (!bodies_.empty()) Unregister(*bodies_.back());
}

// ---------------------------------------------------------------- membership

void PhysicsWorld::Register(Collider& c) {
  assert(c.world_ == nullptr);
  c.world_ = this;
  c.worldIndex_ = colliders_.size();
  colliders_.push_back(&c);
  c.physicsId_ = nextPhysicsId_++;
  c.resolved_ = false;
  c.body_ = nullptr;
}

void PhysicsWorld::Unregister(Collider& c) {
  assert(c.world_ == this);
  Detach(c);
  ForgetPairs(c.physicsId_);
  Bullet::SwapRemove(colliders_, c);
  c.world_ = nullptr;
  c.body_ = nullptr;
  c.shape_.reset();
}

void PhysicsWorld::Register(Rigidbody& b) {
  assert(b.world_ == nullptr);
  b.world_ = this;
  b.worldIndex_ = bodies_.size();
  bodies_.push_back(&b);
  b.built_ = false;
  b.solids_.clear();
  // Colliders below it belonged to a parent's body or were static until now.
  for (Collider* c : colliders_) {
    if (IsWithin(c->gameObject(), b.gameObject())) c->resolved_ = false;
  }
}

void PhysicsWorld::Unregister(Rigidbody& b) {
  assert(b.world_ == this);
  for (Collider* c : colliders_) {
    if (c->body_ == &b) {
      Detach(*c);
      c->body_ = nullptr;
    }
  }
  b.solids_.clear();
  if (b.body_->isInWorld()) bt_->world.removeRigidBody(b.body_.get());
  b.body_->clearForces();  // a force added before disabling does not wait for the next enable
  Bullet::SwapRemove(bodies_, b);
  b.world_ = nullptr;
  b.built_ = false;
}

Rigidbody* PhysicsWorld::FindBody(const Collider& c) const {
  for (const GameObject* o = &c.gameObject(); o != nullptr; o = o->parent()) {
    for (const auto& comp : o->components()) {
      auto* rb = dynamic_cast<Rigidbody*>(comp.get());
      if (rb != nullptr && rb->world_ == this) return rb;
    }
  }
  return nullptr;
}

void PhysicsWorld::ForgetPairs(std::uint64_t id) {
  std::erase_if(triggerPairs_, [id](const auto& p) { return p.first == id || p.second == id; });
}

// Takes the collider out of Bullet; its next Resolve puts it back.
void PhysicsWorld::Detach(Collider& c) {
  if (c.object_ != nullptr) {
    bt_->world.removeCollisionObject(c.object_.get());
    c.object_.reset();
  }
  if (c.childIndex_ >= 0) {
    if (c.body_ != nullptr) {
      std::erase(c.body_->solids_, &c);
      c.body_->built_ = false;
    }
    bt_->retired.push_back(std::move(c.shape_));
    c.childIndex_ = -1;
  }
  c.resolved_ = false;
}

void PhysicsWorld::Resolve(Collider& c) {
  Detach(c);
  Vector3 scale = WorldScale(c.gameObject());
  if (c.shape_ == nullptr || c.shapeParams_ != c.builtParams_ || scale != c.builtScale_) {
    c.shape_ = c.MakeShape(scale);
    c.shape_->setUserPointer(&c);
    c.builtParams_ = c.shapeParams_;
    c.builtScale_ = scale;
  }
  Rigidbody* rb = FindBody(c);
  c.body_ = rb;
  c.builtTrigger_ = c.isTrigger;
  c.resolved_ = true;
  if (rb != nullptr && !c.isTrigger) {
    c.childIndex_ = static_cast<int>(rb->solids_.size());
    rb->solids_.push_back(&c);
    rb->built_ = false;
    return;
  }
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(c.shape_.get());
  int flags =
      rb != nullptr ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object->setCollisionFlags(flags);
  object->setUserIndex(kColliderObject);
  object->setUserPointer(&c);
  // Asleep objects are skipped by the narrow phase; triggers must see resting bodies too.
  object->forceActivationState(DISABLE_DEACTIVATION);
  c.lastPosition_ = c.transform().TransformPoint(c.center);
  c.lastRotation_ = c.transform().rotation();
  object->setWorldTransform(ToBt(c.lastPosition_, c.lastRotation_));
  // The overlap filter decides every pair, so the group and mask let everything through.
  bt_->world.addCollisionObject(object.get(), btBroadphaseProxy::DefaultFilter,
                                btBroadphaseProxy::AllFilter);
  bt_->world.posed.push_back(object.get());
  c.object_ = std::move(object);
}

void PhysicsWorld::ApplyMass(Rigidbody& b) {
  btRigidBody& rb = *b.body_;
  float m = b.EffectiveMass();
  btVector3 inertia(0, 0, 0);
  if (b.builtKinematic_) {
    rb.setMassProps(0, inertia);
  } else {
    rb.getCollisionShape()->calculateLocalInertia(m, inertia);
    rb.setMassProps(m, inertia);
  }
  rb.updateInertiaTensor();
  b.builtMass_ = m;
  // Bullet marks a massless body static; a kinematic one must stay kinematic.
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.builtKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
}

// Remakes the body's shape from its solid colliders and puts it (back) into Bullet. A single
// collider is the body's shape itself: Bullet's compound drops the contact of a child resting
// exactly on a surface for a step now and then, which a walking avatar would feel.
void PhysicsWorld::Rebuild(Rigidbody& b) {
  btRigidBody& rb = *b.body_;
  if (rb.isInWorld()) bt_->world.removeRigidBody(&rb);

  Vector3 bodyPos = b.transform().position();
  Quaternion bodyRot = b.transform().rotation();
  Quaternion toLocal = bodyRot.Inverse();
  std::size_t n = b.solids_.size();
  std::vector<Pose> poses;
  for (std::size_t i = 0; i < n; ++i) {
    Collider& c = *b.solids_[i];
    poses.push_back(LocalPose(c, bodyPos, toLocal));
    c.childIndex_ = static_cast<int>(i);
    c.lastPosition_ = poses[i].position;
    c.lastRotation_ = poses[i].rotation;
  }
  b.compound_.reset();
  if (n == 0) {
    b.offsetPosition_ = Vector3::Zero();
    b.offsetRotation_ = Quaternion::Identity();
    rb.setCollisionShape(b.pointShape_.get());
  } else if (n == 1) {
    b.offsetPosition_ = poses[0].position;
    b.offsetRotation_ = poses[0].rotation;
    rb.setCollisionShape(b.solids_[0]->shape_.get());
  } else {
    // The centre of mass as if every part were equally dense, by the volume of its box.
    Vector3 weighted;
    float volume = 0;
    for (std::size_t i = 0; i < n; ++i) {
      float v = AabbVolume(*b.solids_[i]->shape_);
      weighted += poses[i].position * v;
      volume += v;
    }
    b.offsetPosition_ = volume > 0 ? weighted / volume : Vector3::Zero();
    b.offsetRotation_ = Quaternion::Identity();
    b.compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
      b.compound_->addChildShape(ToBt(poses[i].position - b.offsetPosition_, poses[i].rotation),
                                 b.solids_[i]->shape_.get());
    }
    rb.setCollisionShape(b.compound_.get());
  }

  bool wasKinematic = b.builtKinematic_;
  b.builtKinematic_ = b.isKinematic;
  ApplyMass(b);
  int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (n == 0) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  rb.setCollisionFlags(flags);
  if (wasKinematic != b.builtKinematic_) {
    // A kinematic body's velocity is only the motion of its transform: not worth keeping.
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
  PlaceBody(b, bodyPos, bodyRot, true);

  // Fast avatars (a sprint reaches hundreds of m/s) would pass through walls in one step.
  float ccd = 0;
  if (n > 0 && !b.builtKinematic_) {
    btVector3 lo, hi;
    rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 d = hi - lo;
    ccd = 0.5f * std::min({d.x(), d.y(), d.z()});
  }
  rb.setCcdMotionThreshold(ccd);
  rb.setCcdSweptSphereRadius(0.9f * ccd);

  rb.setUserIndex(kBodyObject);
  rb.setUserPointer(&b);
  bt_->world.addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  rb.forceActivationState(DISABLE_DEACTIVATION);
  b.built_ = true;
}

// Puts the Bullet body where the object is; `teleport` also resets the motion Bullet derives
// a kinematic body's velocity from.
void PhysicsWorld::PlaceBody(Rigidbody& b, const Vector3& position, const Quaternion& rotation,
                             bool teleport) {
  btTransform pose = ToBt(position + rotation * b.offsetPosition_, rotation * b.offsetRotation_);
  b.body_->setWorldTransform(pose);
  if (teleport) b.body_->setInterpolationWorldTransform(pose);
  b.lastPosition_ = position;
  b.lastRotation_ = rotation;
}

// ---------------------------------------------------------------- per-step sync

void PhysicsWorld::Sync() {
  for (Rigidbody* b : bodies_) {
    if (b->built_ && b->isKinematic != b->builtKinematic_) {
      // Every attached collider changes how it meets others: make them all again.
      for (Collider* c : colliders_) {
        if (c->body_ == b) c->resolved_ = false;
      }
      b->built_ = false;
    }
  }
  // One pass over the colliders: a collider's own object does not depend on the bodies, and a
  // body's parts are placed by SyncBody below.
  for (Collider* c : colliders_) {
    // Unmoved since the last pass (its centre and every transform from its object up as
    // RecordPose left them): neither the scale its shape was made at nor its own object's pose
    // can have changed.
    const bool held = c->poseCenter_ == c->center && c->poseChain_.Holds();
    if (!(c->resolved_ && c->isTrigger == c->builtTrigger_ && c->shapeParams_ == c->builtParams_ &&
          (held || WorldScale(c->gameObject()) == c->builtScale_))) {
      Resolve(*c);
    }
    if (!held) SyncCollider(*c);
    c->poseHeld_ = held;
  }
  for (Rigidbody* b : bodies_) {
    if (!b->built_) Rebuild(*b);
    SyncBody(*b);
  }
  bt_->retired.clear();
}

void PhysicsWorld::SyncBody(Rigidbody& b) {
  btRigidBody& rb = *b.body_;
  if (!b.builtKinematic_ && b.EffectiveMass() != b.builtMass_) ApplyMass(b);
  btVector3 g = b.useGravity && !b.builtKinematic_ ? ToBt(gravity_) : btVector3(0, 0, 0);
  if (rb.getGravity() != g) rb.setGravity(g);
  btVector3 factor = ToBt(b.AngularFactor());
  if (rb.getAngularFactor() != factor) rb.setAngularFactor(factor);
  rb.setAngularVelocity(rb.getAngularVelocity() * factor);

  Vector3 bodyPos = b.transform().position();
  Quaternion bodyRot = b.transform().rotation();
  // Game code may move a child collider or change a centre within the body.
  Quaternion toLocal = bodyRot.Inverse();
  bool moved = bodyPos != b.lastPosition_ || bodyRot != b.lastRotation_;
  for (std::size_t i = 0; i < b.solids_.size(); ++i) {
    Collider& c = *b.solids_[i];
    // Nothing that places it moved since its local pose was last worked out.
    if (c.poseHeld_) continue;
    Pose local = LocalPose(c, bodyPos, toLocal);
    if (local.position == c.lastPosition_ && local.rotation == c.lastRotation_) continue;
    c.lastPosition_ = local.position;
    c.lastRotation_ = local.rotation;
    if (b.compound_ != nullptr) {
      b.compound_->updateChildTransform(static_cast<int>(i),
                                        ToBt(local.position - b.offsetPosition_, local.rotation));
    } else {
      b.offsetPosition_ = local.position;
      b.offsetRotation_ = local.rotation;
      moved = true;
    }
  }
  // Moved by game code: a teleport for a dynamic body, the next pose for a kinematic one
  // (Bullet derives its velocity from the move).
  if (moved) PlaceBody(b, bodyPos, bodyRot, !b.builtKinematic_);
}

// For a collider whose pose may have moved since it was last recorded. Most colliders of a scene
// never move, and Sync passes over them while their recorded pose holds. A part of a body records
// its pose too, as the proof that its world scale still holds; SyncBody places it.
void PhysicsWorld::SyncCollider(Collider& c) {
  if (c.object_ == nullptr) {
    RecordPose(c);
    return;
  }
  Vector3 p = c.transform().TransformPoint(c.center);
  Quaternion q = c.transform().rotation();
  RecordPose(c);
  if (p == c.lastPosition_ && q == c.lastRotation_) return;
  c.object_->setWorldTransform(ToBt(p, q));
  bt_->world.posed.push_back(c.object_.get());
  c.lastPosition_ = p;
  c.lastRotation_ = q;
}

void PhysicsWorld::RecordPose(Collider& c) {
  c.poseChain_.Record(c.transform());  // a deeper chain is worked out every step
  c.poseCenter_ = c.center;
}

void PhysicsWorld::WriteBack() {
  for (Rigidbody* b : bodies_) {
    if (!b->built_ || b->builtKinematic_) continue;
    const btTransform& t = b->body_->getWorldTransform();
    Quaternion q = (FromBt(t.getRotation()) * b->offsetRotation_.Inverse()).Normalized();
    Transform& tr = b->transform();
    tr.SetPosition(FromBt(t.getOrigin()) - q * b->offsetPosition_);
    tr.SetRotation(q);
    // Read back, so only a later move by game code differs from what the body knows.
    b->lastPosition_ = tr.position();
    b->lastRotation_ = tr.rotation();
  }
}

// ---------------------------------------------------------------- stepping and callbacks

void PhysicsWorld::Step(float dt) {
  if (!(dt > 0)) return;
  Sync();
  for (Rigidbody* b : bodies_) {
    if (b->builtKinematic_) continue;
    btRigidBody& rb = *b->body_;
    if (b->drag > 0) rb.setLinearVelocity(rb.getLinearVelocity() / (1 + dt * b->drag));
    if (b->angularDrag > 0)
      rb.setAngularVelocity(rb.getAngularVelocity() / (1 + dt * b->angularDrag));
  }
  bt_->world.stepSimulation(dt, 0, dt);
  WriteBack();
  CollectAndDispatch();
}

void PhysicsWorld::CollectAndDispatch() {
  // The buffers of the last step; a step run from inside a hook makes its own.
  std::unique_ptr<Dispatch> owned = std::move(spare_);
  if (owned == nullptr) owned = std::make_unique<Dispatch>();
  Dispatch& d = *owned;
  d.pairs.clear();
  d.contacts.clear();
  d.triggers.clear();
  d.solids.clear();
  d.overlapping.clear();

  btCollisionDispatcher& bd = bt_->dispatcher;
  for (int i = 0, n = bd.getNumManifolds(); i < n; ++i) {
    const btPersistentManifold* m = bd.getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject& o0 = *m->getBody0();
    const btCollisionObject& o1 = *m->getBody1();
    // A side that is one collider whatever the point; else each point names its body's part.
    Collider* sole0 = Bullet::SoleCollider(o0);
    Collider* sole1 = Bullet::SoleCollider(o1);
    // The run of points for one pair being read, and its pair once a point counted.
    Collider* runA = nullptr;
    Collider* runB = nullptr;
    bool trigger = false;
    Pair* pair = nullptr;
    for (int j = 0; j < np; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      Collider* a = sole0 != nullptr ? sole0 : Bullet::ColliderOf(o0, pt.m_index0);
      Collider* b = sole1 != nullptr ? sole1 : Bullet::ColliderOf(o1, pt.m_index1);
      if (a == nullptr || b == nullptr || a == b) continue;
      if (a != runA || b != runB) {
        runA = a;
        runB = b;
        trigger = a->builtTrigger_ || b->builtTrigger_;
        pair = nullptr;
      } else if (pair != nullptr && trigger) {
        // A trigger pair's hooks take no contacts: one point stands for the pair.
        if (sole0 != nullptr && sole1 != nullptr) break;
        continue;
      }
      const float sep = pt.getDistance();
      if (sep > (trigger ? 0.0f : kContactOffset)) continue;
      const bool flip = a->physicsId_ > b->physicsId_;
      if (pair == nullptr) {
        if (flip) std::swap(a, b);
        const auto begin = static_cast<std::uint32_t>(d.contacts.size());
        d.pairs.push_back(Pair{a, b, a->physicsId_, b->physicsId_, begin, begin, trigger, false});
        pair = &d.pairs.back();
        if (trigger) {
          if (sole0 != nullptr && sole1 != nullptr) break;
          continue;
        }
      }
      // Bullet's normal points from b's surface towards a.
      ContactPoint cp{(FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f,
                      FromBt(pt.m_normalWorldOnB), sep};
      if (flip) cp.normal = -cp.normal;
      d.contacts.push_back(cp);
      pair->end = static_cast<std::uint32_t>(d.contacts.size());
    }
  }
  // Sorted by pair, in manifold order within a pair, so the hooks run in the same order on every
  // run. Bullet keeps its manifolds in their order from step to step while no pair comes or goes,
  // so the last step's order mostly sorts this one's pairs too; the keys are all different, so
  // an order that sorts them is the one a sort would give.
  auto before = [&pairs = d.pairs](std::uint32_t x, std::uint32_t y) {
    const Pair& p = pairs[x];
    const Pair& q = pairs[y];
    if (p.aId != q.aId) return p.aId < q.aId;
    if (p.bId != q.bId) return p.bId < q.bId;
    return x < y;
  };
  const std::size_t count = d.pairs.size();
  if (d.sorted.size() != count || !std::is_sorted(d.sorted.begin(), d.sorted.end(), before)) {
    d.sorted.resize(count);
    std::iota(d.sorted.begin(), d.sorted.end(), 0u);
    std::sort(d.sorted.begin(), d.sorted.end(), before);
  }

  auto velocityOf = [](const Collider& c) {
    const Rigidbody* rb = c.body_;
    return rb != nullptr && rb->built_ ? FromBt(rb->body_->getLinearVelocity()) : Vector3::Zero();
  };
  auto last = triggerPairs_.cbegin();
  const auto lastEnd = triggerPairs_.cend();
  for (std::size_t i = 0; i < count;) {
    const std::uint32_t at = d.sorted[i];
    Pair& p = d.pairs[at];
    const std::uint64_t aId = p.aId;
    const std::uint64_t bId = p.bId;
    std::size_t end = i + 1;
    while (end < count && d.pairs[d.sorted[end]].aId == aId && d.pairs[d.sorted[end]].bId == bId) {
      ++end;
    }
    if (p.trigger) {
      d.overlapping.emplace_back(aId, bId);
      // The pairs come in the order of the last step's list: one walk through it finds them.
      while (last != lastEnd && (last->first < aId || (last->first == aId && last->second < bId))) {
        ++last;
      }
      p.entered = last == lastEnd || last->first != aId || last->second != bId;
      // A pair of the last step's list stands for one pair of this step's at most.
      if (!p.entered) ++last;
      d.triggers.push_back(at);
    } else {
      if (end - i > 1) {
        // The pair's later runs: its contacts all together, in manifold order.
        const auto begin = static_cast<std::uint32_t>(d.contacts.size());
        for (std::size_t k = i; k < end; ++k) {
          const Pair& run = d.pairs[d.sorted[k]];
          for (std::uint32_t c = run.begin; c < run.end; ++c) d.contacts.push_back(d.contacts[c]);
        }
        p.begin = begin;
        p.end = static_cast<std::uint32_t>(d.contacts.size());
      }
      d.solids.push_back({at, p.a->body_, p.b->body_, velocityOf(*p.a) - velocityOf(*p.b)});
    }
    i = end;
  }
  triggerPairs_.swap(d.overlapping);

  // Most pairs have a side with no listener for the hook: it is passed over right here.
  auto notify = [this](Hook hook, Collider& self, std::uint64_t selfId, Collider& other,
                       std::uint64_t otherId, const Collision* collision) {
    int which = 0;
    const int count = Listed(hook, self, which);
    if (count != 0) Notify(count, which, hook, self, selfId, other, otherId, collision);
  };

  for (std::uint32_t at : d.triggers) {
    const Pair& p = d.pairs[at];
    if (!p.entered) continue;
    notify(Hook::TriggerEnter, *p.a, p.aId, *p.b, p.bId, nullptr);
    notify(Hook::TriggerEnter, *p.b, p.bId, *p.a, p.aId, nullptr);
  }
  for (std::uint32_t at : d.triggers) {
    const Pair& p = d.pairs[at];
    notify(Hook::TriggerStay, *p.a, p.aId, *p.b, p.bId, nullptr);
    notify(Hook::TriggerStay, *p.b, p.bId, *p.a, p.aId, nullptr);
  }
  for (const Solid& solid : d.solids) {
    const Pair& p = d.pairs[solid.pair];
    for (int side = 0; side < 2; ++side) {
      Collider& self = side == 0 ? *p.a : *p.b;
      Collider& other = side == 0 ? *p.b : *p.a;
      Collision& c = d.collision;
      c.thisCollider = &self;
      c.collider = &other;
      c.gameObject = &other.gameObject();
      c.rigidbody = side == 0 ? solid.bBody : solid.aBody;
      c.relativeVelocity = side == 0 ? solid.relativeVelocity : -solid.relativeVelocity;
      c.contacts.assign(d.contacts.begin() + p.begin, d.contacts.begin() + p.end);
      if (side == 1) {
        for (ContactPoint& cp : c.contacts) cp.normal = -cp.normal;
      }
      notify(Hook::CollisionStay, self, side == 0 ? p.aId : p.bId, other, side == 0 ? p.bId : p.aId,
             &c);
    }
  }
  spare_ = std::move(owned);
}

inline bool PhysicsWorld::TakesPart(const Collider& c, std::uint64_t id) const {
  return c.world_ == this && c.physicsId_ == id;
}

// How many components a delivery of the hook to the collider would call, as far as its lists tell:
// -1 unless both its receivers were listed while the scene stamp held, which they mostly were.
// A listed component only ever leaves a list, never joins one, without the stamp moving. `which`
// is the receiver of the last listed one.
inline int PhysicsWorld::Listed(Hook hook, const Collider& self, int& which) const {
  const std::uint64_t stamp = engine_.sceneStamp();
  const GameObject* receiver = &self.gameObject();
  const auto& own = self.listeners_[0];
  if (own.object != receiver || own.listedStamp != stamp) return -1;
  int count = static_cast<int>(own.positions[static_cast<int>(hook)].size());
  which = 0;
  const Rigidbody* rb = self.body_;
  if (rb == nullptr || &rb->gameObject() == receiver) return count;
  const auto& body = self.listeners_[1];
  if (body.object != &rb->gameObject() || body.listedStamp != stamp) return -1;
  if (!body.positions[static_cast<int>(hook)].empty()) {
    count += static_cast<int>(body.positions[static_cast<int>(hook)].size());
    which = 1;
  }
  return count;
}

// Delivery as Deliver does it, with the common case worked out from the lists alone: one listener
// that still has the hook. `count` and `which` are what Listed found.
void PhysicsWorld::Notify(int count, int which, Hook hook, Collider& self, std::uint64_t selfId,
                          Collider& other, std::uint64_t otherId, const Collision* collision) {
  if (count == 1) {
    auto& listeners = self.listeners_[which];
    GameObject& receiver = *const_cast<GameObject*>(listeners.object);
    Component* comp = receiver.components()[listeners.positions[static_cast<int>(hook)][0]].get();
    // One that ran the base hook is dropped from its list by Deliver.
    if (!LacksHook(*comp, hook)) {
      Call(hook, *comp, receiver, which, self, selfId, other, otherId, collision);
      return;
    }
  }
  Deliver(hook, self, selfId, other, otherId, collision);
}

bool PhysicsWorld::LacksHook(const Component& comp, Hook hook) {
  switch (hook) {
    case Hook::TriggerEnter:
      return comp.noTriggerEnterHook_;
    case Hook::TriggerStay:
      return comp.noTriggerStayHook_;
    case Hook::CollisionStay:
      return comp.noCollisionStayHook_;
  }
  return false;
}

// Calls one listed component of `receiver`; false once either collider has left the world, which
// ends the event.
bool PhysicsWorld::Call(Hook hook, Component& comp, const GameObject& receiver, int which,
                        Collider& self, std::uint64_t selfId, Collider& other,
                        std::uint64_t otherId, const Collision* collision) {
  auto& listeners = self.listeners_[which];
  if (!comp.isActiveAndEnabled()) return true;
  // The receiver and everything above it, as the component's own object; a hook may have
  // marked one since the last look, which moves the stamp.
  if (listeners.clearStamp != engine_.sceneStamp()) {
    if (PendingDestroy(receiver)) return true;
    listeners.clearStamp = engine_.sceneStamp();
  }
  if (!TakesPart(self, selfId) || !TakesPart(other, otherId)) return false;
  // Like every hook, a throwing one is logged and ends only its own call.
  const char* name = "OnCollisionStay";
  try {
    switch (hook) {
      case Hook::TriggerEnter:
        name = "OnTriggerEnter";
        comp.OnTriggerEnter(other);
        break;
      case Hook::TriggerStay:
        name = "OnTriggerStay";
        comp.OnTriggerStay(other);
        break;
      case Hook::CollisionStay:
        comp.OnCollisionStay(*collision);
        break;
    }
  } catch (const std::exception& ex) {
    engine_.log().Exception(std::string(name) + ": " + ex.what());
  } catch (...) {
    engine_.log().Exception(std::string(name) + ": unknown exception");
  }
  return true;
}

// Hooks may destroy objects, disable colliders or add components: every call checks again that
// both colliders still take part and that the receiver is live. Components are freed only at the
// end of the frame, so plain pointers taken inside a step stay valid for it.
void PhysicsWorld::Deliver(Hook hook, Collider& self, std::uint64_t selfId, Collider& other,
                           std::uint64_t otherId, const Collision* collision) {
  if (!TakesPart(self, selfId) || !TakesPart(other, otherId)) return;
  GameObject* receivers[2] = {&self.gameObject(), nullptr};
  if (Rigidbody* rb = self.body_; rb != nullptr && &rb->gameObject() != receivers[0]) {
    receivers[1] = &rb->gameObject();
  }
  // Hooks may add components (left out until the next event) or destroy some (skipped from then
  // on), and run steps that deliver too: each delivery calls the listeners it listed at its start.
  for (int r = 0; r < 2; ++r) {
    GameObject* receiver = receivers[r];
    if (receiver == nullptr) continue;
    const auto& comps = receiver->components();
    auto& listeners = self.listeners_[r];
    // Components are only ever added at the end of the list, and freed ones never come back to
    // life: the same count ending in the same live component is the same list.
    // While the scene stamp holds, no component came or went.
    if (listeners.object != receiver || listeners.listedStamp != engine_.sceneStamp()) {
      if (listeners.object != receiver || listeners.count != comps.size() || comps.empty() ||
          listeners.last.get() != comps.back().get()) {
        listeners.object = receiver;
        listeners.count = comps.size();
        listeners.last = comps.empty() ? nullptr : comps.back().get();
        listeners.clearStamp = 0;
        for (auto& positions : listeners.positions) positions.clear();
        for (std::size_t i = 0; i < comps.size(); ++i) {
          for (Hook h : {Hook::TriggerEnter, Hook::TriggerStay, Hook::CollisionStay}) {
            if (!LacksHook(*comps[i], h)) {
              listeners.positions[static_cast<int>(h)].push_back(static_cast<std::uint32_t>(i));
            }
          }
        }
      }
      listeners.listedStamp = engine_.sceneStamp();
    }
    auto& positions = listeners.positions[static_cast<int>(hook)];
    std::size_t kept = 0;
    for (std::uint32_t at : positions) {
      // One that ran the base hook has none of its own: it leaves the list.
      if (!LacksHook(*comps[at], hook)) positions[kept++] = at;
    }
    positions.resize(kept);
    if (kept == 0) continue;
    // An object has a few listeners; a longer list goes to the heap.
    constexpr std::size_t kFew = 8;
    Component* few[kFew];
    std::vector<Component*> many;
    Component** listed = few;
    if (kept > kFew) {
      many.resize(kept);
      listed = many.data();
    }
    for (std::size_t i = 0; i < kept; ++i) listed[i] = comps[positions[i]].get();
    for (std::size_t i = 0; i < kept; ++i) {
      if (!Call(hook, *listed[i], *receiver, r, self, selfId, other, otherId, collision)) return;
    }
  }
}

// ---------------------------------------------------------------- queries

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, bool hitTriggers) {
  Vector3 dir = direction.Normalized();
  if (dir == Vector3::Zero() || !(maxDistance > 0)) return std::nullopt;
  float length = std::min(maxDistance, kMaxRayLength);
  Sync();
  bt_->world.updateAabbs();
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  Bullet::RayCallback cb(from, to, hitTriggers);
  bt_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  Collider* c = Bullet::ColliderOf(*cb.m_collisionObject, cb.child);
  if (c == nullptr) return std::nullopt;
  return RaycastHit{c, FromBt(cb.m_hitPointWorld), FromBt(cb.m_hitNormalWorld).Normalized(),
                    cb.m_closestHitFraction * length};
}

}  // namespace arena
