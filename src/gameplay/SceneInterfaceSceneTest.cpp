/*
 * Follows one scene's provider record through its life: empty, set, replaced, emptied by
 * destruction and set again. Find goes through the current engine, so the inner block ends the
 * first engine before the next one is made.
 */
#include "gameplay/SceneInterface.h"

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

class IAnswer {
public:
    virtual ~IAnswer() = default;
    virtual int Answer() const = 0;
};

// Derives from both Component and the interface, as Provide's static_assert demands.
class Answerer final : public skid::Component, public IAnswer {
public:
    int Answer() const override { return m_answer; }
    int m_answer = 42;
};

TEST(SceneInterface, FindsTheProviderUntilItIsDestroyedAndNoneInANewEngine) {
    {
        skid::Engine engine;
        EXPECT_EQ(SceneInterface<IAnswer>::Find(), nullptr) << "nothing provided yet";
        auto* first = engine.GetScene().CreateGameObject("First")->AddComponent<Answerer>();
        EXPECT_EQ(SceneInterface<IAnswer>::Find(), nullptr) << "being one is not providing it";
        SceneInterface<IAnswer>::Provide(*first);
        ASSERT_NE(SceneInterface<IAnswer>::Find(), nullptr);
        EXPECT_EQ(SceneInterface<IAnswer>::Find()->Answer(), 42);

        auto* second = engine.GetScene().CreateGameObject("Second")->AddComponent<Answerer>();
        second->m_answer = 7;
        SceneInterface<IAnswer>::Provide(*second);
        EXPECT_EQ(SceneInterface<IAnswer>::Find()->Answer(), 7) << "the latest provider answers";

        // Until the frame below has run, it is Find's check for a requested destruction that hides
        // the provider.
        engine.GetScene().Destroy(&second->GetGameObject());
        EXPECT_EQ(SceneInterface<IAnswer>::Find(), nullptr) << "a provider on its way out answers nothing";
        engine.RunFrames(1);
        EXPECT_EQ(SceneInterface<IAnswer>::Find(), nullptr);
        // The record holds one provider, so losing the second does not bring back the first; it
        // has to provide itself again.
        SceneInterface<IAnswer>::Provide(*first);
        EXPECT_EQ(SceneInterface<IAnswer>::Find()->Answer(), 42);
    }
    skid::Engine next;
    EXPECT_EQ(SceneInterface<IAnswer>::Find(), nullptr) << "the record lives in the scene";
}

}  // namespace
}  // namespace QNGameplay
