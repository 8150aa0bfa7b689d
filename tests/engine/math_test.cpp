// The Euler convention (degrees, y up, z then x then y) and angle arithmetic that goes the
// shorter way round.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/core/math.h"
#include "tests/support/case_names.h"

namespace engine {
namespace {

// One axis at a time with plain trigonometry, so that the check does not lean on the
// quaternion product order it is checking.
Vec3 about_x(const Vec3& v, float degrees) {
  const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
  return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
// A positive angle turns z into x: (0, 0, 1) by 90 degrees gives (1, 0, 0), so the minus sine
// belongs in the z row.
Vec3 about_y(const Vec3& v, float degrees) {
  const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
  return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}
// A positive angle turns x into y: (1, 0, 0) by 90 degrees gives (0, 1, 0).
Vec3 about_z(const Vec3& v, float degrees) {
  const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
  return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

void expect_near(const Vec3& a, const Vec3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Rotations compared by what they do to the axes: a quaternion dot product hides small errors.
void expect_same_rotation(const Quat& a, const Quat& b) {
  // Three turned axes fix a rotation completely, and q and -q turn them alike, so a flipped sign
  // of the whole quaternion does not count as a difference.
  for (const Vec3& v : {kRight, kUp, kForward}) expect_near(a * v, b * v, 1e-4f);
}

// The distance between two angles around the circle, in degrees.
double angle_gap(double a, double b) {
  // Whole turns drop out first, then the shorter arc is taken: 350 and 10 differ by 340, which
  // gives 20.
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

TEST(EulerTest, SingleAnglesTurnTheAxesAsAPlayerExpects) {
  // Yaw to the right turns forward into right; pitch down looks at the floor; roll tips
  // right into up.
  expect_near(quat_from_euler({0.0f, 90.0f, 0.0f}) * kForward, kRight);
  expect_near(quat_from_euler({90.0f, 0.0f, 0.0f}) * kForward, -kUp);
  expect_near(quat_from_euler({0.0f, 0.0f, 90.0f}) * kRight, kUp);
  expect_near(quat_from_euler({0.0f, 0.0f, 0.0f}) * kForward, kForward);
}

// Must stand before the PrintTo functions below, which stream their vectors through it.
std::ostream& operator<<(std::ostream& os, const Vec3& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Euler angles in degrees (x, y, z), named by their values.
struct Angles {
  Vec3 degrees;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Angles.
void PrintTo(const Angles& a, std::ostream* os) {
  *os << a.degrees;
}
// Test names must be unique within a suite, so one list cannot hold the same three angles twice.
std::string angles_name(const ::testing::TestParamInfo<Angles>& info) {
  const Vec3& d = info.param.degrees;
  using test_support::number_name;
  return "X" + number_name(d.x) + "_Y" + number_name(d.y) + "_Z" + number_name(d.z);
}

class EulerOrderTest : public ::testing::TestWithParam<Angles> {};

TEST_P(EulerOrderTest, AppliesZThenXThenY) {
  const Vec3 angles = GetParam().degrees;
  const Quat q = quat_from_euler(angles);
  // The fourth vector lies off every axis and has unequal components, so swapped or mirrored
  // components show up too.
  for (const Vec3& v : {kRight, kUp, kForward, Vec3(0.3f, -1.2f, 2.5f)}) {
    // The innermost call acts first: roll about z, then pitch about x, then yaw about y.
    const Vec3 expected = about_y(about_x(about_z(v, angles.z), angles.x), angles.y);
    expect_near(q * v, expected, 1e-4f);
  }
  // Turning a vector by a quaternion is a pure rotation only at unit length.
  EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
}

// A pitch of 90 is fine here, since angles to rotation is unambiguous; only reading angles back is
// not. The 400 covers more than a full turn.
INSTANTIATE_TEST_SUITE_P(Math, EulerOrderTest,
                         ::testing::Values(Angles{{30.0f, 45.0f, 60.0f}},
                                           Angles{{-20.0f, 170.0f, 10.0f}},
                                           Angles{{80.0f, -35.0f, 120.0f}},
                                           Angles{{400.0f, 0.0f, -45.0f}},
                                           Angles{{90.0f, 30.0f, 40.0f}}),
                         angles_name);

// Pitches in the cases stay within 90 degrees of level, apart from whole turns. Beyond that the
// same rotation has a second reading: (135, 0, 0) turns the axes exactly as (45, 180, 180) does,
// and the latter is the one expected back.
struct RoundTrip {
  Vec3 in;
  Vec3 out;  // as read back, each in [0, 360)
};
void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << c.in << " -> " << c.out;
}

class EulerRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(EulerRoundTripTest, ReadsBackTheAnglesInRange) {
  const RoundTrip& c = GetParam();
  const Quat q = quat_from_euler(c.in);
  const Vec3 back = euler_from_quat(q);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(back[i], 0.0f) << i;
    // The bound is strict because a tiny negative angle plus 360 can round to 360 itself in a
    // float.
    EXPECT_LT(back[i], 360.0f) << i;
    // Measured round the circle, so 359.9999 read back as 0 is an error of 0.0001, not of nearly a
    // full turn.
    EXPECT_LT(angle_gap(back[i], c.out[i]), 2e-3) << "axis " << i << ": " << back[i];
  }
  expect_same_rotation(quat_from_euler(back), q);
}

INSTANTIATE_TEST_SUITE_P(
    Math, EulerRoundTripTest,
    ::testing::Values(RoundTrip{{0, 0, 0}, {0, 0, 0}}, RoundTrip{{10, 20, 30}, {10, 20, 30}},
                      RoundTrip{{-30, 45, 0}, {330, 45, 0}}, RoundTrip{{0, -90, 0}, {0, 270, 0}},
                      RoundTrip{{370, 400, -10}, {10, 40, 350}},
                      RoundTrip{{45, 180, 180}, {45, 180, 180}},
                      RoundTrip{{0, 0, -0.0001f}, {0, 0, 359.9999f}},
                      // A camera looking almost straight down or up keeps its yaw and roll.
                      RoundTrip{{89.5f, 10, 30}, {89.5f, 10, 30}},
                      RoundTrip{{-89.5f, 200, 45}, {270.5f, 200, 45}},
                      RoundTrip{{85, 300, 5}, {85, 300, 5}}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
      // Named by the input angles alone, so each case needs a different input even if the outputs
      // differ.
      return angles_name({Angles{info.param.in}, info.index});
    });

// A fixture of its own keeps these angles out of the component-by-component checks above. At pitch
// 90 only yaw minus roll matters: (90, 30, 40) is the same rotation as (90, 350, 0). At -90 it is
// their sum.
class GimbalTest : public ::testing::TestWithParam<Angles> {};

TEST_P(GimbalTest, StraightUpOrDownReadsBackTheSameRotation) {
  // Yaw and roll share an axis here; only the rotation itself is defined.
  const Quat q = quat_from_euler(GetParam().degrees);
  const Vec3 back = euler_from_quat(q);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(back[i], 0.0f);
    EXPECT_LT(back[i], 360.0f);
  }
  expect_same_rotation(quat_from_euler(back), q);
}

// 270 is the same pitch as -90, and 89.999 is close to the vertical without reaching it.
INSTANTIATE_TEST_SUITE_P(Math, GimbalTest,
                         ::testing::Values(Angles{{90, 30, 0}}, Angles{{90, 30, 40}},
                                           Angles{{-90, 10, 20}}, Angles{{270, 0, 0}},
                                           Angles{{89.999f, 12, 34}}),
                         angles_name);

// The expected value is compared round the circle, so 180 may stand for a result at or just above
// -180.
struct WrapCase {
  float in;
  float out;
};
void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << test_support::number_text(c.in) << " -> " << test_support::number_text(c.out);
}

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BringsAnAngleIntoMinus180To180) {
  const float got = wrap_degrees_180(GetParam().in);
  EXPECT_GE(got, -180.0f);
  // The upper end is excluded, so 180, 540 and -540 all come out as -180.
  EXPECT_LT(got, 180.0f);
  EXPECT_LT(angle_gap(got, GetParam().out), 1e-4) << got;
}

INSTANTIATE_TEST_SUITE_P(Math, WrapTest,
                         ::testing::Values(WrapCase{0, 0}, WrapCase{90, 90}, WrapCase{180, -180},
                                           WrapCase{-180, -180}, WrapCase{190, -170},
                                           WrapCase{-190, 170}, WrapCase{359, -1}, WrapCase{360, 0},
                                           WrapCase{540, -180}, WrapCase{-540, -180},
                                           WrapCase{720.5f, 0.5f}, WrapCase{-180.00001f, 180},
                                           WrapCase{179.99998f, 180}, WrapCase{-1e-6f, 0}),
                         [](const ::testing::TestParamInfo<WrapCase>& info) {
                           return "Angle" + test_support::number_name(info.param.in);
                         });

// The ends may be any angles, even several turns out, but the expected result is always in [0,
// 360).
struct LerpCase {
  float from;
  float to;
  float t;
  float out;
};
void PrintTo(const LerpCase& c, std::ostream* os) {
  *os << c.from << " -> " << c.to << " by " << c.t << " = " << c.out;
}

class LerpAngleTest : public ::testing::TestWithParam<LerpCase> {};

TEST_P(LerpAngleTest, TakesTheShorterWayAndStaysIn0To360) {
  const LerpCase& c = GetParam();
  // From 350 to 10 the plain difference is -340, the short one 20; half of that is 10, and 350 +
  // 10 comes round to 0.
  const float got = lerp_angle_degrees(c.from, c.to, c.t);
  EXPECT_GE(got, 0.0f);
  EXPECT_LT(got, 360.0f);
  // Compared directly, not round the circle: where 0 is expected, a result just below 360 fails.
  EXPECT_NEAR(got, c.out, 1e-3f) << c.from << " -> " << c.to << " by " << c.t;
}

// No pair is half a turn apart, where both ways round are equally long and the shorter one is
// undefined.
INSTANTIATE_TEST_SUITE_P(
    Math, LerpAngleTest,
    ::testing::Values(LerpCase{350, 10, 0.5f, 0}, LerpCase{10, 350, 0.5f, 0},
                      LerpCase{0, 90, 0.5f, 45}, LerpCase{90, 0, 0.25f, 67.5f},
                      LerpCase{170, -170, 0.5f, 180}, LerpCase{-30, 30, 0.5f, 0},
                      LerpCase{-10, -20, 0.5f, 345}, LerpCase{0, 270, 0.5f, 315},
                      LerpCase{0, 730, 1.0f, 10}, LerpCase{355, 5, 0.0f, 355},
                      LerpCase{355, 5, 1.0f, 5}, LerpCase{720, 45, 1.0f, 45}),
    [](const ::testing::TestParamInfo<LerpCase>& info) {
      using test_support::number_name;
      const LerpCase& c = info.param;
      // The fraction is part of the name because 355 to 5 appears twice, with 0 and with 1.
      return number_name(c.from) + "_to_" + number_name(c.to) + "_by_" + number_name(c.t);
    });

}  // namespace
}  // namespace engine
