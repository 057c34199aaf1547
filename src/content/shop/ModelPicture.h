#pragma once

class SceneObject;
struct Texture;

namespace content::shop {

// Draws a model (a template's tree of mesh and skinned-mesh renderers, in its rest pose) into a
// square region of an RGBA8 texture: seen from the front and a little from above, turned by
// `yawDegrees` (and tipped by `rollDegrees` in the picture's plane, for long thin things), flat-shaded under
// a soft key light, fitted to the region with a margin, and anti-aliased. Pixels the model does not cover are
// left as they are. Returns false when the model holds nothing to draw.
bool DrawModelPicture(const SceneObject& model, Texture& texture, int x, int y, int size, float yawDegrees,
                      float rollDegrees = 0.0f);

} // namespace content::shop
