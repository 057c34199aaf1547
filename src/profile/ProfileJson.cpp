/*
 * Writes a player profile as indented JSON text and reads such text back with strict checks.
 * Writing is plain string building that uses the JSON library only to quote strings, which gives
 * control over the layout of one dictionary entry per line. Reading parses the whole text,
 * compares the field names with a fixed set in both directions, then converts field by field into
 * a fresh UserData. The converters return false at the first problem and leave its message in the
 * reader's error string, which becomes the failed result. A new profile field needs a line in the
 * writer, the set of names and the chain of converters.
 */
#include "profile/ProfileJson.h"

#include <cstdint>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace ProfileJson {
namespace {

using Json = nlohmann::ordered_json;

std::string Quote(const std::string& text) {
    // Invalid UTF-8 from a damaged file is shown as replacement characters rather than refused.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Null and the empty string stay distinct: a missing value gives the bare word null, an empty one
// gives a pair of quotes. OptionalString reads both forms back.
std::string Quote(const std::optional<std::string>& text) {
    return text ? Quote(*text) : "null";
}

// A list that is null and a list with no items are different states of the profile, written as
// null and [] so that List can restore either. Null items inside the list come out as null through
// the optional overload of Quote.
std::string ListText(const std::optional<ItemList>& list) {
    if (!list) {
        return "null";
    }
    std::string text = "[";
    for (std::size_t i = 0; i < list->size(); ++i) {
        text += (i == 0 ? "" : ", ") + Quote((*list)[i]);
    }
    return text + "]";
}

// Lays out one [key, value] pair per line; format turns a value into JSON text that is inserted as
// it stands, so it must already be quoted. The fixed indents suit a dictionary placed directly
// under a top-level field.
template <class V, class Format>
std::string DictionaryText(const std::optional<OrderedDictionary<V>>& dictionary, Format format) {
    if (!dictionary) {
        return "null";
    }
    if (dictionary->empty()) {
        return "[]";
    }
    std::string text = "[\n";
    for (std::size_t i = 0; i < dictionary->size(); ++i) {
        const auto& [key, value] = (*dictionary)[i];
        // JSON allows no comma after the last element, so the last pair gets only the line break.
        text +=
            "    [" + Quote(key) + ", " + format(value) + "]" + (i + 1 < dictionary->size() ? ",\n" : "\n");
    }
    return text + "  ]";
}

// Serves one reading: FromJson makes a new reader for each call, so the error string never carries
// over from an earlier text.
class JsonReader {
public:
    core::Result<UserData> Run(std::string_view text) {
        Json document;
        try {
            document = Json::parse(text);
        } catch (const Json::exception& failure) {
            // Syntax errors and numbers no double holds (1e400) alike.
            return core::Fail(std::string("not valid JSON: ") + failure.what());
        } catch (const std::bad_alloc&) {
            return core::Fail("the JSON is too large to read");
        }
        if (!document.is_object()) {
            return core::Fail("the profile must be a JSON object");
        }
        // The names are checked both ways. First an unknown field is refused, so a misspelt name
        // is reported instead of dropped, then a missing one. After both loops the lookups by name
        // below are certain to find their field.
        static const std::unordered_set<std::string> fields = {
            "gold", "diamond", "isFirstTime", "highestRound", "currentRound", "equippedItems", "ownItems"};
        for (auto field = document.begin(); field != document.end(); ++field) {
            if (!fields.contains(field.key())) {
                return core::Fail("unknown field \"" + field.key() + "\"");
            }
        }
        for (const std::string& field : fields) {
            if (!document.contains(field)) {
                return core::Fail("the field \"" + field + "\" is missing");
            }
        }
        UserData userData;
        // The chain stops at the first converter that returns false, so error describes that one
        // problem. The half-filled userData is then dropped and the caller gets only the message.
        if (!Int32(document["gold"], "gold", userData.gold) ||
            !Int32(document["diamond"], "diamond", userData.diamond) ||
            !Boolean(document["isFirstTime"], "isFirstTime", userData.isFirstTime) ||
            !Int32(document["highestRound"], "highestRound", userData.highestRound) ||
            !Int32(document["currentRound"], "currentRound", userData.currentRound) ||
            !Dictionary(document["equippedItems"], "equippedItems", userData.equippedItems,
                        [this](const Json& value, const std::string& where, std::optional<std::string>& out) {
                            return OptionalString(value, where, out);
                        }) ||
            !Dictionary(document["ownItems"], "ownItems", userData.ownItems,
                        [this](const Json& value, const std::string& where, std::optional<ItemList>& out) {
                            return List(value, where, out);
                        })) {
            return core::Fail(error);
        }
        return userData;
    }

private:
    // Returns false so that a converter can record its message and give up in one return
    // statement.
    bool Fail(std::string what) {
        error = std::move(what);
        return false;
    }

    bool Int32(const Json& value, const std::string& where, std::int32_t& out) {
        // The parser stores a whole number without a minus sign as unsigned and a negative one as
        // signed, and is_number_integer is true for both, hence the two branches. 3000000000 fails
        // the unsigned comparison and -5 passes the signed one. Comparing as unsigned matters for
        // 18446744073709551615, which would turn into -1 as a signed 64-bit value. 1.0 is stored
        // as floating point and is refused.
        bool fits = (value.is_number_integer() && !value.is_number_unsigned() &&
                     value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                     value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) ||
                    (value.is_number_unsigned() &&
                     value.get<std::uint64_t>() <=
                         static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
        if (!fits) {
            return Fail(where + " must be a whole number from -2147483648 to 2147483647");
        }
        out = static_cast<std::int32_t>(value.get<std::int64_t>());
        return true;
    }

    bool Boolean(const Json& value, const std::string& where, bool& out) {
        if (!value.is_boolean()) {
            return Fail(where + " must be true or false");
        }
        out = value.get<bool>();
        return true;
    }

    bool OptionalString(const Json& value, const std::string& where, std::optional<std::string>& out) {
        if (value.is_null()) {
            out.reset();
            return true;
        }
        if (!value.is_string()) {
            return Fail(where + " must be a string or null");
        }
        out = value.get<std::string>();
        return true;
    }

    // Fills a local list and moves it to out only once the last item has been read, so a failure
    // leaves out as it was.
    bool List(const Json& value, const std::string& where, std::optional<ItemList>& out) {
        if (value.is_null()) {
            out.reset();
            return true;
        }
        if (!value.is_array()) {
            return Fail(where + " must be a list of item names or null");
        }
        ItemList items;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // The new item is added as null and filled in place. The position grows as the call
            // goes deeper: a bad third item in the second pair of ownItems is reported as
            // ownItems[1][1][2].
            if (!OptionalString(value[i], where + "[" + std::to_string(i) + "]", items.emplace_back())) {
                return false;
            }
        }
        out = std::move(items);
        return true;
    }

    // Shared by both dictionaries; readValue converts the second half of a pair and reports its
    // own error. Entries keep the order of the array, while the set of keys exists only to find
    // repeats.
    template <class V, class ReadValue>
    bool Dictionary(const Json& value, const std::string& where, std::optional<OrderedDictionary<V>>& out,
                    ReadValue readValue) {
        if (value.is_null()) {
            out.reset();
            return true;
        }
        if (!value.is_array()) {
            return Fail(where + " must be an array of [key, value] pairs or null");
        }
        OrderedDictionary<V> entries;
        std::unordered_set<std::string> keys;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string at = where + "[" + std::to_string(i) + "]";
            const Json& pair = value[i];
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) {
                return Fail(at + " must be a pair [key, value] with a string key");
            }
            std::string key = pair[0].get<std::string>();
            // The set takes a copy of the key, because the key itself is moved into the entry
            // further down and is still needed here for the message.
            if (!keys.insert(key).second) {
                return Fail(at + " repeats the key \"" + key + "\"");
            }
            // The reference into entries is used only until the next pair is added, since growing
            // the container may move its elements.
            V& entry = entries.emplace_back(std::move(key), V{}).second;
            if (!readValue(pair[1], at + "[1]", entry)) {
                return false;
            }
        }
        out = std::move(entries);
        return true;
    }

    std::string error;
};

} // namespace

std::string ToJson(const UserData& userData) {
    std::string text = "{\n";
    text += "  \"gold\": " + std::to_string(userData.gold) + ",\n";
    text += "  \"diamond\": " + std::to_string(userData.diamond) + ",\n";
    text += std::string("  \"isFirstTime\": ") + (userData.isFirstTime ? "true" : "false") + ",\n";
    text += "  \"highestRound\": " + std::to_string(userData.highestRound) + ",\n";
    text += "  \"currentRound\": " + std::to_string(userData.currentRound) + ",\n";
    text += "  \"equippedItems\": " +
            DictionaryText(userData.equippedItems,
                           [](const std::optional<std::string>& value) { return Quote(value); }) +
            ",\n";
    text += "  \"ownItems\": " + DictionaryText(userData.ownItems, ListText) + "\n";
    return text + "}\n";
}

core::Result<UserData> FromJson(std::string_view text) {
    return JsonReader().Run(text);
}

} // namespace ProfileJson
