#pragma once
// Value types shared by the engine and the game: vectors, colours and rotations.
// Coordinates are y-up with +z forward; Euler angles are in degrees, applied z, then x, then y.

#include <cmath>
#include <cstring>
#include <type_traits>

namespace arena {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // Dividing by 0 gives infinities or NaN; Normalized checks the length before it comes here.
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
  Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
  Vector3& operator*=(float s) { return *this = *this * s; }
  // Exact component equality; use ApproximatelyEqual for the synced comparison.
  constexpr bool operator==(const Vector3&) const = default;

  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  Vector3 Normalized() const {
    float m = Magnitude();
    // {3, 0, 4} has length 5 and becomes {0.6, 0, 0.8}. A vector of length 1e-5 or less becomes
    // exactly zero, which LookRotation tests for to detect a missing direction.
    return m > 1e-5f ? *this / m : Zero();
  }
  static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order sets the sign: Cross(Up(), Forward()) is Right(), and swapping the two gives the
  // opposite. LookRotation depends on this.
  static Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  // t is not clamped, unlike in the scalar Lerp below: 1.5 goes past b by half the distance.
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
};

inline Vector3 operator*(float s, const Vector3& v) {
  return v * s;
}

struct Color {
  // A default colour is fully transparent, while the constructor given only r, g and b makes an
  // opaque one.
  float r = 0, g = 0, b = 0, a = 0;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  constexpr bool operator==(const Color&) const = default;
};

// Threshold of the synced colour and vector comparison: 1e-5 squared, in single precision
// (bit pattern 0x2EDBE6FE).
inline constexpr float kApproxEqualSqr = 9.99999944e-11f;

inline bool ApproximatelyEqual(const Vector3& a, const Vector3& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  // Compares squared lengths, so no root is needed. A difference of 1e-6 on one axis gives 1e-12
  // and counts as equal; 2e-5 gives 4e-10 and does not. NaN compares as different.
  return dx * dx + dy * dy + dz * dz < kApproxEqualSqr;
}

inline bool ApproximatelyEqual(const Color& a, const Color& b) {
  float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  // Alpha counts like the other channels. One step of an 8-bit channel, 1/255, squares to about
  // 1.5e-5 and so is well over the threshold.
  return dr * dr + dg * dg + db * db + da * da < kApproxEqualSqr;
}

struct Quaternion {
  // The default is the identity rotation, not all zeros.
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
  // Compares components, so q and -q differ here although they rotate alike; Angle treats them as
  // the same.
  constexpr bool operator==(const Quaternion&) const = default;

  // The right-hand rotation is applied first, so a * b and b * a generally differ. Euler relies on
  // this for its order of turns.
  Quaternion operator*(const Quaternion& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }

  Vector3 operator*(const Vector3& v) const {
    // v' = q v q^-1, expanded.
    Vector3 u{x, y, z};
    // Valid for a unit quaternion. For 90 degrees about y and v = (0, 0, 1), t is (1.414, 0, 0); v
    // + t * w is (1, 0, 1), and the last cross product adds (0, 0, -1), giving (1, 0, 0).
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }

  static Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = axis.Normalized();
    // A quaternion stores half the angle: 90 degrees about y gives y and w of about 0.7071.
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
  }

  // Rotation by z degrees about z, then x about x, then y about y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vector3::Up()) * AngleAxis(xDeg, Vector3::Right()) *
           AngleAxis(zDeg, Vector3::Forward());
  }
  static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }

  // Inverse of Euler(), each angle in [0, 360).
  Vector3 EulerAngles() const;

  Quaternion Inverse() const {
    // Dividing by the squared length also inverts a quaternion that is not of unit length: {0, 0,
    // 0, 2} has n = 4 and gives w = 0.5, and the product of the two is the identity.
    float n = x * x + y * y + z * z + w * w;
    if (n <= 0) return Identity();
    return {-x / n, -y / n, -z / n, w / n};
  }

  Quaternion Normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    // Too short to hold a direction, so dividing would give NaN or noise.
    if (n <= 1e-12f) return Identity();
    return {x / n, y / n, z / n, w / n};
  }

  // For unit quaternions this is the cosine of half the angle between them, negative when one has
  // the opposite sign; Angle and Slerp both handle that case.
  static float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle between two rotations in degrees.
  static float Angle(const Quaternion& a, const Quaternion& b);
  // Normalizes both ends and clamps t to 0..1, so it does not turn past either.
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
};

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);
// maxDelta is the largest step for one call and should not be negative, which would move away from
// the target. Input passes speed times frame time.
float MoveTowards(float current, float target, float maxDelta);

// Bit for bit equality, for caches that reuse a result only for exactly the inputs it came from
// (a -0 is not a +0, a NaN is itself). T must be a plain value without padding.
template <class T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace arena
