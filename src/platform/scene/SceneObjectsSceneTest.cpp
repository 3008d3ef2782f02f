/*
 * Exercises templates, transforms, weak handles, scene loading and scene singletons, each test on
 * its own Engine. The singleton calls take no engine argument; they reach the test's one through
 * Engine::Current(). Destroy is deferred, so a test either ticks the engine to see an object gone
 * or checks how a marked one is treated before that.
 */
#include "platform/engine/Engine.h"
#include "platform/math/Rotation.h"
#include "platform/scene/MonoSingleton.h"

#include <gtest/gtest.h>

namespace skid {
namespace {

// Has no behaviour; it exists to be searched for by type.
struct Wheel : Component {};

// Finds its sibling on creation: only works when the whole template exists before hooks run.
struct Chassis : Component {
    void OnCreate() override { wheelsAtCreate = GetGameObject().GetComponentInChildren<Wheel>() != nullptr; }
    bool wheelsAtCreate = false;
};

TEST(Templates, ACopyIsBuiltWholeBeforeItsHooksRun) {
    Engine engine;
    engine.GetResources().RegisterTemplate("Prefabs/Car", [](GameObject& root) {
        // Added before the wheel on purpose: if OnCreate ran right here, it would find no Wheel
        // and wheelsAtCreate would stay false.
        root.AddComponent<Chassis>();
        auto* wheel = root.GetScene().CreateGameObject("Wheel", &root.GetTransform());
        wheel->AddComponent<Wheel>();
    });
    GameObject* car = engine.GetScene().Instantiate("Prefabs/Car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetName(), "Car");
    EXPECT_TRUE(car->GetComponent<Chassis>()->wheelsAtCreate);
    EXPECT_NE(car->GetTransform().Find("Wheel"), nullptr);

    GameObject* second = engine.GetScene().Instantiate("Prefabs/Car");
    EXPECT_NE(second, car);
    // One Chassis per copy; the failed lookup below adds none and gives null.
    EXPECT_EQ(engine.GetScene().FindObjectsOfType<Chassis>().size(), 2u);
    EXPECT_EQ(engine.GetScene().Instantiate("Prefabs/Missing"), nullptr);
}

TEST(Transforms, WorldPoseFollowsTheParentAndSurvivesReparenting) {
    Engine engine;
    auto& scene = engine.GetScene();
    auto* parent = scene.CreateGameObject("parent");
    parent->GetTransform().SetPosition({10, 0, 0});
    parent->GetTransform().SetRotation(Rotation::Euler(0, 90, 0));
    auto* child = scene.CreateGameObject("child", &parent->GetTransform());
    child->GetTransform().SetLocalPosition({0, 0, 1});

    // A yaw of 90 degrees turns +z onto +x.
    glm::vec3 world = child->GetTransform().GetPosition();
    // The child's local (0, 0, 1) turns to (1, 0, 0), and adding the parent's (10, 0, 0) gives
    // (11, 0, 0).
    EXPECT_NEAR(world.x, 11.0f, 1e-5f);
    EXPECT_NEAR(world.z, 0.0f, 1e-5f);
    EXPECT_NEAR(child->GetTransform().Forward().x, 1.0f, 1e-5f);

    // Detaching keeps the world pose: x stays 11 and the yaw stays 90 although no parent supplies
    // them now. The child also becomes the second root.
    child->GetTransform().SetParent(nullptr);
    EXPECT_NEAR(child->GetTransform().GetPosition().x, 11.0f, 1e-5f);
    EXPECT_NEAR(child->GetTransform().GetEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(scene.Roots().size(), 2u);

    // Refused: a parent cannot go under its own child.
    child->GetTransform().SetParent(&parent->GetTransform());
    parent->GetTransform().SetParent(&child->GetTransform());
    EXPECT_EQ(parent->GetTransform().GetParent(), nullptr);
    // The path resolves only if the parent is still a root with the child below it, so the refused
    // call changed neither link.
    EXPECT_EQ(scene.Find("parent/child"), child);
}

TEST(Objects, HandlesReadEmptyOnceTheObjectIsGone) {
    Engine engine;
    auto* object = engine.GetScene().CreateGameObject("crate");
    auto* wheel = object->AddComponent<Wheel>();
    ObjectRef<GameObject> objectRef(object);
    ObjectRef<Wheel> wheelRef(wheel);
    // The converted handle shares the wheel's life record, so it empties together with the handle
    // it came from.
    ObjectRef<Component> asComponent = wheelRef;
    Destroy(wheel);
    // Destroy only queued the wheel; the flush at the end of this frame deletes it. The crate
    // itself must survive.
    engine.Tick(0.02);
    EXPECT_TRUE(objectRef);
    EXPECT_FALSE(wheelRef);
    EXPECT_FALSE(asComponent);
    EXPECT_EQ(object->GetComponent<Wheel>(), nullptr);
}

TEST(Scenes, LoadingASceneKeepsOnlyTheObjectsMarkedToStay) {
    Engine engine;
    int built = 0;
    engine.GetResources().RegisterScene("Race", [&](Scene& scene) {
        ++built;
        scene.CreateGameObject("Track");
    });
    auto& scene = engine.GetScene();
    auto* kept = scene.CreateGameObject("Services");
    scene.CreateGameObject("Menu");
    scene.KeepAcrossLoads(kept);
    ASSERT_TRUE(engine.LoadScene("Race"));
    EXPECT_EQ(scene.GetName(), "Race");
    // Compared by pointer: the kept object must be the same one, not a rebuilt one of that name.
    EXPECT_EQ(scene.Find("Services"), kept);
    EXPECT_EQ(scene.Find("Menu"), nullptr);
    EXPECT_NE(scene.Find("Track"), nullptr);
    // The name is looked up before any builder runs, so the count stays at 1.
    EXPECT_FALSE(engine.LoadScene("Nowhere"));
    EXPECT_EQ(built, 1);
}

namespace game {
struct RaceDirector : MonoSingleton<RaceDirector> {
    // Counts the calls, so a repeated initialisation shows up as 2.
    void Init() override { ++inits; }
    int inits = 0;
};
}  // namespace game

TEST(MonoSingletons, InstanceCreatesOneNamedAfterItsTypeAndInitialisesItOnce) {
    Engine engine;
    game::RaceDirector* director = game::RaceDirector::Instance();
    ASSERT_NE(director, nullptr);
    // The name comes from the demangled type, so it carries every enclosing namespace, the unnamed
    // one included.
    EXPECT_EQ(director->GetGameObject().GetName(), "skid::(anonymous namespace)::game::RaceDirector");
    EXPECT_EQ(game::RaceDirector::Instance(), director);
    EXPECT_EQ(director->inits, 1);
    EXPECT_TRUE(engine.GetScene().IsKeptAcrossLoads(&director->GetGameObject()));

    // A second one destroys itself at once.
    auto* second = engine.GetScene().CreateGameObject("copy")->AddComponent<game::RaceDirector>();
    // Its OnCreate finds the live director recorded and requests its own destruction, leaving the
    // record alone. No frame has run, so the pointer can still be read.
    EXPECT_TRUE(second->IsDestroyRequested());
    EXPECT_EQ(game::RaceDirector::Instance(), director);
}

TEST(MonoSingletons, AnExistingComponentIsFoundAndEachEngineStartsFresh) {
    {
        Engine engine;
        auto* placed = engine.GetScene().CreateGameObject("Director")->AddComponent<game::RaceDirector>();
        EXPECT_EQ(game::RaceDirector::Instance(), placed);
        // OnCreate already recorded the component and ran Init while it was being added;
        // Instance() must not run it again.
        EXPECT_EQ(placed->inits, 1);
    }
    Engine engine;
    // The type's slot number lasts for the whole process, but the record in it belonged to the
    // first engine's scene.
    EXPECT_FALSE(game::RaceDirector::HasInstance());
    engine.Quit();
    EXPECT_EQ(game::RaceDirector::Instance(), nullptr) << "none is created while quitting";
}

TEST(MonoSingletons, FindAnswersTheLiveInstanceAndNeverCreatesOne) {
    Engine engine;
    EXPECT_EQ(game::RaceDirector::Find(), nullptr);
    // Scans the scene's components directly, so an instance created without being recorded would
    // be noticed too.
    EXPECT_EQ(engine.GetScene().FindObjectOfType<game::RaceDirector>(), nullptr) << "Find created one";

    auto* placed = engine.GetScene().CreateGameObject("Director")->AddComponent<game::RaceDirector>();
    EXPECT_EQ(game::RaceDirector::Find(), placed);
    EXPECT_EQ(placed->inits, 1);

    // Without a tick the component still exists and is still recorded; Find() turns it down by its
    // destroy mark alone.
    engine.GetScene().Destroy(&placed->GetGameObject());
    EXPECT_EQ(game::RaceDirector::Find(), nullptr) << "one being destroyed is not answered";
}

}  // namespace
}  // namespace skid
