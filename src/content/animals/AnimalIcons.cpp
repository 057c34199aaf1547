// The animals' map markers: "Animal/Wild/<Size>/<Land>WildIcon" and "Animal/Tame/<Kind>/<Kind>Icon",
// drawn into one atlas "Animal/Icons". Each is a pin drawn in white and grey, so the game's tint (red
// over wild animals, amber over tame ones) colours it: a wild pin carries a paw print with claws
// that grow with the animal's size, a tame pin the head of its kind.
#include "content/animals/AnimalContent.h"
#include "content/ui/Painter.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace content::animals {

namespace {

// Draws in a cell's 64 x 64 design coordinates, shrunk towards the cell's top edge: the pin takes
// the upper part of its sprite, so the marker floats clear over the body and hides little of it.
class IconPainter {
public:
    explicit IconPainter(content::ui::Painter& painter) : p(painter) {}

    void Circle(Vec2 centre, float radius, const Color& color) { p.Circle(T(centre), radius * K, color); }
    void Capsule(Vec2 a, Vec2 b, float thickness, const Color& color) {
        p.Capsule(T(a), T(b), thickness * K, color);
    }
    void RoundRect(Vec2 min, Vec2 max, float radius, const Color& color) {
        p.RoundRect(T(min), T(max), radius * K, color);
    }
    void Polygon(const std::vector<Vec2>& corners, const Color& color) {
        std::vector<Vec2> placed;
        for (const Vec2& corner : corners) {
            placed.push_back(T(corner));
        }
        p.Polygon(placed, color);
    }

private:
    static constexpr float K = 0.72f;
    Vec2 T(Vec2 v) const { return Vec2(32.0f + (v.x - 32.0f) * K, 64.0f - (64.0f - v.y) * K); }

