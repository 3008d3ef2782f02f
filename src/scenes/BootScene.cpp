#include "scenes/BootScene.h"

#include "boot/Bootstrap.h"
#include "platform/scene/Scene.h"
#include "progression/ProjectSaveDataInterface.h"
#include "scenes/FrameworkPopupTemplates.h"
#include "scenes/GameScene.h"

namespace QNScenes {

namespace {
QNGameplay::ProjectSaveDataInterface s_projectSaveData;
}  // namespace

void RegisterBootScene(skid::Resources& resources, const BootSceneSetup& setup) {
    // The core UI configuration names these; start-up hands them to the core UI and the gate.
    RegisterFrameworkPopupTemplates(resources);
    resources.RegisterScene(BOOT_SCENE, [setup](skid::Scene& scene) {
        QNCore::BootstrapConfig config;
        config.dataDirectory = setup.dataDirectory;
        config.assetsDirectory = setup.assetsDirectory;
        config.device = setup.device;
        config.saveDataInterface = &s_projectSaveData;

        skid::GameObject* boot = scene.CreateGameObject(BOOTSTRAP_OBJECT);
        boot->SetActive(false);
        boot->AddComponent<QNCore::Bootstrap>(std::move(config));
        boot->SetActive(true);
        // Switching the start-up object on has created every service: the game's objects, built
        // now, find them all from their first hook on.
        BuildGameObjects(scene, {setup.assetsDirectory});
    });
}

}  // namespace QNScenes
