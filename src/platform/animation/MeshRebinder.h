#pragma once

class SceneObject;

// Fits clothing onto a body. A clothing item is modelled as a skinned model on its own copy of the
// body's skeleton (a template root holding that skeleton and one or more skinned meshes); fitting it
// points its meshes at the body's bones of the same names, so the item moves with the body.
//
//     SceneObject* hat = rebinder.Rebind(Instantiate(Resources::LoadTemplate(path)), playerCharacter);
//     ...
//     Destroy(hat); // takes the hat off again
//
// The item object itself ends up under the body (local placement reset) with its skinned meshes
// rebound; its own skeleton copy, no longer needed, is destroyed at once. Whatever else the item
// holds moves along with it. Destroying the returned object therefore removes the item from the body,
// and destroying the body removes the item with it.
class MeshRebinder {
public:
    // Fits `item` onto `body` and returns the fitted item under the body. A live item (one in the
    // scene) is moved; a template is cloned first, so the resource store keeps its copy. Bones the
    // body lacks are named in a warning, and those parts stay where the item was modelled, relative
    // to the body. A missing item or body logs an error and returns nullptr, changing nothing.
    SceneObject* Rebind(SceneObject* item, SceneObject* body) const;

    // The root of the body's skeleton: the root bone of the first skinned mesh found under the body
    // (its own mesh comes before any fitted item), else the body itself.
    static SceneObject* SkeletonOf(SceneObject* body);
};
