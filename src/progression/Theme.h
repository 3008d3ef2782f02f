#pragma once

#include <glm/vec4.hpp>

#include <cstdint>
#include <string>

namespace QNGameplay {

// Which part of the race scene a recolour target is, and so which of the theme's colours it takes.
enum class RecolourType : int32_t {
    LEFT_WALL = 0,
    RIGHT_WALL = 1,
    TRACK = 2,
    TRACK_BASE = 3,
    SKY_BOX = 4,  // the theme manager colours the sky itself
    WATER_COLOUR = 5,
};

// One level's dress: the colours of both walls, the track surface, the track base, the sky and the
// water (its base colour and the colour at its edges). Designer data (src/scenes/Themes), matched
// against the settings by its identifier. Colours are RGBA, each channel 0..1.
class Theme {
public:
    std::string clientID;
    glm::vec4 m_leftWall{1.0f};
    glm::vec4 m_rightWall{1.0f};
    glm::vec4 m_track{1.0f};
    glm::vec4 m_trackBase{1.0f};
    glm::vec4 m_skybox{1.0f};
    glm::vec4 m_waterColour{1.0f};
    glm::vec4 m_waterFres{1.0f};  // the water's edge (Fresnel) colour; the flat renderer shows the base

    // The colour a target of this type is drawn in.
    const glm::vec4& ColourFor(RecolourType type) const;
};

}  // namespace QNGameplay
