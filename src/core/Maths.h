#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// The world's conventions: units are world units and seconds; the world is left-handed (x right,
// y up, z forward). A turn of +a degrees about y turns +z towards +x (clockwise seen from above).
// Euler angles are degrees, applied z first, then x, then y. These helpers are the only place that
// knows how those conventions map onto the vector library.
using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

namespace Maths {

inline constexpr float Pi = 3.14159265358979323846f;
inline constexpr float Deg2Rad = Pi / 180.0f;
inline constexpr float Rad2Deg = 180.0f / Pi;

inline const Vec3 Zero{0.0f, 0.0f, 0.0f};
inline const Vec3 One{1.0f, 1.0f, 1.0f};
inline const Vec3 Up{0.0f, 1.0f, 0.0f};
inline const Vec3 Right{1.0f, 0.0f, 0.0f};
inline const Vec3 Forward{0.0f, 0.0f, 1.0f};
inline const Quat Identity{1.0f, 0.0f, 0.0f, 0.0f};

// Rotation from Euler angles in degrees: roll z, then pitch x, then yaw y.
Quat Euler(float x, float y, float z);
inline Quat Euler(const Vec3& degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}

// The Euler angles of a rotation, each in [0, 360).
Vec3 EulerAngles(const Quat& rotation);

// A turn of `degrees` about `axis`.
Quat AngleAxis(float degrees, const Vec3& axis);

// The rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = Up);

inline Vec3 ForwardOf(const Quat& rotation) {
    return rotation * Forward;
}
inline Vec3 RightOf(const Quat& rotation) {
    return rotation * Right;
}
inline Vec3 UpOf(const Quat& rotation) {
    return rotation * Up;
}

// Angle between two vectors in degrees, 0..180; 0 when either is zero.
float Angle(const Vec3& from, const Vec3& to);

// Angle between two rotations in degrees, 0..180.
float Angle(const Quat& a, const Quat& b);

// Signed angle about `axis` from `from` to `to`, -180..180.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);

float Distance(const Vec3& a, const Vec3& b);
float Magnitude(const Vec3& v);

// The unit vector along v, or zero for a (near) zero vector.
Vec3 Normalize(const Vec3& v);

// Moves `current` towards `target` by at most `maxDistanceDelta`, never past it.
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta);
float MoveTowards(float current, float target, float maxDelta);

// Turns `from` towards `to` by at most `maxDegreesDelta`, never past it.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegreesDelta);

// Vector turned towards a target direction by at most an angle, magnitude moved by at most a delta.
Vec3 RotateTowards(const Vec3& current, const Vec3& target, float maxRadiansDelta, float maxMagnitudeDelta);

float Clamp(float value, float lower, float upper);
int Clamp(int value, int lower, int upper);
float Clamp01(float value);

// Interpolation with t clamped to [0, 1].
float Lerp(float a, float b, float t);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
Vec4 Lerp(const Vec4& a, const Vec4& b, float t);
Quat Slerp(const Quat& a, const Quat& b, float t);
float LerpUnclamped(float a, float b, float t);
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t);

// The shortest signed difference between two angles in degrees, -180..180.
float DeltaAngle(float current, float target);

// Rounding to the nearest integer, halves to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> 0.
float Round(float value);
int RoundToInt(float value);

// Rounds a product or power to an int without overflowing: values beyond the int range are capped.
int SaturatingToInt(double value);

bool Approximately(float a, float b);

} // namespace Maths

// An RGBA colour with float channels 0..1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    // From the 8-bit channels (0..255) the game's tables use.
    static constexpr Color FromBytes(int red, int green, int blue, int alpha = 255) {
        return Color{static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                     static_cast<float>(blue) / 255.0f, static_cast<float>(alpha) / 255.0f};
    }
    // From "#RRGGBB" written as 0xRRGGBB.
    static constexpr Color FromHex(unsigned rgb, float alpha = 1.0f) {
        return Color{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
                     alpha};
    }

    friend bool operator==(const Color&, const Color&) = default;
};

namespace Colors {
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Black{0, 0, 0, 1};
inline constexpr Color Clear{0, 0, 0, 0};
inline constexpr Color Red{1, 0, 0, 1};
inline constexpr Color Green{0, 1, 0, 1};
inline constexpr Color Yellow{1, 0.92f, 0.016f, 1};
} // namespace Colors