    content::ui::Painter& p;
};
using Painter = IconPainter;

constexpr const char* AtlasPath = "Animal/Icons";
constexpr int Cell = 64;
constexpr int Columns = 8;

const Color Rim = Color::FromHex(0x5A5A5A);
const Color Face = Colors::White;
const Color Mark = Color::FromHex(0x3A3A3A);

// A pin: a round head over a point, its tip at the bottom centre of the cell.
void Pin(Painter& p) {
    p.Polygon({{18, 22}, {46, 22}, {32, 2}}, Rim);
    p.Circle({32, 36}, 26, Rim);
    p.Polygon({{21, 24}, {43, 24}, {32, 7}}, Face);
    p.Circle({32, 36}, 22, Face);
}

void Paw(Painter& p, int level) {
    p.Circle({32, 30}, 8, Mark);
    p.Circle({26, 34}, 6, Mark);
    p.Circle({38, 34}, 6, Mark);
    const Vec2 toes[4] = {{21, 43}, {28, 48}, {36, 48}, {43, 43}};
    for (int i = 0; i < 4; ++i) {
        p.Circle(toes[i], 4.2f, Mark);
        // Claws: none on the small, longer on each size up.
        if (level >= 2) {
            const Vec2 out = glm::normalize(toes[i] - Vec2(32, 32));
            p.Capsule(toes[i] + out * 3.0f, toes[i] + out * (3.0f + 2.5f * static_cast<float>(level)), 2.2f,
                      Mark);
        }
    }
}

void TameHead(Painter& p, const std::string& kind) {
    const bool bird = kind == "Chicken" || kind == "Duck" || kind == "Turkey" || kind == "Ostrich";
    if (bird) {
        p.Circle({30, 36}, 11, Mark);
        if (kind == "Duck") {
            p.RoundRect({36, 31}, {50, 37}, 3, Mark);
        } else {
            p.Polygon({{38, 40}, {38, 32}, {49, 36}}, Mark);
        }
        if (kind == "Chicken") {
            p.Circle({26, 48}, 4, Mark);
            p.Circle({32, 49}, 4, Mark);
        }
        if (kind == "Turkey") {
            p.Capsule({38, 30}, {39, 22}, 3, Mark);
        }
        if (kind == "Ostrich") {
            p.Capsule({28, 26}, {28, 16}, 5, Mark);
        }
        p.Circle({32, 38}, 2.2f, Face);
        return;
    }
    if (kind == "Rabbit") {
        p.Capsule({27, 40}, {24, 55}, 6, Mark);
        p.Capsule({37, 40}, {40, 55}, 6, Mark);
    } else if (kind == "Sheep") {
        for (int i = 0; i < 6; ++i) {
            const float a = static_cast<float>(i) * 1.047f;
            p.Circle({32 + std::cos(a) * 11, 36 + std::sin(a) * 11}, 6, Mark);
        }
    } else if (kind == "Cow" || kind == "Buffalo" || kind == "Bison") {
        const float spread = kind == "Buffalo" ? 20.0f : 16.0f;
        p.Capsule({32 - spread * 0.5f, 44}, {32 - spread, 52}, 3.5f, Mark);
        p.Capsule({32 + spread * 0.5f, 44}, {32 + spread, 52}, 3.5f, Mark);
        if (kind == "Bison") {
            p.Circle({32, 42}, 13, Mark);
        }
    } else if (kind == "Pig") {
        p.Polygon({{20, 44}, {26, 52}, {28, 42}}, Mark);
        p.Polygon({{44, 44}, {38, 52}, {36, 42}}, Mark);
    }
    p.Circle({32, 35}, 12, Mark);
    if (kind == "Pig") {
        p.Circle({32, 31}, 6, Face);
        p.Circle({30, 31}, 1.5f, Mark);
        p.Circle({34, 31}, 1.5f, Mark);
    } else {
        p.Circle({27, 38}, 2.2f, Face);
        p.Circle({37, 38}, 2.2f, Face);
    }
}

struct Icon {
    std::string path;
    int level = 0;    // wild: 1 to 4
    std::string kind; // tame
};

std::vector<Icon> Icons() {
    std::vector<Icon> icons;
    const auto& sizes = WildSizes();
    for (int level = 1; level <= 4; ++level) {
        for (const std::string& land : Lands()) {
            icons.push_back(
                {"Animal/Wild/" + sizes[static_cast<std::size_t>(level - 1)] + "/" + land + "WildIcon", level,
                 ""});
        }
    }
    for (const std::string& kind : TameKinds()) {
        icons.push_back({"Animal/Tame/" + kind + "/" + kind + "Icon", 0, kind});
    }
    return icons;
}

} // namespace

void RegisterAnimalIcons() {
    const std::vector<Icon> icons = Icons();
    const int count = static_cast<int>(icons.size());
    const int rows = (count + Columns - 1) / Columns;
    Resources::Register<Texture>(AtlasPath, [icons, rows]() {
        auto texture = std::make_unique<Texture>();
        texture->name = AtlasPath;
        texture->width = Cell * Columns;
        texture->height = Cell * rows;
        texture->rgba.assign(static_cast<std::size_t>(texture->width * texture->height) * 4, 0);
        for (std::size_t i = 0; i < icons.size(); ++i) {
            const int index = static_cast<int>(i);
            content::ui::Painter cell(*texture, (index % Columns) * Cell, (rows - 1 - index / Columns) * Cell,
                                      Cell, Cell);
            IconPainter painter(cell);
            Pin(painter);
            if (icons[i].level > 0) {
                Paw(painter, icons[i].level);
            } else {
                TameHead(painter, icons[i].kind);
            }
        }
        return texture;
    });
    for (int index = 0; index < count; ++index) {
        const std::string path = icons[static_cast<std::size_t>(index)].path;
        Resources::Register<Sprite>(path, [path, index, rows]() {
            auto sprite = std::make_unique<Sprite>();
            sprite->name = path;
            sprite->texture = Resources::Load<Texture>(AtlasPath);
            sprite->x = (index % Columns) * Cell;
            sprite->y = (rows - 1 - index / Columns) * Cell;
            sprite->width = Cell;
            sprite->height = Cell;
            sprite->slice = index;
            return sprite;
        });
    }
}

} // namespace content::animals
