/*
 * Keeps one table per resource type, keyed by path, whose entries hold a builder and the object it
 * has built, if any. Registering only stores the builder; the first load runs it and later loads
 * return the same object.
 */
#include "platform/scene/Resources.h"

namespace {
// Templates are scene-object trees; they are kept in their own type slot.
struct TemplateTag {};
} // namespace

std::map<std::type_index, Resources::Table>& Resources::AllTables() {
    static std::map<std::type_index, Table> tables;
    return tables;
}

Resources::Table& Resources::TableFor(std::type_index type) {
    // Adds an empty table for a type not seen before, so even a lookup may grow the map.
    return AllTables()[type];
}

void Resources::RegisterTemplate(const std::string& path, TemplateBuilder builder) {
    Entry entry;
    entry.builder = [builder = std::move(builder)]() -> std::shared_ptr<void> {
        std::unique_ptr<SceneObject> made = builder();
        return std::shared_ptr<SceneObject>(std::move(made));
    };
    // Registering a path again replaces the whole entry and frees a template already built from
    // it, so pointers from earlier loads must be dropped first.
    TableFor(typeid(TemplateTag))[path] = std::move(entry);
}

SceneObject* Resources::LoadTemplate(std::string_view path) {
    Table& table = TableFor(typeid(TemplateTag));
    auto found = table.find(path);
    if (found == table.end()) {
        return nullptr;
    }
    if (!found->second.built) {
        // A builder that returns null leaves the entry unbuilt, and the next load runs it again.
        found->second.built = found->second.builder();
    }
    return static_cast<SceneObject*>(found->second.built.get());
}

bool Resources::TemplateExists(std::string_view path) {
    const Table& table = TableFor(typeid(TemplateTag));
    return table.find(path) != table.end();
}

std::vector<std::string> Resources::TemplatePaths() {
    std::vector<std::string> paths;
    for (const auto& [path, entry] : TableFor(typeid(TemplateTag))) {
        paths.push_back(path);
    }
    return paths;
}

void Resources::ReleaseAll() {
    // Templates first: their components may point at meshes and materials.
    for (auto& [path, entry] : TableFor(typeid(TemplateTag))) {
        entry.built.reset();
    }
    for (auto& [type, table] : AllTables()) {
        for (auto& [path, entry] : table) {
            entry.built.reset();
        }
    }
}

void Resources::Clear() {
    ReleaseAll();
    AllTables().clear();
}
