/*
 * Implements the rotation, vector, interpolation and rounding helpers on top of glm, keeping no
 * state. The rotation functions share one convention: matrix columns are right, up and forward,
 * and public angles are degrees unless a parameter name says radians. Many helpers lean on
 * Normalize returning zero for tiny vectors and on Clamp to keep rounding errors out of acos and
 * asin. Near-zero lengths and angles are handled before dividing by them.
 */
#include "core/Maths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Maths {

Quat AngleAxis(float degrees, const Vec3& axis) {
    // The axis may have any length above 1e-5; Normalize turns a shorter one into zero, which
    // leaves no axis to turn about.
    return glm::angleAxis(degrees * Deg2Rad, Normalize(axis));
}

Quat Euler(float x, float y, float z) {
    // Applied to a vector, z acts first, then x, then y.
    return AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z, Forward);
}

namespace {

float Wrap360(float degrees) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    // Adding 360 to a tiny negative angle can round to exactly 360. Snapping the last 0.0001
    // degrees to 0 keeps the result below 360 and stops a zero angle from showing as 359.9999.
    if (wrapped >= 360.0f - 1e-4f) {
        wrapped = 0.0f;
    }
    return wrapped;
}

} // namespace

Vec3 EulerAngles(const Quat& rotation) {
    // For R = Ry * Rx * Rz: m[2][1] (row 1, column 2) = -sin(x).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // glm is column-major: m[column][row].
    const float sinX = -m[2][1];
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // The limit corresponds to a pitch of about 89.7 degrees. Beyond it cos(x) is almost zero, and
    // both arguments of each atan2 below would shrink to noise.
    if (std::abs(sinX) < 0.99999f) {
        x = std::asin(Clamp(sinX, -1.0f, 1.0f));
        // The forward column holds sin(y)cos(x) and cos(y)cos(x), so the common factor cos(x)
        // drops out of the ratio.
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: pitch of +-90 degrees; put the whole turn in y.
        x = sinX > 0 ? Pi / 2 : -Pi / 2;
        // With z taken as 0, the right column is (cos y, 0, -sin y), which still gives y when the
        // forward column cannot.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = Normalize(forward);
    // A zero direction has no facing, so the result is no rotation.
    if (Magnitude(f) < 1e-6f) {
        return Identity;
    }
    Vec3 r = glm::cross(up, f);
    if (Magnitude(r) < 1e-6f) {
        // Looking straight up or down: any right vector perpendicular to forward will do.
        r = glm::cross(std::abs(f.x) < 0.9f ? Right : Forward, f);
        r = glm::cross(f, r);
        r = glm::cross(r, f);
    }
    r = Normalize(r);
    const Vec3 u = glm::cross(f, r);
    // f and r are perpendicular unit vectors, so u is one too and the three columns form a pure
    // rotation, as quat_cast needs.
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

float Magnitude(const Vec3& v) {
    return std::sqrt(glm::dot(v, v));
}

float Distance(const Vec3& a, const Vec3& b) {
    return Magnitude(a - b);
}

Vec3 Normalize(const Vec3& v) {
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Zero;
}

float Angle(const Vec3& from, const Vec3& to) {
    const float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denominator < 1e-15f) {
        return 0.0f;
    }
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos would give NaN.
    const float cosine = Clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Rad2Deg;
}

float Angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. The dot is the
    // cosine of half the angle: a quarter turn gives 0.7071, acos gives 45 degrees, and doubling
    // gives 90.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Rotations less than about 0.16 degrees apart count as equal, so RotateTowards finishes by
    // jumping to its target.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Rad2Deg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    const float unsignedAngle = Angle(from, to);
    // From Forward to Right about Up the cross product points along Up, giving +90. A zero dot
    // product counts as positive, so exactly opposite vectors give +180.
    const float sign = glm::dot(axis, glm::cross(from, to)) < 0.0f ? -1.0f : 1.0f;
    return unsignedAngle * sign;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta) {
    const Vec3 delta = target - current;
    const float distance = Magnitude(delta);
    // The zero test also protects the division below. A negative step never reaches the target and
    // moves away from it instead.
    if (distance == 0.0f || (maxDistanceDelta >= 0.0f && distance <= maxDistanceDelta)) {
        return target;
    }
    return current + delta / distance * maxDistanceDelta;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) {
        return to;
    }
    // For 90 degrees apart and a step of 30, t is 1/3. A negative step is clamped to t = 0 by
    // Slerp, so unlike MoveTowards it does not turn away.
    return Slerp(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Vec3 RotateTowards(const Vec3& current, const Vec3& target, float maxRadiansDelta, float maxMagnitudeDelta) {
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    // A vector near zero has no direction to turn, so it moves in a straight line instead.
    if (currentLength < 1e-6f || targetLength < 1e-6f) {
        return MoveTowards(current, target, maxMagnitudeDelta);
    }
    const Vec3 from = current / currentLength;
    const Vec3 to = target / targetLength;
    const float angle = std::acos(Clamp(glm::dot(from, to), -1.0f, 1.0f));
    const float newLength = MoveTowards(currentLength, targetLength, maxMagnitudeDelta);
    if (angle < 1e-6f) {
        return to * newLength;
    }
    const float step = std::min(1.0f, maxRadiansDelta / angle);
    Vec3 axis = glm::cross(from, to);
    if (Magnitude(axis) < 1e-6f) {
        axis = std::abs(from.y) < 0.9f ? Up : Right;
    }
    const Vec3 turned = glm::angleAxis(angle * step, Normalize(axis)) * from;
    // Normalizing again removes the rounding error of the turn, so the length is set by newLength
    // alone.
    return Normalize(turned) * newLength;
}

float Clamp(float value, float lower, float upper) {
    return value < lower ? lower : (value > upper ? upper : value);
}
int Clamp(int value, int lower, int upper) {
    return value < lower ? lower : (value > upper ? upper : value);
}
float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}
float Lerp(float a, float b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}
Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
    return a + (b - a) * Clamp01(t);
}
Quat Slerp(const Quat& a, const Quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

float DeltaAngle(float current, float target) {
    // From 350 to 10 the difference is -340, which becomes 20, the short way round. Exactly -180
    // becomes 180, so half turns have one sign.
    float delta = std::fmod(target - current, 360.0f);
    if (delta > 180.0f) {
        delta -= 360.0f;
    } else if (delta <= -180.0f) {
        delta += 360.0f;
    }
    return delta;
}

float Round(float value) {
    // floor goes down for negative values too, so the fraction is never negative: -0.5 gives lower
    // -1 and fraction 0.5, and since -1 is odd the result is 0.
    const float lower = std::floor(value);
    const float fraction = value - lower;
    if (fraction > 0.5f) {
        return lower + 1.0f;
    }
    if (fraction < 0.5f) {
        return lower;
    }
    // Exactly half way: to the even neighbour.
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

int RoundToInt(float value) {
    // NaN passes through Round and ends as 0; infinities end at the int limits.
    return SaturatingToInt(Round(value));
}

int SaturatingToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double high = static_cast<double>(std::numeric_limits<int>::max());
    constexpr double low = static_cast<double>(std::numeric_limits<int>::min());
    // Converting a double outside the int range is undefined, so the limits are returned before
    // the cast. The cast drops the fraction towards zero, 2.9 to 2, which is why RoundToInt rounds
    // first.
    if (value >= high) {
        return std::numeric_limits<int>::max();
    }
    if (value <= low) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

bool Approximately(float a, float b) {
    // The tolerance is a millionth of the larger magnitude, but at least 0.000008, so that values
    // near zero can still match. At 100 it is 0.0001; the fixed minimum applies below a magnitude
    // of 8.
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-6f * 8.0f);
}

} // namespace Maths
