/*
 * Poses an object's bones from the state that its controller chooses by boolean flags. Flag
 * setters only record values and mark them changed; the choice is made in the next Evaluate, which
 * AnimationWorld calls for each enabled animator after the update. Evaluate binds the bones if
 * needed, switches state with an optional fade, advances the clocks and writes each bone found.
 * The rest placements captured at binding are the base of each pose, and they are put back before
 * another controller takes over.
 */
#include "platform/animation/Animator.h"

#include "platform/animation/Skinning.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

BoneLocal LocalOf(const SceneObject& bone) {
    return BoneLocal{bone.LocalPosition(), bone.LocalRotation(), bone.LocalScale()};
}

void Apply(SceneObject& bone, const BoneLocal& pose) {
    bone.SetLocalPlacement(pose.position, pose.rotation, pose.scale);
}

std::string ObjectName(const Component& component) {
    return component.Object() != nullptr ? component.Object()->Name() : std::string("(no object)");
}

} // namespace

// --- controller and flags ----------------------------------------------------------------------

void Animator::SetController(const AnimatorController* newController) {
    // Comes first, while the old bindings still exist: it returns the bones to rest, so the next
    // Bind does not take a pose in mid-motion for the rest placement.
    ReleaseBones();
    controller = newController;
    values.clear();
    if (controller != nullptr) {
        for (const AnimatorController::Parameter& parameter : controller->Parameters()) {
            values.push_back(parameter.defaultValue);
        }
    }
    // chosenState may still hold an index into the previous controller's states, so the next
    // Evaluate has to choose again.
    flagsChanged = true;
    onlyFlagKnown = false;
    StartState(controller != nullptr ? controller->Choose(values) : -1, false);
}

bool Animator::SetController(std::string_view resourcePath) {
    // The lookup comes before anything is released, so a failed load leaves the running state and
    // its pose untouched.
    const AnimatorController* found = Resources::Load<AnimatorController>(resourcePath);
    if (found == nullptr) {
        Log::Error("Animator on '" + ObjectName(*this) + "': no animator controller at '" +
                   std::string(resourcePath) + "'; the current one stays");
        return false;
    }
    SetController(found);
    return true;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int index = controller != nullptr ? controller->ParameterIndex(name) : -1;
    if (index < 0) {
        // Characters switch flags many times a second: one line per mistake keeps the log readable.
        static std::set<std::string, std::less<>> warned;
        // The set is shared by all animators, so a mistake is reported once per controller and
        // flag name, not once per character.
        const std::string key =
            (controller != nullptr ? controller->Name() : std::string()) + "/" + std::string(name);
        if (warned.insert(key).second) {
            Log::Warning("Animator on '" + ObjectName(*this) + "': " +
                         (controller != nullptr ? "controller '" + controller->Name() + "' has no flag '"
                                                : std::string("no controller, so no flag '")) +
                         std::string(name) + "'");
        }
        return;
    }
    if (values[static_cast<std::size_t>(index)] != value) {
        values[static_cast<std::size_t>(index)] = value;
        flagsChanged = true;
        // A single flag changed on its own may leave two on or none, so GetBool has to go back to
        // reading values.
        onlyFlagKnown = false;
    }
}

bool Animator::GetBool(std::string_view name) const {
    if (onlyFlagKnown) {
        // Every flag is off but the one SetOnly left on: one comparison instead of a search.
        return onlyFlag >= 0 && OnlyFlagIs(name);
    }
    const int index = controller != nullptr ? controller->ParameterIndex(name) : -1;
    return index >= 0 && values[static_cast<std::size_t>(index)];
}

bool Animator::HasParameter(std::string_view name) const {
    return controller != nullptr && controller->ParameterIndex(name) >= 0;
}

std::vector<std::string> Animator::ParameterNames() const {
    std::vector<std::string> names;
    if (controller != nullptr) {
        for (const AnimatorController::Parameter& parameter : controller->Parameters()) {
            names.push_back(parameter.name);
        }
    }
    return names;
}

void Animator::SetOnly(std::string_view name) {
    // Characters call this every frame, mostly with the flag already on, which changes nothing: that
    // case is told by one comparison, without searching the controller's flags.
    if (onlyFlagKnown && (name.empty() ? onlyFlag < 0 : onlyFlag >= 0 && OnlyFlagIs(name))) {
        return;
    }
    const int index = !name.empty() && controller != nullptr ? controller->ParameterIndex(name) : -1;
    const bool declared = name.empty() || index >= 0;
    if (declared && onlyFlagKnown && onlyFlag == index) {
        return;
    }
    // An undeclared name also gets this far, and leaves every flag off with onlyFlag at -1.
    std::fill(values.begin(), values.end(), false);
    flagsChanged = true;
    if (!name.empty()) {
        SetBool(name, true); // an undeclared name warns once and changes nothing
    }
    // Written after SetBool, which clears onlyFlagKnown when it turns the flag on.
    onlyFlag = index;
    onlyFlagKnown = true;
}

