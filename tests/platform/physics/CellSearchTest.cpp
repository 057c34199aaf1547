#include "core/Maths.h"
#include "platform/physics/CellList.h"
#include "platform/physics/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// What a list holds, kept beside it in the order the list keeps (a removal moves the last collider
// into the hole), to walk it with the plain exact tests.
struct Model {
    Physics::CellList list;
    std::vector<Physics::CellItem> items;
    bool bodies = false;

    void Add(const Physics::CellItem& item) {
        list.Add(item);
        items.push_back(item);
    }
    void Remove(std::size_t index) {
        list.Remove(items[index].slot);
        items[index] = items.back();
        items.pop_back();
    }
};

// A box of `size` at `centre`, turned by `rotation`.
Physics::OrientedBox BoxAt(const Vec3& centre, const Quat& rotation, const Vec3& size) {
    Physics::OrientedBox box;
    box.centre = centre;
    box.axes[0] = rotation * Maths::Right;
    box.axes[1] = rotation * Maths::Up;
    box.axes[2] = rotation * Maths::Forward;
    box.halfSize = 0.5f * size;
    return box;
}

Physics::OrientedBox Grown(Physics::OrientedBox box, float grow) {
    box.halfSize += Vec3(grow);
    return box;
}

bool Meet(const Physics::Sphere& query, const Physics::CellItem& item, float grow) {
    const Physics::Sphere sphere{query.centre, query.radius + grow};
    return item.isSphere ? Physics::Overlap(sphere, Physics::Sphere{item.box.centre, item.radius + grow})
                         : Physics::Overlap(sphere, Grown(item.box, grow));
}

bool Meet(const Physics::OrientedBox& query, const Physics::CellItem& item, float grow) {
    return item.isSphere
               ? Physics::Overlap(Physics::Sphere{item.box.centre, item.radius + grow}, Grown(query, grow))
               : Physics::Overlap(Grown(query, grow), Grown(item.box, grow));
}

// The slots a query should find, list after list in each list's order, and those within a hair of
// touching, where rounding decides and either answer is right.
template <class Shape>
void Expect(const Shape& shape, bool isTrigger, std::uint32_t firstSlot, const RigidBody* body,
            const std::vector<const RigidBody*>& bodies, const std::vector<Model>& models,
            std::vector<std::uint32_t>& wanted, std::vector<bool>& hair) {
    for (const Model& model : models) {
        for (const Physics::CellItem& item : model.items) {
            if (!isTrigger && !item.isTrigger) {
                continue;
            }
            if (model.bodies && (item.slot <= firstSlot || bodies[item.slot] == body)) {
                continue;
            }
            const bool sure = Meet(shape, item, -1e-3f);
            if (sure != Meet(shape, item, 1e-3f)) {
                hair[item.slot] = true;
            } else if (sure) {
                wanted.push_back(item.slot);
            }
        }
    }
}

std::vector<std::uint32_t> WithoutHairs(const std::uint32_t* found, std::size_t count,
                                        const std::vector<bool>& hair) {
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < count; ++i) {
        if (!hair[found[i]]) {
            kept.push_back(found[i]);
        }
    }
    return kept;
}

} // namespace

