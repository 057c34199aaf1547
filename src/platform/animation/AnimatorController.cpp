/*
 * Builds the table that turns boolean flags into an animation state, then answers lookups on it.
 * Declarations append to three vectors, and a rule stores positions in the flag and state vectors,
 * so a flag and a state must both be declared before the rule that joins them. A rejected
 * declaration logs an error and returns the controller unchanged, so a call chain carries on past
 * it. At run time Choose maps flag values to a state index and FadeSeconds gives the blend time
 * for entering that state.
 */
#include "platform/animation/AnimatorController.h"

#include "platform/scene/Log.h"

AnimatorController::AnimatorController(std::string controllerName) : name(std::move(controllerName)) {}

namespace {

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

AnimatorController& AnimatorController::AddParameter(const std::string& parameter, bool defaultValue) {
    if (parameter.empty()) {
        Log::Error("Animator controller " + Quoted(name) + ": a flag needs a name");
        return *this;
    }
    // Names stay unique because ParameterIndex returns the first match; a second entry could not
    // be reached by name.
    if (ParameterIndex(parameter) >= 0) {
        Log::Error("Animator controller " + Quoted(name) + ": flag " + Quoted(parameter) +
                   " is declared twice; the first declaration stays");
        return *this;
    }
    parameters.push_back(Parameter{parameter, defaultValue});
    return *this;
}

AnimatorController& AnimatorController::AddState(const std::string& state,
                                                 std::shared_ptr<const AnimationClip> clip, float speed) {
    if (state.empty()) {
        Log::Error("Animator controller " + Quoted(name) + ": a state needs a name");
        return *this;
    }
    if (StateIndex(state) >= 0) {
        Log::Error("Animator controller " + Quoted(name) + ": state " + Quoted(state) +
                   " is declared twice; the first declaration stays");
        return *this;
    }
    // The negative fade marks a state without a fade of its own, which FadeSeconds answers with
    // the shared cross-fade until FadeInto stores a value.
    states.push_back(State{state, std::move(clip), speed, -1.0f});
    return *this;
}

AnimatorController& AnimatorController::SetDefaultState(const std::string& state) {
    const int index = StateIndex(state);
    if (index < 0) {
        Log::Error("Animator controller " + Quoted(name) + ": no state " + Quoted(state) +
                   " to be the default");
        return *this;
    }
    defaultState = index;
    return *this;
}

AnimatorController& AnimatorController::When(const std::string& parameter, const std::string& state) {
    const int p = ParameterIndex(parameter);
    const int s = StateIndex(state);
    if (p < 0 || s < 0) {
        Log::Error("Animator controller " + Quoted(name) + ": the rule " + Quoted(parameter) + " -> " +
                   Quoted(state) + " names " + (p < 0 ? "no declared flag" : "no declared state") +
                   "; it is left out");
        return *this;
    }
    rules.push_back(Rule{p, s});
    return *this;
}

AnimatorController& AnimatorController::FadeInto(const std::string& state, float seconds) {
    const int index = StateIndex(state);
    // Written as a negated comparison so that NaN is refused along with negative values; zero
    // passes and means an instant change.
    if (index < 0 || !(seconds >= 0.0f)) {
        Log::Error("Animator controller " + Quoted(name) + ": cannot fade into " + Quoted(state) + " over " +
                   std::to_string(seconds) + " s");
        return *this;
    }
    states[static_cast<std::size_t>(index)].fadeInSeconds = seconds;
    return *this;
}

AnimatorController& AnimatorController::CrossFade(float seconds) {
    if (!(seconds >= 0.0f)) {
        Log::Error("Animator controller " + Quoted(name) + ": a cross-fade cannot last " +
                   std::to_string(seconds) + " s; it stays " + std::to_string(crossFadeSeconds) + " s");
        return *this;
    }
    crossFadeSeconds = seconds;
    return *this;
}

AnimatorController& AnimatorController::Idle(std::shared_ptr<const AnimationClip> clip, float speed) {
    if (!clip) {
        Log::Error("Animator controller " + Quoted(name) + ": the idle state has no clip");
        return *this;
    }
    // The name is copied first because the clip pointer is moved away on the next line and the
    // name is needed again after that.
    const std::string state = clip->name;
    // If a state of this name exists, AddState logs and keeps it with its old clip and speed, and
    // that older state becomes the default.
    AddState(state, std::move(clip), speed);
    return SetDefaultState(state);
}

AnimatorController& AnimatorController::Flag(const std::string& parameter,
                                             std::shared_ptr<const AnimationClip> clip, float speed) {
    if (!clip) {
        Log::Error("Animator controller " + Quoted(name) + ": flag " + Quoted(parameter) + " has no clip");
        // The flag is still declared, so its name stays known to the controller, but without a
        // rule it selects nothing.
        AddParameter(parameter);
        return *this;
    }
    const std::string state = clip->name;
    AddParameter(parameter);
    // Several flags may share one clip: the second call reuses the state and adds another rule to
    // it. Its `speed` argument is then ignored.
    if (StateIndex(state) < 0) {
        AddState(state, std::move(clip), speed);
    }
    return When(parameter, state);
}

int AnimatorController::ParameterIndex(std::string_view parameter) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == parameter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AnimatorController::StateIndex(std::string_view state) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == state) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A state's own fade wins even when it is 0. With a cross-fade of 0.15, a state set to 0 gives 0,
// and an unset state or an index out of range gives 0.15.
float AnimatorController::FadeSeconds(int index) const {
    if (index >= 0 && index < static_cast<int>(states.size())) {
        const float own = states[static_cast<std::size_t>(index)].fadeInSeconds;
        if (own >= 0.0f) {
            return own;
        }
    }
    return crossFadeSeconds;
}

int AnimatorController::Choose(const std::vector<bool>& values) const {
    for (const Rule& rule : rules) {
        // With rules flag 0 -> state 2 and flag 1 -> state 1 and default 0, values {true, true}
        // give 2, {false, true} give 1 and {false, false} give 0. A flag beyond the end of a short
        // `values` counts as off.
        const auto p = static_cast<std::size_t>(rule.parameter);
        if (p < values.size() && values[p]) {
            return rule.state;
        }
    }
    return defaultState;
}
