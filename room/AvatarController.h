#pragma once
// Moves the local player's avatar. Only the copy this client owns runs it (other copies drop it
// on their first frame or physics step): joystick and camera drag, jump, sprint and the team
// buttons, the rigid body's velocity every physics step, the model's turn and lean, and the
// camera target that the scene camera follows.
//
// Other components steer it through its public fields: the room connection manager writes
// `LagMultiplier`, the health component `mobility`, the hero stats `speedBonus`.

#include <cstdint>
#include <optional>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Rigidbody.h"
#include "net/client/RealtimeView.h"

namespace arena {

class AnimSync;
class GameObject;

class AvatarController : public Component {
 public:
  static constexpr float kPhysicsStep = 1.0f / 60.0f;
  static constexpr float kLookSensitivity = 4;  // degrees per unit of axis per frame
  static constexpr float kPitchLimit = 15;      // degrees either way
  static constexpr float kBaseSpeed = 45;
  static constexpr float kSprintMultiplier = 7.5f;
  static constexpr float kSprintSeconds = 0.4f;
  static constexpr float kJumpSpeed = 20;
  static constexpr float kJumpAnimSeconds = 0.334f;
  static constexpr float kFallingSpeed = -0.1f;  // a jump ends below this vertical speed
  static constexpr float kCeiling = 33;
  static constexpr float kCeilingForce = 9000;
  static constexpr float kWaitingHeight = -275;
  static constexpr float kTeamHeight = 9;
  static constexpr float kFacingSpeed = 2;
  static constexpr float kLeanLimit = 45;  // degrees
  static constexpr float kZeroLength = 0.00001f;

  // Scene data (the avatar template) unless noted.
  Ref<GameObject> cameraTarget;  // its local rotation is the camera look
  float _mouseLookX = 0;         // yaw, degrees, not wrapped
  float _mouseLookY = 0;         // pitch, degrees, in [-15, 15]
  Vector3 _targetMovement;
  Vector3 _movement;
  bool _jumpThisFrame = false;
  bool _jumping = false;
  Ref<Rigidbody> _rigidbody;  // taken from this object on creation
  bool isGrounded = true;
  float speedBonus = 0;
  Ref<GameObject> _character;           // the visible model
  Ref<net::RealtimeView> _networkView;  // taken from this object on creation
  float mobility = 1;                   // 0 cannot move or jump
  Ref<AnimSync> animSync;
  Ref<Animator> extraAnimator;
  float LagMultiplier = 1;
  float speedMult = 1;

  void doneSprint() { speedMult = 1; }

  // The horizontal unit vector of `v` (zero when `v` is vertical or zero).
  static Vector3 ProjectVectorOntoGroundPlane(const Vector3& v);
  static float GetRigidbodyForwardVelocity(const Rigidbody& body);
  // atan2(a.z, a.x) - atan2(b.z, b.x) in (-pi, pi], radians.
  static float SignedAngle2D(const Vector3& a, const Vector3& b);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnCollisionStay(const Collision& collision) override;

 private:
  bool IsOwner() const;
  // A copy this client does not own lets the owner's transform sync move it.
  void DropOnRemoteCopy();
  void LocalStart();
  void LocalUpdate();
  void RotateCamera();
  void CalculateTargetMovement();
  void CheckForJump();
  void MovePlayer();
  void AnimateCharacter();
  void PlaceInTeamHalf(int zLow, int zHigh);

  // Everything the model's turn is worked out from, laid out without padding so that two can be
  // compared bit for bit.
  struct TurnInputs {
    Quaternion rotation;   // the model's local rotation
    Vector3 target;        // _targetMovement
    Vector3 movement;      // _movement
    Vector3 velocity;      // the body's, when facing; zero otherwise
    float step;            // the fixed physics step
    std::uint32_t facing;  // fast enough to face the motion
  };
  static_assert(sizeof(TurnInputs) == 15 * sizeof(float));
  // The model's new local rotation, or nothing when it has nowhere to look.
  static std::optional<Quaternion> ComputeTurn(const TurnInputs& in);

  // A sprint press seen by a frame that had no physics step waits for the next step, and a
  // frame with several steps sprints once.
  bool sprintQueued_ = false;
  std::uint64_t sprintFrame_ = 0;

  // The last turn of the model and what it was worked out from.
  bool turnHeld_ = false;
  TurnInputs heldTurnInputs_{};
  std::optional<Quaternion> heldTurn_;
};

}  // namespace arena
