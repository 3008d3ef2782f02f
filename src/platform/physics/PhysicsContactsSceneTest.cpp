#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "support/PhysicsTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skid {
namespace {

using testing::ContactLog;
using testing::PhysicsScene;
using Story = std::vector<std::string>;

struct EnterOnly : Component {
    void OnCollisionEnter(const Collision&) override { ++enters; }
    int enters = 0;
};
struct TriggerExitOnly : Component {
    void OnTriggerExit(Collider&) override { ++exits; }
    int exits = 0;
};
struct DeafToContacts : Component {
    void OnUpdate() override {}
};
struct Derived : EnterOnly {};

static_assert(Component::ContactHooksOf<DeafToContacts>() == 0);
static_assert(Component::ContactHooksOf<EnterOnly>() == Component::COLLISION_ENTER);
static_assert(Component::ContactHooksOf<Derived>() == Component::COLLISION_ENTER);  // through its base
static_assert(Component::ContactHooksOf<TriggerExitOnly>() == Component::TRIGGER_EXIT);
static_assert(Component::ContactHooksOf<ContactLog>() ==
              (Component::COLLISION_HOOKS | Component::TRIGGER_HOOKS));

TEST(ContactReports, APairIsTrackedOnlyWhileOneOfItsObjectsListens) {
    PhysicsScene s;
    s.Ground();
    GameObject* box = s.Box({0, 0.6f, 0});
    box->AddComponent<DeafToContacts>();
    s.Steps(30);  // resting on the ground, nobody told

    // A listener that arrives while the pair is in touch hears it begin then, and only once.
    auto* log = box->AddComponent<ContactLog>();
    auto* enterOnly = box->AddComponent<EnterOnly>();
    s.Steps(10);
    EXPECT_EQ(log->Story(), (Story{"collision enter", "collision stay"}));
    EXPECT_EQ(enterOnly->enters, 1);
    ASSERT_FALSE(log->entries.back().collision.contacts.empty());

    // With every listener gone the pair is dropped, and its end goes unheard.
    s.GetScene().Destroy(log);
    s.GetScene().Destroy(enterOnly);
    s.Steps(1);
    box->GetTransform().SetPosition({0, 10, 0});
    s.Steps(1);
    auto* late = box->AddComponent<EnterOnly>();
    s.Steps(100);  // falls back onto the ground
    EXPECT_EQ(late->enters, 1);
}

TEST(ContactReports, ContactsReachOnlyTheHooksEachComponentHas) {
    PhysicsScene s;
    s.Ground();
    GameObject* ball = s.GetScene().CreateGameObject("Ball");
    ball->GetTransform().SetPosition({0, 3, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>();
    GameObject* gate = s.GetScene().CreateGameObject("Gate");
    gate->GetTransform().SetPosition({0, 1.5f, 0});
    gate->AddComponent<BoxCollider>()->SetSize({4, 0.2f, 4});
    gate->GetComponent<BoxCollider>()->SetTrigger(true);
    auto* exits = gate->AddComponent<TriggerExitOnly>();
    auto* lands = ball->AddComponent<EnterOnly>();
    auto* all = ball->AddComponent<ContactLog>();
    s.Steps(120);
    EXPECT_EQ(exits->exits, 1);   // the ball fell through the gate
    EXPECT_EQ(lands->enters, 1);  // and landed
    EXPECT_EQ(all->Story(),
              (Story{"trigger enter", "trigger stay", "trigger exit", "collision enter", "collision stay"}));
}

TEST(ContactReports, ManyPairsAreReportedInTheOrderTheCollidersWereCreated) {
    PhysicsScene s;
    s.Ground();
    std::vector<std::string> journal;
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 6; ++i) {
        // Created right to left, so Bullet's own order is not the creation order.
        GameObject* box =
            s.Box({6.0f - 2.0f * static_cast<float>(i), 0.6f + 0.3f * static_cast<float>(i % 3), 0});
        box->SetName("box" + std::to_string(i));
        boxes.push_back(box);
    }
    struct Namer : Component {
        std::vector<std::string>* journal = nullptr;
        void OnCollisionEnter(const Collision&) override { journal->push_back(GetGameObject().GetName()); }
    };
    for (GameObject* box : boxes) box->AddComponent<Namer>()->journal = &journal;
    s.Steps(1);
    EXPECT_TRUE(journal.empty());
    s.Steps(60);
    ASSERT_EQ(journal.size(), boxes.size());
    // Boxes touch down at three heights; within each step the earlier-created one hears first.
    std::vector<std::string> expected{"box0", "box3", "box1", "box4", "box2", "box5"};
    EXPECT_EQ(journal, expected);
}

}  // namespace
}  // namespace skid
