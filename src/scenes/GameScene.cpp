/*
 * Puts the whole game together in one scene and condenses its running state into one number.
 * BuildGameObjects registers templates first, then creates the interface, the economy, the race
 * and the themes, and hands the game manager its boot screen at the end. Much of the wiring goes
 * through singletons, so several calls there matter for the instance they bring up and the order
 * in which they do it. GameStateHash reads the state back through lookups that may find nothing,
 * and leaves out what is absent.
 */
#include "scenes/GameScene.h"
#include "scenes/SoundDesigns.h"
#include "screens/AudioAutoButton.h"

#include "camera/CameraController.h"
#include "cars/Car.h"
#include "cars/RankedPlayer.h"
#include "cars/Ranking.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "platform/storage/Files.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "progression/CarUnlockManager.h"
#include "progression/GameManager.h"
#include "progression/OfflineEarningsClock.h"
#include "progression/SimpleBank.h"
#include "progression/ThemeManager.h"
#include "progression/UpgradeManager.h"
#include "race/GameController.h"
#include "scenes/CarUnlockTemplates.h"
#include "scenes/EconomyTemplates.h"
#include "scenes/ScreenTemplates.h"
#include "scenes/Themes.h"
#include "screens/ProgressionPopUps.h"
#include "track/TrackCatalogue.h"
#include "track/TrackManager.h"
#include "ui/screens/ScreenManager.h"

namespace QNScenes {
namespace {

// canvas units: the phone screen the layouts are drawn for
constexpr glm::vec2 REFERENCE_RESOLUTION{540.0f, 960.0f};

skid::ui::Canvas* BuildRootCanvas(skid::Scene& scene) {
    skid::GameObject* object = scene.CreateGameObject(ROOT_CANVAS_OBJECT);
    scene.KeepAcrossLoads(object);
    auto* canvas = object->AddComponent<skid::ui::Canvas>();
    auto* scaler = object->AddComponent<skid::ui::CanvasScaler>();
    // The smaller of the two ratios sets the scale: a 1080 x 1080 window gives 2 across and 1.125
    // down, so the scale is 1.125 and the canvas measures 960 x 960 units.
    scaler->SetReferenceResolution(REFERENCE_RESOLUTION);
    // The portrait layout is seen whole in a window of any shape: a wider window shows more of the
    // world at its sides, a taller one more above and below.
    scaler->SetScreenMatchMode(skid::ui::CanvasScaler::ScreenMatchMode::EXPAND);
    UI::ScreenManager::Instance()->SetRootCanvas(canvas);
    object->AddComponent<QNUserInterface::AudioAutoButton>();
    return canvas;
}

void DressWithThemes(const RaceObjects& race) {
    QNGameplay::ThemeManager* themes = QNGameplay::ThemeManager::Instance();
    themes->SetAllThemes(Themes::All());
    using QNGameplay::RecolourType;
    // The order is the contract: index 0 is the left wall, index 1 the right. With another count
    // neither wall becomes a recolour target.
    if (race.track.wallRenderers.size() == 2) {
        themes->AddRecolourTarget(RecolourType::LEFT_WALL, race.track.wallRenderers[0]);
        themes->AddRecolourTarget(RecolourType::RIGHT_WALL, race.track.wallRenderers[1]);
    }
    themes->AddRecolourTarget(RecolourType::TRACK, race.track.surfaceRenderer);
    themes->AddRecolourTarget(RecolourType::TRACK_BASE, race.track.trackBaseRenderer);
    themes->AddRecolourTarget(RecolourType::WATER_COLOUR, race.water);
    themes->SetSkyCamera(race.camera ? race.camera->Camera() : nullptr);
    // The check outlives this function, so it holds a reference that can tell when the spline is
    // gone; it then answers false instead of reading a dead object.
    skid::ObjectRef<skid::Spline> spline(race.spline);
    themes->SetTrackReadyCheck([spline] { return spline && spline->IsInitialized(); });
}

// FNV-1a over the bytes of each value in turn.
class Digest {
public:
    // Hashes the value's memory as it stands, so pass types without padding or pointers, or equal
    // states may differ. The width of the type counts too, as does the sign of a zero.
    template <typename T>
    void Add(const T& value) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof(T); ++i) m_hash = (m_hash ^ bytes[i]) * 1099511628211ull;
    }
    // The length closes the text, so a shifted boundary shows: "ab" then "c" feeds a, b, 2, c, 1,
    // while "a" then "bc" feeds a, 1, b, c, 2.
    void Add(const std::string& text) {
        for (char c : text) Add(c);
        Add(text.size());
    }
    uint64_t Value() const { return m_hash; }

private:
    uint64_t m_hash = 14695981039346656037ull;
};

}  // namespace

uint64_t GameStateHash(skid::Scene& scene) {
    Digest digest;
    const skid::TimeState& time = scene.GetEngine().GetTimeState();
    digest.Add(time.frameCount);
    digest.Add(time.fixedStepCount);
    const QNGameplay::GameController* controller = QNGameplay::GameController::Find();
    if (controller)
        if (const QNGameplay::Car* car = controller->GetCar()) {
            const skid::Transform& transform = car->GetTransform();
            digest.Add(transform.GetPosition());
            digest.Add(transform.GetRotation());
            if (const skid::Rigidbody* body = car->GetRigidbody()) digest.Add(body->GetVelocity());
            // The cast fixes the state at four bytes, whatever type lies under the enum.
            digest.Add(static_cast<int32_t>(car->State()));
        }
    // Players are added in the order the ranking lists them, so the same names and points in
    // another order give another digest.
    for (const QNGameplay::RankedPlayer* player : QNGameplay::Ranking::RankedPlayers()) {
        digest.Add(player->GetName());
        digest.Add(player->Points());
    }
    if (const QNGameplay::SimpleBank* bank = QNGameplay::SimpleBank::Find()) digest.Add(bank->Money());
    digest.Add(QNGameplay::TrackManager::GetIndex());
    return digest.Value();
}

GameObjects BuildGameObjects(skid::Scene& scene, const GameSceneSetup& setup) {
    skid::Resources& resources = scene.GetEngine().GetResources();
    RegisterEconomyTemplates(resources);
    RegisterCarUnlockTemplates(resources);
    RegisterScreenTemplates(resources);

    GameObjects made;
    // The result is dropped here and in the similar calls below; they are made to bring the
    // instances up in this order.
    skid::ui::EventSystem::Instance();
    BuildGameSoundPlayer(scene);
    made.rootCanvas = BuildRootCanvas(scene);

    QNGameplay::SimpleBank::Instance();
    QNGameplay::UpgradeManager::Instance();
    QNGameplay::OfflineEarningsClock::Instance();
    QNGameplay::ProgressionPopUps::Instance();
    CreateCarUnlockManager(scene);

    made.race = BuildRaceObjects(scene);
    QNGameplay::Ranking::Instance();
    QNGameplay::TrackManager* tracks = QNGameplay::TrackManager::Instance();
    if (!setup.assetsDirectory.empty())
        tracks->SetCatalogue(QNGameplay::TrackCatalogue::Load(skid::Files(setup.assetsDirectory)));
    // Needs the renderers, water, camera and spline that BuildRaceObjects has just returned, so it
    // cannot move above that call.
    DressWithThemes(made.race);

    // Last: its start puts up the logo, whose button leads into the launch routing (for a new
    // player, the first race), when everything above has started.
    QNGameplay::GameManager::Instance()->SetBootScreen(LOGO_SCREEN_TEMPLATE);
    return made;
}

}  // namespace QNScenes