// Needs a controller and an onlyFlag of zero or more; callers test onlyFlag first, and
// SetController clears onlyFlagKnown so that an index is not carried over to another controller.
bool Animator::OnlyFlagIs(std::string_view name) const {
    return controller->Parameters()[static_cast<std::size_t>(onlyFlag)].name == name;
}

std::string Animator::FlagOn() const {
    for (const ParameterValue& flag : Parameters()) {
        if (flag.value) {
            return flag.name;
        }
    }
    return "";
}

std::vector<Animator::ParameterValue> Animator::Parameters() const {
    std::vector<ParameterValue> list;
    if (controller != nullptr) {
        const auto& declared = controller->Parameters();
        for (std::size_t i = 0; i < declared.size(); ++i) {
            // values runs parallel to the controller's parameters, because SetController fills it
            // in their order.
            list.push_back(ParameterValue{declared[i].name, values[i]});
        }
    }
    return list;
}

const std::string& Animator::StateName() const {
    static const std::string none;
    if (controller == nullptr || state < 0) {
        return none;
    }
    return controller->States()[static_cast<std::size_t>(state)].name;
}

// --- bones -------------------------------------------------------------------------------------

void Animator::ReleaseBones() {
    for (BoneBinding& binding : bindings) {
        if (SceneObject* bone = binding.bone.Get()) {
            Apply(*bone, binding.rest);
        }
    }
    bindings.clear();
    bindingTracks.clear();
    fadeFrom.clear();
    fadeSeconds = 0.0f;
    fadeElapsed = 0.0f;
    bound = false;
    boundObject = nullptr;
    boundController = nullptr;
}

void Animator::EnsureBound() {
    // The object is compared as well as the controller, so an animator that now sits on a
    // different object finds its own bones there.
    if (!bound || boundController != controller || boundObject != Object()) {
        Bind();
    }
}

// Gives each distinct bone name one binding across all states, then builds a table from state and
// binding to track, with -1 for no track. If state 0 moves Hips and Head and state 1 only Head,
// Hips is binding 0 and Head is 1, and the rows are {0, 1} and {-1, 0}. Evaluate can then pose
// bones without comparing names. The controller must not be null.
void Animator::Bind() {
    // A copy of a posed animator (a clone of a live character) arrives with its bindings pointed at
    // the clone's bones and their rest placements: keep those, since the clone's bones are posed.
    std::vector<BoneBinding> previous = std::move(bindings);
    bindings.clear();
    bindingTracks.clear();

    std::map<std::string, int, std::less<>> byName;
    std::string missing;
    const auto& states = controller->States();
    std::vector<std::vector<int>> trackBindings(states.size()); // each track's binding, per state
    for (std::size_t s = 0; s < states.size(); ++s) {
        const AnimationClip* clip = states[s].clip.get();
        if (clip == nullptr) {
            continue;
        }
        for (const BoneTrack& track : clip->tracks) {
            auto found = byName.find(track.bone);
            if (found == byName.end()) {
                BoneBinding binding;
                binding.name = track.bone;
                SceneObject* bone = FindBone(Object(), track.bone);
                binding.bone = bone;
                if (bone != nullptr) {
                    binding.rest = LocalOf(*bone);
                    for (const BoneBinding& old : previous) {
                        // Both the name and the bone itself must match; a rest placement from
                        // another bone would offset every sample.
                        if (old.name == track.bone && old.bone.Get() == bone) {
                            binding.rest = old.rest;
                            break;
                        }
                    }
                } else {
                    missing += (missing.empty() ? "'" : ", '") + track.bone + "'";
                }
                found = byName.emplace(track.bone, static_cast<int>(bindings.size())).first;
                // A missing bone gets a binding too, so its name is searched for and reported once
                // per Bind; Evaluate skips it.
                bindings.push_back(std::move(binding));
            }
            trackBindings[s].push_back(found->second);
        }
    }
    for (BoneBinding& binding : bindings) {
        binding.restTurn = glm::normalize(binding.rest.rotation);
    }
    // The rows can be sized only now, since bones named by later states add bindings.
    bindingTracks.assign(states.size(), std::vector<int>(bindings.size(), -1));
    for (std::size_t s = 0; s < states.size(); ++s) {
        for (std::size_t t = 0; t < trackBindings[s].size(); ++t) {
            // A bone with two tracks in one clip takes the later one.
            bindingTracks[s][static_cast<std::size_t>(trackBindings[s][t])] = static_cast<int>(t);
        }
    }
    if (!missing.empty()) {
        Log::Warning("Animator on '" + ObjectName(*this) + "': controller '" + controller->Name() +
                     "' moves bones not found under it: " + missing);
    }
    // fadeFrom is indexed by binding, so a snapshot of another size cannot be used and the fade is
    // dropped.
    if (fadeFrom.size() != bindings.size()) {
        fadeFrom.clear();
        fadeSeconds = 0.0f;
    }
    bound = true;
    boundObject = Object();
    boundController = controller;
}

// --- evaluation --------------------------------------------------------------------------------

