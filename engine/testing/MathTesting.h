#pragma once
// Test helpers for engine value types; include from *_test.cpp files only.

#include <gtest/gtest.h>

#include "engine/Math.h"

namespace arena {

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace arena
