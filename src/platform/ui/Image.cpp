/*
 * Finds a sprite in two steps, sheet then slice, and logs a different error for each, so a wrong
 * path can be told from a wrong number.
 */
#include "platform/ui/Image.h"

#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"

#include <string>

const Sprite* Image::FromSheet(std::string_view sheetPath, int number) {
    const SpriteSheet* sheet = Resources::Load<SpriteSheet>(sheetPath);
    if (sheet == nullptr) {
        Log::Error("no sprite sheet \"" + std::string(sheetPath) + "\"");
        return nullptr;
    }
    const Sprite* sprite = sheet->Slice(number);
    if (sprite == nullptr) {
        Log::Error("sprite sheet \"" + std::string(sheetPath) + "\" has no slice " + std::to_string(number));
    }
    return sprite;
}