void Animator::StartState(int index, bool fade) {
    // Any fade in progress is cleared before the early returns, so a state started without a fade
    // shows in full at once. An index of -1 means no state, which lets the bones go to rest.
    state = index;
    stateTime = 0.0f;
    fadeElapsed = 0.0f;
    fadeSeconds = 0.0f;
    fadeFrom.clear();
    if (!fade || !bound || controller == nullptr) {
        return;
    }
    fadeSeconds = controller->FadeSeconds(index);
    if (fadeSeconds <= 0.0f) {
        return;
    }
    fadeFrom.reserve(bindings.size());
    for (const BoneBinding& binding : bindings) {
        const SceneObject* bone = binding.bone.Get();
        // The snapshot is the placement the bones have now, not the old clip's pose, so a fade
        // that interrupts another starts from the half-blended pose without a jump.
        fadeFrom.push_back(bone != nullptr ? LocalOf(*bone) : binding.rest);
    }
}

void Animator::Evaluate(float deltaSeconds) {
    if (controller == nullptr || Object() == nullptr) {
        return;
    }
    // Binding comes before the state change, because StartState fades only when bound and takes
    // its snapshot through the bindings.
    EnsureBound();
    if (flagsChanged) {
        chosenState = controller->Choose(values);
        flagsChanged = false;
    }
    const int chosen = chosenState;
    if (chosen != state) {
        StartState(chosen, true);
    }

    // The animator's speed scales both clocks, but the state's own speed scales only stateTime. A
    // delta of 0.1 at speed 2 gives a step of 0.2; a state speed of 0.5 then moves the clip by
    // 0.1, while a fade of 0.4 seconds reaches weight 0.5.
    const float step = deltaSeconds * speed;
    const AnimatorController::State* current =
        state >= 0 ? &controller->States()[static_cast<std::size_t>(state)] : nullptr;
    if (current != nullptr) {
        stateTime += step * current->speed;
    }
    float weight = 1.0f;
    if (fadeSeconds > 0.0f) {
        // The absolute value lets a fade finish even when a negative speed plays the clip
        // backwards.
        fadeElapsed += std::abs(step);
        weight = std::min(1.0f, fadeElapsed / fadeSeconds);
    }

    // Every bound bone takes its rest placement unless the state's clip moves it, so bones moved
    // only by the previous state settle back as the fade ends.
    const AnimationClip* clip = current != nullptr ? current->clip.get() : nullptr;
    const int* moving = clip != nullptr ? bindingTracks[static_cast<std::size_t>(state)].data() : nullptr;
    const BoneTrack* tracks = clip != nullptr ? clip->tracks.data() : nullptr;
    const std::size_t trackCount = clip != nullptr ? clip->tracks.size() : 0;
    // stateTime itself is never wrapped; a looping clip of 0.5 seconds at stateTime 1.2 is sampled
    // at 0.2.
    const float time = clip != nullptr ? clip->LocalTime(stateTime) : 0.0f;
    const std::size_t count = bindings.size();
    const bool blending = weight < 1.0f && fadeFrom.size() == count;
    BoneBinding* binding = bindings.data();
    for (std::size_t b = 0; b < count; ++b, ++binding) {
        SceneObject* bone = binding->bone.Get();
        if (bone == nullptr) {
            continue;
        }
        const int track = moving != nullptr ? moving[b] : -1;
        // The index was taken at binding, so it is checked against the number of tracks the clip
        // has now.
        const BoneTrack* moves =
            track >= 0 && static_cast<std::size_t>(track) < trackCount ? &tracks[track] : nullptr;
        if (blending) {
            const BoneLocal pose =
                moves != nullptr ? clip->Sample(*moves, time, binding->rest) : binding->rest;
            Apply(*bone, BoneLocal::Blend(fadeFrom[b], pose, weight));
        } else if (moves != nullptr) {
            Apply(*bone, clip->Sample(*moves, time, binding->rest));
        } else {
            // restTurn was normalised once in Bind, which spares this common path from doing it
            // every frame.
            bone->SetNormalisedLocalPlacement(binding->rest.position, binding->restTurn, binding->rest.scale);
        }
    }
}

// --- the animation world -----------------------------------------------------------------------

void Animator::OnEnable() {
    if (Engine* engine = Engine::Current()) {
        engine->RequireModule<AnimationWorld>().Add(this);
    }
}

void Animator::OnDisable() {
    if (Engine* engine = Engine::Current()) {
        // Unlike OnEnable, this accepts that the world may be absent, in which case there is no
        // list to leave.
        if (AnimationWorld* world = engine->GetModule<AnimationWorld>()) {
            world->Remove(this);
        }
    }
}

void AnimationWorld::Add(Animator* animator) {
    // An animator listed twice would be evaluated twice a frame and play at double speed.
    if (std::find(animators.begin(), animators.end(), animator) == animators.end()) {
        animators.push_back(animator);
    }
}

void AnimationWorld::Remove(Animator* animator) {
    animators.erase(std::remove(animators.begin(), animators.end(), animator), animators.end());
}

void AnimationWorld::AfterUpdate() {
    const float delta = Time::DeltaTime();
    // The list must not change during this loop: adding or removing an animator from within
    // Evaluate would invalidate the iteration.
    for (Animator* animator : animators) {
        animator->Evaluate(delta);
    }
}
