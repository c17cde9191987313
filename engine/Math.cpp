/*
 * Converts rotations between quaternions, matrices and Euler angles, blends them, and supplies the
 * scalar clamping and stepping helpers. LookRotation builds three perpendicular axes and passes
 * them to FromMatrix, while EulerAngles expands just the matrix cells it needs. Inputs to asin and
 * acos are limited to their domain first, since rounding could otherwise turn a result into NaN.
 */
#include "engine/Math.h"

#include <algorithm>

namespace arena {

namespace {

float WrapDegrees(float d) {
  // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative such as -1e-9 rounds to exactly 360 when 360 is added; this brings it back to
  // 0.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

Quaternion FromMatrix(const float m[3][3]) {
  Quaternion q;
  float trace = m[0][0] + m[1][1] + m[2][2];
  // Each branch takes its square root for a component that is not small, so the division by s is
  // stable. s is four times that component: the identity matrix has trace 3, so s is 4 and w is 1.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q.w = 0.25f * s;
    q.x = (m[2][1] - m[1][2]) / s;
    q.y = (m[0][2] - m[2][0]) / s;
    q.z = (m[1][0] - m[0][1]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
    q.w = (m[2][1] - m[1][2]) / s;
    q.x = 0.25f * s;
    q.y = (m[0][1] + m[1][0]) / s;
    q.z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
    q.w = (m[0][2] - m[2][0]) / s;
    q.x = (m[0][1] + m[1][0]) / s;
    q.y = 0.25f * s;
    q.z = (m[1][2] + m[2][1]) / s;
  } else {
    float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
    q.w = (m[1][0] - m[0][1]) / s;
    q.x = (m[0][2] + m[2][0]) / s;
    q.y = (m[1][2] + m[2][1]) / s;
    q.z = 0.25f * s;
  }
  return q.Normalized();
}

}  // namespace

// The matrix terms hold for a unit quaternion; nothing here normalizes it.
Vector3 Quaternion::EulerAngles() const {
  // Rows of the rotation matrix of Ry * Rx * Rz.
  float m00 = 1 - 2 * (y * y + z * z);
  float m02 = 2 * (x * z + w * y);
  float m10 = 2 * (x * y + w * z);
  float m11 = 1 - 2 * (x * x + z * z);
  float m12 = 2 * (y * z - w * x);
  float m20 = 2 * (x * z - w * y);
  float m22 = 1 - 2 * (x * x + y * y);
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float ax = std::asin(sx);
  float ay, az;
  // Past about 89.2 degrees of x turn, cos x is so small that both atan2 calls would work on
  // rounding noise.
  if (std::fabs(sx) < 0.9999f) {
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: the z turn folds into y.
    ay = std::atan2(-m20, m00);
    az = 0;
  }
  return {WrapDegrees(ax * kRadToDeg), WrapDegrees(ay * kRadToDeg), WrapDegrees(az * kRadToDeg)};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, hence the absolute value. The dot is the cosine of half the
  // angle: 0.7071 gives 45, doubled to 90 degrees.
  float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Clamp01(t);
  Quaternion from = a.Normalized();
  Quaternion to = b.Normalized();
  float cosTheta = Dot(from, to);
  // Flipping the sign keeps the rotation but makes the blend take the shorter way round.
  if (cosTheta < 0) {
    to = {-to.x, -to.y, -to.z, -to.w};
    cosTheta = -cosTheta;
  }
  // Under about 1.8 degrees between the quaternions, sin(theta) nears 0 and the weights below
  // would divide by it, so a straight blend is used.
  if (cosTheta > 0.9995f) {
    Quaternion r{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                 from.z + (to.z - from.z) * t, from.w + (to.w - from.w) * t};
    return r.Normalized();
  }
  float theta = std::acos(cosTheta);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return Quaternion{from.x * wa + to.x * wb, from.y * wa + to.y * wb, from.z * wa + to.z * wb,
                    from.w * wa + to.w * wb}
      .Normalized();
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = forward.Normalized();
  if (f.SqrMagnitude() == 0) return Identity();
  Vector3 r = Vector3::Cross(up, f).Normalized();
  if (r.SqrMagnitude() == 0) {
    // Forward parallel to up: any right vector perpendicular to forward will do.
    r = Vector3::Cross(Vector3::Forward(), f).Normalized();
    // Reached when forward lies on the z axis and up gives no usable direction either, for example
    // when both are Forward().
    if (r.SqrMagnitude() == 0) r = Vector3::Right();
  }
  Vector3 u = Vector3::Cross(f, r);
  const float m[3][3] = {{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}};
  return FromMatrix(m);
}

float Clamp(float v, float lo, float hi) {
  // Needs lo <= hi; otherwise hi wins. NaN passes through unchanged.
  return std::min(std::max(v, lo), hi);
}
float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
float MoveTowards(float current, float target, float maxDelta) {
  // Landing exactly on the target prevents overshoot: from 0.95 towards 1 with a step of 0.1 gives
  // 1, not 1.05.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace arena
