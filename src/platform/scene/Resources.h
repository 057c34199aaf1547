#pragma once

#include "platform/scene/SceneObject.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

// The resource store. Content registers, by resource path, a builder for each template (a tree of
// scene objects with components), mesh, material, sprite, sprite sheet, animation controller and
// sound clip. Load returns the shared resource, built on first use; a path nobody registered gives
// nullptr, and callers test for it.
//
// A template is configured (position, component fields, an initialisation call) and then cloned
// with Instantiate: the clone starts with the configured values.
class Resources {
public:
    using TemplateBuilder = std::function<std::unique_ptr<SceneObject>()>;

    static void RegisterTemplate(const std::string& path, TemplateBuilder builder);
    static SceneObject* LoadTemplate(std::string_view path);

    template <class T>
    static void Register(const std::string& path, std::function<std::unique_ptr<T>()> builder);
    template <class T> static T* Load(std::string_view path);
    template <class T> static bool Exists(std::string_view path);

    static bool TemplateExists(std::string_view path);
    // Every registered path of a kind, sorted (for tools and tests).
    static std::vector<std::string> TemplatePaths();
    template <class T> static std::vector<std::string> Paths();

    // Drops every built resource (builders stay): the next Load builds afresh.
    static void ReleaseAll();
    // Drops builders too (between tests).
    static void Clear();

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> builder;
        std::shared_ptr<void> built;
    };
    using Table = std::map<std::string, Entry, std::less<>>;
    static Table& TableFor(std::type_index type);
    static std::map<std::type_index, Table>& AllTables();
};

template <class T>
void Resources::Register(const std::string& path, std::function<std::unique_ptr<T>()> builder) {
    Entry entry;
    entry.builder = [builder = std::move(builder)]() -> std::shared_ptr<void> {
        std::unique_ptr<T> made = builder();
        return std::shared_ptr<T>(std::move(made));
    };
    TableFor(typeid(T))[path] = std::move(entry);
}

template <class T> T* Resources::Load(std::string_view path) {
    Table& table = TableFor(typeid(T));
    auto found = table.find(path);
    if (found == table.end()) {
        return nullptr;
    }
    if (!found->second.built) {
        found->second.built = found->second.builder();
    }
    return static_cast<T*>(found->second.built.get());
}

template <class T> bool Resources::Exists(std::string_view path) {
    const Table& table = TableFor(typeid(T));
    return table.find(path) != table.end();
}

template <class T> std::vector<std::string> Resources::Paths() {
    std::vector<std::string> paths;
    for (const auto& [path, entry] : TableFor(typeid(T))) {
        paths.push_back(path);
    }
    return paths;
}

// A resource some code loads by path, and the kind it loads it as. A class that loads by path lists
// its uses beside the paths (a `ResourceUses()` of its own), so that the content tests find a path
// content does not register, or registers as another kind, before a player does.
struct ResourceUse {
    std::string path;
    std::string_view kind;                   // for messages: "template", "sound clip", ...
    bool (*resolves)(std::string_view path); // whether the path loads as that kind

    static ResourceUse Template(std::string path) {
        return {std::move(path), "template",
                [](std::string_view at) { return Resources::LoadTemplate(at) != nullptr; }};
    }
    template <class T> static ResourceUse Of(std::string path, std::string_view kind) {
        return {std::move(path), kind, [](std::string_view at) { return Resources::Load<T>(at) != nullptr; }};
    }
};
