#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace skid {
class GameObject;
class Transform;
}  // namespace skid

namespace QNGameplay {

// The tutorial's prompts over the race, on the game screen: "match the arrow" while the thumb lines
// the car up, "release" once it is lined up, with a hand beside them. It registers with the
// tutorial each time its screen starts.
class GameplayFTUE final : public skid::Component {
public:
    struct Fields {
        skid::GameObject* ftue1 = nullptr;  // the prompt group
        skid::GameObject* hand = nullptr;
        skid::GameObject* matchArrow = nullptr;
        skid::GameObject* releaseToShoot = nullptr;
    };
    void Configure(const Fields& fields);

    void OnStart() override;

    void EnablePrompts();
    void MatchArrow();
    void ReleaseToShoot();
    void TurnOffPrompts();
    // The target the prompts are about.
    void SetTarget(skid::Transform* target);

    bool ArePromptsShown() const { return IsShown(m_ftue1); }
    bool IsMatchArrowShown() const { return ArePromptsShown() && IsShown(m_matchArrow); }
    bool IsReleaseToShootShown() const { return ArePromptsShown() && IsShown(m_releaseToShoot); }

private:
    static void SetShown(const skid::ObjectRef<skid::GameObject>& object, bool shown);
    static bool IsShown(const skid::ObjectRef<skid::GameObject>& object);

    skid::ObjectRef<skid::GameObject> m_ftue1;
    skid::ObjectRef<skid::GameObject> m_hand;
    skid::ObjectRef<skid::GameObject> m_matchArrow;
    skid::ObjectRef<skid::GameObject> m_releaseToShoot;
    skid::ObjectRef<skid::GameObject> m_target;
};

}  // namespace QNGameplay
