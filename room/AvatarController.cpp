/*
 * Splits the avatar's movement between two callbacks that share fields. Each frame turns input
 * into a look, a target movement and a jump request; each physics step eases the movement towards
 * that target, writes the body's velocity and then turns the model. Both callbacks check ownership
 * first, and a copy that is not owned gives up the controller.
 */
#include "room/AvatarController.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PrefStore.h"
#include "net/client/RealtimeTransform.h"
#include "room/AnimSync.h"

namespace arena {

namespace {
// For other heroes a sprint press is used up without effect.
bool IsSprinter(int hero) {
  return hero == 3 || hero == 7;
}
}  // namespace

// Removes the part along the up axis, then normalises: (3, 5, 4) becomes (3, 0, 4) and then (0.6,
// 0, 0.8).
Vector3 AvatarController::ProjectVectorOntoGroundPlane(const Vector3& v) {
  Vector3 up = Vector3::Up();
  return (v - up * Vector3::Dot(v, up)).Normalized();
}

// This is speed over the ground in whatever direction, so it is never negative: x = 3 and z = 4
// give 5, whatever y is.
float AvatarController::GetRigidbodyForwardVelocity(const Rigidbody& body) {
  Vector3 v = body.velocity();
  return std::sqrt(v.x * v.x + v.z * v.z);
}

// The difference of two atan2 results is at most one full turn out, so a single correction is
// enough. Directions at 170 and -170 degrees differ by 340, which becomes -20.
float AvatarController::SignedAngle2D(const Vector3& a, const Vector3& b) {
  float angle = std::atan2(a.z, a.x) - std::atan2(b.z, b.x);
  if (angle <= -kPi) angle += 2 * kPi;
  if (angle > kPi) angle -= 2 * kPi;
  return angle;
}

// A missing view counts as not owned, and so leads to the controller being dropped.
bool AvatarController::IsOwner() const {
  const net::RealtimeView* view = _networkView.get();
  return view != nullptr && view->isOwnedLocallyInHierarchy();
}

void AvatarController::OnCreate() {
  // This sets the step for the whole engine, not just for this avatar.
  engine().SetFixedDeltaTime(kPhysicsStep);
  _rigidbody = gameObject().GetComponent<Rigidbody>();
  _networkView = gameObject().GetComponent<net::RealtimeView>();
}

void AvatarController::OnFirstFrame() {
  if (!IsOwner()) return;
  LocalStart();
  Transform& t = transform();
  Vector3 p = t.position();
  t.SetPosition({p.x, kWaitingHeight, p.z});
}

// The avatar and its model can each have a transform sync, and ownership is requested for each one
// separately.
void AvatarController::LocalStart() {
  if (auto* sync = gameObject().GetComponent<net::RealtimeTransform>()) sync->RequestOwnership();
  if (GameObject* character = _character.get()) {
    if (auto* sync = character->GetComponent<net::RealtimeTransform>()) sync->RequestOwnership();
  }
}

void AvatarController::DropOnRemoteCopy() {
  // Left to gravity, a copy's body would fight the poses that arrive from its owner.
  if (Rigidbody* body = _rigidbody.get()) body->isKinematic = true;
  engine().Destroy(*this);
}

void AvatarController::OnFrame() {
  if (!IsOwner()) {
    DropOnRemoteCopy();
    return;
  }
  LocalUpdate();
}

void AvatarController::LocalUpdate() {
  // The camera turns first because the target movement is worked out along its new look.
  RotateCamera();
  CalculateTargetMovement();
  CheckForJump();
  Input& input = engine().input();
  // A physics step that already took this press has stored the current frame number, so the press
  // is not queued a second time.
  if (input.GetButtonDown("UltiBot4") && sprintFrame_ != engine().frameCount()) {
    sprintQueued_ = true;
  }
  if (input.GetButtonDown("Blue")) {
    PlaceInTeamHalf(30, 85);
  } else if (input.GetButtonDown("Red")) {
    PlaceInTeamHalf(-86, -31);
  }
}

void AvatarController::PlaceInTeamHalf(int zLow, int zHigh) {
  Random& random = engine().random();
  int x = random.Range(-90, 90);
  // The integer range leaves out its upper end, hence the + 1: Blue can land on z = 85, while x
  // stops at 89.
  int z = random.Range(zLow, zHigh + 1);
  transform().SetPosition({static_cast<float>(x), kTeamHeight, static_cast<float>(z)});
}

void AvatarController::OnPhysicsStep() {
  if (!IsOwner()) {
    DropOnRemoteCopy();
    return;
  }
  Engine& e = engine();
  bool pressed = e.input().GetButtonDown("UltiBot4") && sprintFrame_ != e.frameCount();
  if (pressed || sprintQueued_) {
    sprintQueued_ = false;
    // Recorded whether or not the hero can sprint, so later steps in the same frame ignore the
    // press.
    sprintFrame_ = e.frameCount();
    if (IsSprinter(e.prefs().GetInt("hro"))) {
      // The new factor reaches the velocity only after a later frame has recalculated the target
      // movement.
      speedMult = kSprintMultiplier;
      Invoke(&AvatarController::doneSprint, kSprintSeconds);
    }
  }
  Rigidbody* body = _rigidbody.get();
  if (body != nullptr && transform().position().y > kCeiling) {
    // The pull is along the avatar's own up axis and repeats every step spent above the ceiling.
    body->AddForce(transform().up() * -kCeilingForce, ForceMode::Force);
  }
  MovePlayer();
  AnimateCharacter();
}

void AvatarController::OnCollisionStay(const Collision& /*collision*/) {
  // Contact with anything grounds the avatar, not just the floor; MovePlayer clears the flag when
  // a jump starts.
  isGrounded = true;
}

void AvatarController::RotateCamera() {
  Input& input = engine().input();
  _mouseLookX += kLookSensitivity * input.GetAxis("MouseX");
  // The stored pitch is within 15 degrees, so the wrapping matters only when one frame's input is
  // very large.
  float p = _mouseLookY + kLookSensitivity * input.GetAxis("MouseY");
  while (p < -180) p += 360;
  while (p > 180) p -= 360;
  _mouseLookY = Clamp(p, -kPitchLimit, kPitchLimit);
  if (GameObject* target = cameraTarget.get()) {
    // The pitch is negated so that positive MouseY raises the look.
    target->transform().SetLocalEulerAngles({-_mouseLookY, _mouseLookX, 0});
  }
}

void AvatarController::CalculateTargetMovement() {
  Input& input = engine().input();
  float h = input.GetAxisRaw("Horizontal");
  float v = input.GetAxisRaw("Vertical");
  // With lag 0.5, bonus 10 and no sprint, k is 1 * 0.5 * (10 + 45) = 27.5.
  float k = speedMult * LagMultiplier * (speedBonus + kBaseSpeed);
  Vector3 local{h * k, 0, v * k};
  Quaternion look;
  if (GameObject* target = cameraTarget.get()) {
    // Using only the horizontal part of the look keeps camera pitch from changing the running
    // speed.
    Vector3 ground = ProjectVectorOntoGroundPlane(target->transform().forward());
    if (ground.SqrMagnitude() > 0) look = Quaternion::LookRotation(ground);
  }
  _targetMovement = (look * local) * mobility;
}

void AvatarController::CheckForJump() {
  if (isGrounded && mobility > 0 && engine().input().GetButtonDown("Jump") && !_jumping) {
    // Only a request is stored here; MovePlayer carries it out in the next physics step, so a
    // frame without a step does not lose the press.
    _jumpThisFrame = true;
  }
}

void AvatarController::MovePlayer() {
  Rigidbody* body = _rigidbody.get();
  if (body == nullptr) return;
  // The vertical speed is read and written back, so that gravity and the ceiling force are not
  // overwritten by the joystick movement.
  float vy = body->velocity().y;
  // At 60 steps a second the share is 5 / 60 = 1/12, so from rest towards 45 the movement goes to
  // 3.75, then 7.1875. The cap of 1 prevents overshooting when steps are longer than 0.2 s.
  float share = std::min(1.0f, 5 * engine().fixedDeltaTime());
  _movement += (_targetMovement - _movement) * share;
  if (_jumpThisFrame) {
    isGrounded = false;
    _jumpThisFrame = false;
    _jumping = true;
    if (AnimSync* sync = animSync.get()) sync->Play("Jump", kJumpAnimSeconds);
    vy = kJumpSpeed;
  } else if (_jumping && vy < kFallingSpeed) {
    _jumping = false;
  }
  body->SetVelocity({_movement.x, vy, _movement.z});
}

void AvatarController::AnimateCharacter() {
  GameObject* character = _character.get();
  Rigidbody* body = _rigidbody.get();
  if (character == nullptr || body == nullptr) return;
  Transform& model = character->transform();
  // The turn reads the model's own rotation, the two movements and, only when the avatar runs
  // fast enough to face its motion, the velocity: a standing or steadily running avatar gives the
  // same inputs step after step, and so the same turn.
  TurnInputs in{model.localRotation(),
                _targetMovement,
                _movement,
                {},
                engine().fixedDeltaTime(),
                GetRigidbodyForwardVelocity(*body) >= kFacingSpeed};
  if (in.facing) in.velocity = body->velocity();
  // The model's rotation is itself an input, so while a turn is still in progress each step
  // changes the inputs and a new turn is computed. The held result is reused once the rotation has
  // settled.
  if (!turnHeld_ || !SameBits(in, heldTurnInputs_)) {
    heldTurnInputs_ = in;
    heldTurn_ = ComputeTurn(in);
    turnHeld_ = true;
  }
  if (heldTurn_) model.SetLocalRotation(*heldTurn_);
}

std::optional<Quaternion> AvatarController::ComputeTurn(const TurnInputs& in) {
  Vector3 heading = ProjectVectorOntoGroundPlane(in.rotation * Vector3::Forward());
  Quaternion headingRotation =
      heading.SqrMagnitude() > 0 ? Quaternion::LookRotation(heading) : Quaternion::Identity();
  Vector3 t = in.target.Magnitude() > kZeroLength ? in.target.Normalized() : Vector3();
  Vector3 m = in.movement.Magnitude() > kZeroLength ? in.movement.Normalized() : Vector3();
  float lean = 0;
  // Moving along +x with the target along +z gives 90 degrees, which the clamp cuts to 45.
  if (t.SqrMagnitude() > 0) lean = SignedAngle2D(t, m) * kRadToDeg;
  lean = Clamp(lean, -kLeanLimit, kLeanLimit);
  Quaternion leanRotation = Quaternion::AngleAxis(lean, Vector3::Forward());
  // The lean is applied in the model's own frame first, then the heading, so the bank is about the
  // direction the model faces.
  Vector3 up = (headingRotation * leanRotation) * Vector3::Up();
  Vector3 look = heading;
  // The velocity keeps its vertical part, so a rising avatar tilts upwards.
  if (in.facing) look = in.velocity.Normalized();
  if (look.SqrMagnitude() == 0) return std::nullopt;
  Quaternion target = Quaternion::LookRotation(look, up);
  // Covers 1/12 of the remaining angle per step at 60 steps a second.
  return Quaternion::Slerp(in.rotation, target, 5 * in.step);
}

}  // namespace arena
