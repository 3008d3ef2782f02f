#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"
#include "progression/Theme.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skid {
class Camera;
class MeshRenderer;
}  // namespace skid

namespace QNSettings {
class ThemeSettings;
}

namespace QNGameplay {

// Dresses each level in a theme. The themes in play are the designer's themes that the settings
// name, in the settings' order (rebuilt at start and whenever the settings change); a level's
// theme cycles through them. Whenever a track is loaded the current theme recolours the scene's
// targets (walls, track, track base, water) once the track reports it is ready, and the sky: the
// sky camera's background colour (the main camera unless told otherwise).
//
// The race scene tells the manager its targets; targets that are destroyed are dropped.
class ThemeManager : public skid::MonoSingleton<ThemeManager> {
public:
    void Init() override;
    void OnStart() override;
    void OnDestroy() override;

    // The designer's themes (m_allThemes); the themes in play are rebuilt from them.
    void SetAllThemes(std::vector<Theme> themes);
    const std::vector<Theme>& GetAllThemes() const { return m_allThemes; }
    // The themes in play from the game settings (Tessam), or from `settings` (none: no theme).
    void SetThemeList();
    void SetThemeList(const QNSettings::ThemeSettings* settings);
    size_t GetThemeCount() const { return m_sortedThemes.size(); }

    // How a level index beyond the list maps onto it: looping (the default) takes it modulo the
    // count; else clamping keeps it within the list; else it stays as it is (and finds no theme).
    void SetLoop(bool loop) { m_loop = loop; }
    void SetClamp(bool clamp) { m_clamp = clamp; }

    // The theme for a level index; none when the list has no theme for it (an empty list).
    const Theme* Get(int32_t index) const;
    // The theme of the player's level.
    const Theme* GetCurrent() const;
    // The current theme's identifier for the race's analytics ("theme_id"); empty without one.
    std::string GetCurrentThemeID() const;
    const Theme* GetFromAllThemes(std::string_view clientID) const;

    void AddRecolourTarget(RecolourType type, skid::MeshRenderer* renderer);
    void ClearRecolourTargets() { m_targets.clear(); }
    // None: the scene's main camera.
    void SetSkyCamera(skid::Camera* camera);
    // Whether the track's meshes are built (the race spline is initialised); recolouring waits for
    // it, checking once per frame. None: always ready.
    void SetTrackReadyCheck(std::function<bool()> ready) { m_trackReady = std::move(ready); }

    void RecolourTheSky();
    // Recolours every target and the sky with the current theme as soon as the track is ready.
    void RecolourObjects();

private:
    void RebuildSortedThemes();
    skid::Coroutine RecolourWhenTrackIsReady();
    void ApplyToTargets();
    void OnTrackLoaded();

    struct Target {
        RecolourType type;
        skid::ObjectRef<skid::MeshRenderer> renderer;
    };

    std::vector<Theme> m_allThemes;
    std::vector<std::string> m_themeOrder;  // the settings' identifiers, in order
    std::vector<size_t> m_sortedThemes;     // into m_allThemes
    bool m_loop = true;
    bool m_clamp = false;
    std::vector<Target> m_targets;
    skid::ObjectRef<skid::Camera> m_skyCamera;
    std::function<bool()> m_trackReady;
    skid::CoroutineHandle m_recolouring;
    skid::Connection m_onGameSettingsUpdated;
    skid::Connection m_onRestartedGame;
    skid::Connection m_onTrackLoaded;
};

}  // namespace QNGameplay
