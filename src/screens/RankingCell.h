#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/vec4.hpp>

#include <string>

namespace skid::ui {
class Image;
class Text;
}  // namespace skid::ui

namespace QNGameplay {

class RankedPlayer;

// One row of a ranking table: a car's place, name and (optionally) points, coloured for the local
// player and for the podium.
class RankingCell final : public skid::Component {
public:
    struct Fields {
        skid::ui::Text* nameText = nullptr;
        skid::ui::Text* pointsText = nullptr;  // optional
        skid::ui::Text* positionText = nullptr;
        skid::ui::Image* background = nullptr;
        skid::ui::Image* icon = nullptr;
    };
    // Designer values.
    struct Style {
        std::string pointsFormat = "{0}pts";  // localised, {0} the points
        int fontSizeChangePerPosition = 0;    // canvas units smaller per place down
        bool colorLocalPlayerDifferent = false;
        glm::vec4 otherBackgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
        glm::vec4 playerBackgroundColor{0.5f, 0.5f, 0.5f, 1.0f};
        glm::vec4 otherTextColor{0.0f, 0.0f, 0.0f, 1.0f};
        glm::vec4 playerTextColor{0.5f, 0.5f, 0.5f, 1.0f};
        bool colorWinningPositions = true;
        glm::vec4 firstColor{1.0f, 0.92f, 0.016f, 1.0f};  // yellow
        glm::vec4 secondColor{0.5f, 0.5f, 0.5f, 1.0f};    // grey
        glm::vec4 thirdColor{1.0f, 0.0f, 1.0f, 1.0f};     // magenta
        glm::vec4 normalColor{0.0f, 0.0f, 0.0f, 1.0f};
        // Localisation key of the name the local player's row shows (empty: the entry's own name).
        std::string localPlayerNameKey;
    };

    void Configure(const Fields& fields, const Style& style);
    const Style& GetStyle() const { return m_style; }

    // Fills the row with `player` at the 0-based `position`.
    void Init(const RankedPlayer& player, int position);

private:
    std::string DisplayName(const RankedPlayer& player) const;

    skid::ObjectRef<skid::ui::Text> m_nameText;
    skid::ObjectRef<skid::ui::Text> m_pointsText;
    skid::ObjectRef<skid::ui::Text> m_positionText;
    skid::ObjectRef<skid::ui::Image> m_background;
    skid::ObjectRef<skid::ui::Image> m_icon;
    Style m_style;
    int m_nameFontSize =
        0;  // the name's designed size (its largest when fitted), before the per-place reduction
};

}  // namespace QNGameplay
