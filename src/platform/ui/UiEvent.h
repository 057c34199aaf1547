#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Log.h"
#include "platform/scene/Ref.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The operations bound to an interface event (a button's click, a dropdown's change), called in the
// order they were bound. Each binding carries the operation's name ("Gameplay.StartRound"), so that
// scripted sessions can find the button that calls an operation.
//
// A binding that acts on a component holds it as a Ref: when a template is cloned, the clone's
// bindings act on the clone's components, and a binding whose component is gone is skipped.
template <class... Args> class UiEvent {
public:
    // An operation on `target`, called as call(*target, args...).
    template <class T, class F> void Bind(std::string name, T* target, F call) {
        Entry entry;
        entry.name = std::move(name);
        entry.target = Ref<Component>(target);
        entry.hasTarget = true;
        entry.call = [call = std::move(call)](Component* component, Args... args) {
            call(*static_cast<T*>(component), args...);
        };
        entries.push_back(std::move(entry));
    }

    // An operation that needs no component (loading a scene, quitting).
    void Bind(std::string name, std::function<void(Args...)> call) {
        Entry entry;
        entry.name = std::move(name);
        entry.call = [call = std::move(call)](Component* /*component*/, Args... args) { call(args...); };
        entries.push_back(std::move(entry));
    }

    void Invoke(Args... args) const {
        // A call may rebind or destroy the owner of this event: work on a copy.
        const std::vector<Entry> snapshot = entries;
        for (const Entry& entry : snapshot) {
            if (entry.hasTarget && !entry.target) {
                Log::Warning("interface binding \"" + entry.name + "\" skipped: its component is gone");
                continue;
            }
            entry.call(entry.target.Get(), args...);
        }
    }

    bool IsBoundTo(std::string_view name) const {
        for (const Entry& entry : entries) {
            if (entry.name == name) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Entry& entry : entries) {
            names.push_back(entry.name);
        }
        return names;
    }

    std::size_t Count() const { return entries.size(); }
    void Clear() { entries.clear(); }

private:
    struct Entry {
        std::string name;
        Ref<Component> target;
        bool hasTarget = false;
        std::function<void(Component*, Args...)> call;
    };
    std::vector<Entry> entries;
};
