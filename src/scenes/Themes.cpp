#include "scenes/Themes.h"

namespace QNScenes {

namespace {

// Colours are RGBA, 0..1; the renderer lights them, so surfaces read darker on their shaded sides.
QNGameplay::Theme SunnyCoast() {
    QNGameplay::Theme theme;
    theme.clientID = Themes::SUNNY_COAST;
    theme.m_leftWall = {0.93f, 0.27f, 0.24f, 1.0f};   // red barrier
    theme.m_rightWall = {0.96f, 0.96f, 0.96f, 1.0f};  // white barrier
    theme.m_track = {0.33f, 0.35f, 0.39f, 1.0f};      // asphalt
    theme.m_trackBase = {0.91f, 0.80f, 0.56f, 1.0f};  // sand
    theme.m_skybox = {0.46f, 0.74f, 0.96f, 1.0f};     // clear midday
    theme.m_waterColour = {0.10f, 0.62f, 0.78f, 0.9f};
    theme.m_waterFres = {0.62f, 0.90f, 0.95f, 1.0f};
    return theme;
}

QNGameplay::Theme DesertDusk() {
    QNGameplay::Theme theme;
    theme.clientID = Themes::DESERT_DUSK;
    theme.m_leftWall = {0.98f, 0.66f, 0.15f, 1.0f};   // amber
    theme.m_rightWall = {0.45f, 0.22f, 0.52f, 1.0f};  // plum
    theme.m_track = {0.47f, 0.33f, 0.27f, 1.0f};      // red clay
    theme.m_trackBase = {0.80f, 0.52f, 0.32f, 1.0f};  // dune
    theme.m_skybox = {0.98f, 0.62f, 0.47f, 1.0f};     // sunset
    theme.m_waterColour = {0.20f, 0.42f, 0.55f, 0.9f};
    theme.m_waterFres = {0.98f, 0.78f, 0.60f, 1.0f};
    return theme;
}

QNGameplay::Theme FrozenNight() {
    QNGameplay::Theme theme;
    theme.clientID = Themes::FROZEN_NIGHT;
    theme.m_leftWall = {0.25f, 0.85f, 0.95f, 1.0f};   // ice blue
    theme.m_rightWall = {0.80f, 0.40f, 0.95f, 1.0f};  // neon violet
    theme.m_track = {0.72f, 0.80f, 0.88f, 1.0f};      // packed snow
    theme.m_trackBase = {0.36f, 0.42f, 0.55f, 1.0f};  // slate
    theme.m_skybox = {0.08f, 0.10f, 0.24f, 1.0f};     // night
    theme.m_waterColour = {0.12f, 0.22f, 0.40f, 0.9f};
    theme.m_waterFres = {0.55f, 0.75f, 0.95f, 1.0f};
    return theme;
}

}  // namespace

std::vector<QNGameplay::Theme> Themes::All() {
    return {SunnyCoast(), DesertDusk(), FrozenNight()};
}

}  // namespace QNScenes
