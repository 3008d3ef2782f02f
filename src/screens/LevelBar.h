#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace skid::ui {
class Image;
class Text;
}  // namespace skid::ui

namespace QNGameplay {

class Car;

// The race's progress bar: the level's number and a bar filled by how much of the race the
// player's car has covered, from its first flick; full at the finish.
class LevelBar final : public skid::Component {
public:
    static constexpr int m_levelOffset = 1;  // the player counts levels from 1
    static constexpr const char* LEVEL_KEY = "GameScreen.Level";

    void SetPercentBar(skid::ui::Image* bar) { m_percentBar = bar; }
    void SetLevelNumberText(skid::ui::Text* text) { m_levelNumber = text; }
    bool HasPlayerMoved() const { return m_playerMoved; }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void SetFill(float fill);

    skid::ObjectRef<skid::ui::Image> m_percentBar;
    skid::ObjectRef<skid::ui::Text> m_levelNumber;
    skid::ObjectRef<Car> m_playerCar;
    bool m_playerMoved = false;
    skid::Connection m_onRaceOver;
    skid::Connection m_onPlayerFlicked;
};

}  // namespace QNGameplay
