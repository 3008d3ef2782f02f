/*
 * Maps a recolour type to one of the theme's colours, returned as a reference that is valid only
 * as long as the theme itself.
 */
#include "progression/Theme.h"

namespace QNGameplay {

const glm::vec4& Theme::ColourFor(RecolourType type) const {
    switch (type) {
        case RecolourType::LEFT_WALL:
            return m_leftWall;
        case RecolourType::RIGHT_WALL:
            return m_rightWall;
        case RecolourType::TRACK:
            return m_track;
        case RecolourType::TRACK_BASE:
            return m_trackBase;
        case RecolourType::SKY_BOX:
            return m_skybox;
        case RecolourType::WATER_COLOUR:
            return m_waterColour;
    }
    // Reached only by a value that is no enumerator, such as a bad cast.
    return m_track;
}

}  // namespace QNGameplay