// Lists of upright, turned, tilted and level boxes, spheres (some of no size), triggers and plain
// colliders, scenery and bodies, with colliders removed from the middle: every sphere and box query
// finds exactly what the exact shape tests find, in the order of the lists and of each list.
TEST(CellSearch, QueriesFindWhatTheExactTestsFindInListOrder) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-5.0f, 5.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    auto turn = [&](int kind) {
        switch (kind % 4) {
        case 0:
            return Maths::Identity;
        case 1:
            return Maths::Euler(0.0f, 45.0f, 0.0f); // as the map's tiles
        case 2:
            return Maths::Euler(0.0f, angle(random), 0.0f);
        default:
            return Maths::Euler(angle(random), angle(random), angle(random));
        }
    };

    // Five lists: scenery, bodies, scenery, bodies, scenery. Bodies share a body two by two.
    constexpr int ItemCount = 200;
    std::vector<Model> models(5);
    std::vector<const RigidBody*> bodies(ItemCount, nullptr);
    static char bodyTags[ItemCount]; // distinct addresses standing for bodies; never read
    for (std::uint32_t slot = 0; slot < ItemCount; ++slot) {
        Model& model = models[slot % models.size()];
        model.bodies = slot % models.size() % 2 == 1;
        Physics::CellItem item;
        item.slot = slot;
        item.isTrigger = unit(random) < 0.3f;
        item.isSphere = slot % 5 == 0 || slot % 7 == 0;
        const Vec3 centre(across(random), 2.0f * unit(random), across(random));
        if (item.isSphere) {
            item.radius = slot % 35 == 0 ? 0.0f : 1.5f * unit(random);
            item.box.centre = centre;
            item.bounds = Physics::BoundsOf(Physics::Sphere{centre, item.radius});
        } else {
            item.box = BoxAt(
                centre, turn(static_cast<int>(slot / 5)),
                Vec3(0.2f + 1.5f * unit(random), 0.2f + 1.5f * unit(random), 0.2f + 1.5f * unit(random)));
            item.bounds = Physics::BoundsOf(item.box);
        }
        if (model.bodies) {
            bodies[slot] = reinterpret_cast<const RigidBody*>(&bodyTags[slot / 2]);
        }
        model.Add(item);
    }
    for (Model& model : models) {
        for (int i = 0; i < 6 && !model.items.empty(); ++i) {
            model.Remove(static_cast<std::size_t>(random() % model.items.size()));
        }
    }
    std::vector<Physics::ListToRead> lists;
    for (const Model& model : models) {
        lists.push_back({&model.list, model.bodies});
    }

    int compared = 0;
    std::vector<std::uint32_t> found(ItemCount + 4);
    for (int q = 0; q < 400; ++q) {
        SCOPED_TRACE("query " + std::to_string(q));
        const bool isTrigger = q % 3 != 0;
        const auto firstSlot = static_cast<std::uint32_t>(random() % ItemCount);
        const RigidBody* body = bodies[firstSlot];
        const Vec3 centre(across(random), 0.5f + unit(random), across(random));
        std::vector<std::uint32_t> wanted;
        std::vector<bool> hair(ItemCount, false);
        std::size_t count = 0;
        if (q % 2 == 0) {
            // Mostly spheres like perception zones; a few small enough to sit within the slop.
            const float radius =
                q % 10 == 0 ? 0.5f * Physics::ContactSlop : (q % 4 == 0 ? 4.0f : 0.2f + 2.0f * unit(random));
            const Physics::Sphere sphere{centre, radius};
            Physics::SphereQuery query;
            query.bounds = Physics::BoundsOf(sphere);
            query.centre = centre;
            query.radius = radius;
            query.isTrigger = isTrigger;
            query.firstSlot = firstSlot;
            query.body = body;
            query.bodies = bodies.data();
            Physics::CellList::FindTouching(query, lists.data(), lists.size(), found.data(), count);
            Expect(sphere, isTrigger, firstSlot, body, bodies, models, wanted, hair);
        } else {
            Physics::BoxQuery query;
            query.box = BoxAt(centre, turn(q / 2), Vec3(0.25f + unit(random)));
            query.bounds = Physics::BoundsOf(query.box);
            query.upright = query.box.axes[1] == Maths::Up;
            query.isTrigger = isTrigger;
            query.firstSlot = firstSlot;
            query.body = body;
            query.bodies = bodies.data();
            Physics::CellList::FindTouching(query, lists.data(), lists.size(), found.data(), count);
            Expect(query.box, isTrigger, firstSlot, body, bodies, models, wanted, hair);
        }
        EXPECT_EQ(WithoutHairs(found.data(), count, hair), wanted);
        compared += static_cast<int>(wanted.size());
    }
    EXPECT_GT(compared, 2000);
}

// Upright boxes turned any way about the vertical, of any size, apart, touching face to face or edge
// to edge, overlapping a little or a lot: the upright test gives the general test's answer every time,
// the cases a hair from touching included.
TEST(BoxOverlap, UprightBoxesGetTheGeneralAnswerEveryTime) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    const float turns[] = {0.0f, 45.0f, 90.0f, 30.0f};
    auto upright = [&](int kind, const Vec3& centre, const Vec3& size) {
        return BoxAt(centre, Maths::Euler(0.0f, kind < 4 ? turns[kind] : angle(random), 0.0f), size);
    };
    int meetings = 0;
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const Vec3 sizeA(0.1f + 2.0f * unit(random), 0.1f + 2.0f * unit(random), 0.1f + 2.0f * unit(random));
        const Vec3 sizeB = i % 3 == 0 ? Vec3(1.0f)
                                      : Vec3(0.1f + 2.0f * unit(random), 0.1f + 2.0f * unit(random),
                                             0.1f + 2.0f * unit(random));
        const Physics::OrientedBox a = upright(i % 6, Vec3(0.0f), sizeA);
        Physics::OrientedBox b = upright((i / 6) % 6, Vec3(0.0f), sizeB);
        // b beside a along one of a's axes or one of its own, about where they touch: within a few
        // contact slops of it, one way or the other.
        const Physics::OrientedBox& along = i % 2 == 0 ? a : b;
        const Vec3 axis = along.axes[(i / 2) % 3];
        auto extent = [&axis](const Physics::OrientedBox& box) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                sum += std::abs(glm::dot(axis, box.axes[k])) * box.halfSize[k];
            }
            return sum;
        };
        const float gap = Physics::ContactSlop * (4.0f * unit(random) - 2.0f);
        const Vec3 aside = (i / 2) % 3 == 1 ? along.axes[0] : Maths::Up;
        b.centre = axis * (extent(a) + extent(b) + gap) + aside * (0.4f * (unit(random) - 0.5f));
        if (!Physics::IsUpright(a) || !Physics::IsUpright(b)) {
            continue;
        }
        ++compared;
        const bool general = Physics::Overlap(a, b);
        ASSERT_EQ(Physics::OverlapUpright(a, b), general) << "pair " << i;
        meetings += general ? 1 : 0;
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(meetings, 2000);
    EXPECT_LT(meetings, compared - 2000);
}
