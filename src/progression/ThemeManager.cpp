/*
 * Turns the settings' ordered identifiers into indices into the designer's themes, finds the theme
 * for the track index, and paints the registered renderers and the sky camera with it. The themes
 * and the order may arrive in either sequence, since both setters rebuild the index list.
 * Renderers are painted by a single coroutine that waits for the track, while a restart repaints
 * just the sky, at once. New settings change the list but paint nothing by themselves.
 */
#include "progression/ThemeManager.h"

#include "core/Tessam.h"
#include "gameplay/GameplayEvents.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"
#include "settings/GameplaySettings.h"
#include "settings/OrderedClientEntry.h"
#include "track/TrackManager.h"

#include <algorithm>

namespace QNGameplay {

void ThemeManager::Init() {
    m_onGameSettingsUpdated =
        QNSettings::GameSettingsEvents::GameSettingsUpdated.Subscribe([this] { SetThemeList(); });
    m_onRestartedGame = GameplayEvents::RestartedGame.Subscribe([this] { RecolourTheSky(); });
    m_onTrackLoaded = TrackManager::SubscribeTrackLoaded([this] { OnTrackLoaded(); });
}

void ThemeManager::OnStart() {
    // The list comes first: if the track is ready already, recolouring needs a current theme
    // straight away.
    SetThemeList();
    RecolourObjects();
}

void ThemeManager::OnDestroy() {
    m_onGameSettingsUpdated.Disconnect();
    m_onRestartedGame.Disconnect();
    m_onTrackLoaded.Disconnect();
}

void ThemeManager::SetAllThemes(std::vector<Theme> themes) {
    m_allThemes = std::move(themes);
    // The sorted list holds positions in the vector just replaced, so it is stale until rebuilt.
    RebuildSortedThemes();
}

// Skips an identifier that has no theme: themes A, B, C with the order A, X, C give the indices 0
// and 2. If two themes share an identifier, the first one is used.
void ThemeManager::RebuildSortedThemes() {
    m_sortedThemes.clear();
    for (const std::string& id : m_themeOrder) {
        const auto found = std::find_if(m_allThemes.begin(), m_allThemes.end(),
                                        [&](const Theme& theme) { return theme.clientID == id; });
        if (found != m_allThemes.end())
            m_sortedThemes.push_back(static_cast<size_t>(found - m_allThemes.begin()));
    }
}

void ThemeManager::SetThemeList() {
    const auto settings = QNCore::Tessam::GetGameSettings();
    SetThemeList(settings ? settings->themeSettings.get() : nullptr);
}

void ThemeManager::SetThemeList(const QNSettings::ThemeSettings* settings) {
    m_themeOrder.clear();
    if (settings) {
        for (const auto& entry : QNSettings::OrderedClientEntry::SortedByOrder(settings->themes)) {
            if (!GetFromAllThemes(entry->clientID))
                skid::Log::Warn("theme settings: no theme \"{}\" in this build; left out", entry->clientID);
            // Kept even when no theme matches, so a later SetAllThemes that brings the theme puts
            // it in its proper place.
            m_themeOrder.push_back(entry->clientID);
        }
    }
    RebuildSortedThemes();
}

const Theme* ThemeManager::Get(int32_t index) const {
    const auto count = static_cast<int32_t>(m_sortedThemes.size());
    if (m_loop) {
        // In C++ the remainder takes the sign of the dividend, hence the added count: with 3
        // themes, -1 gives (-1 + 3) % 3 = 2, and 7 gives (1 + 3) % 3 = 1.
        if (count > 0) index = ((index % count) + count) % count;
    } else if (m_clamp && count > 0) {
        index = std::clamp(index, 0, count - 1);
    }
    // An index the list does not reach (an empty list, or beyond it without looping) has no theme.
    if (index < 0 || index >= count) return nullptr;
    // Points into m_allThemes, so the result must not be kept across a call to SetAllThemes.
    return &m_allThemes[m_sortedThemes[static_cast<size_t>(index)]];
}

const Theme* ThemeManager::GetCurrent() const {
    return Get(TrackManager::GetIndex());
}

std::string ThemeManager::GetCurrentThemeID() const {
    const Theme* theme = GetCurrent();
    return theme ? theme->clientID : std::string();
}

const Theme* ThemeManager::GetFromAllThemes(std::string_view clientID) const {
    for (const Theme& theme : m_allThemes)
        if (theme.clientID == clientID) return &theme;
    return nullptr;
}

void ThemeManager::AddRecolourTarget(RecolourType type, skid::MeshRenderer* renderer) {
    if (!renderer || type == RecolourType::SKY_BOX) return;  // the sky is the camera's
    m_targets.push_back({type, renderer});
}

void ThemeManager::SetSkyCamera(skid::Camera* camera) {
    m_skyCamera = camera;
}

void ThemeManager::RecolourTheSky() {
    const Theme* theme = GetCurrent();
    skid::Camera* camera = m_skyCamera ? m_skyCamera.Get() : skid::Camera::Main();
    if (theme && camera) camera->SetBackgroundColor(theme->m_skybox);
}

void ThemeManager::RecolourObjects() {
    // A track loaded during an earlier wait replaces that wait, so two coroutines never recolour
    // side by side.
    if (m_recolouring.Valid()) StopCoroutine(m_recolouring);
    m_recolouring = StartCoroutine(RecolourWhenTrackIsReady());
}

void ThemeManager::OnTrackLoaded() {
    RecolourObjects();
}

skid::Coroutine ThemeManager::RecolourWhenTrackIsReady() {
    co_await skid::WaitUntil{[this] { return !m_trackReady || m_trackReady(); }};
    // The theme is looked up after the wait, so a track index or theme list that changed in the
    // meantime counts.
    ApplyToTargets();
    RecolourTheSky();
}

void ThemeManager::ApplyToTargets() {
    // Must come before the loop below, which dereferences each renderer without a check.
    std::erase_if(m_targets, [](const Target& target) { return !target.renderer; });
    const Theme* theme = GetCurrent();
    if (!theme) return;
    for (const Target& target : m_targets) target.renderer->SetColor(theme->ColourFor(target.type));
}

}  // namespace QNGameplay
