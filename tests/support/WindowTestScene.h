#pragma once

// A small race-like scene in the game window, shared by the render tests and the window benchmark:
// a straight extruded road ahead of a camera looking down it, a box on its right, a title, a panel
// of names in three scripts and a half-filled bar.

#include "platform/engine/Engine.h"
#include "platform/math/Rotation.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/window/Screenshot.h"
#include "platform/window/Window.h"
#include "platform/window/WindowFrameLoop.h"
#include "platform/window/WindowRenderer.h"

#include <memory>
#include <string>
#include <vector>

namespace skid::testing {

inline constexpr glm::vec4 SKY{0.35f, 0.65f, 0.95f, 1.0f};
inline constexpr glm::vec4 ROAD{0.9f, 0.55f, 0.1f, 1.0f};
inline constexpr glm::vec4 BOX{0.1f, 0.8f, 0.2f, 1.0f};
inline constexpr glm::vec4 BAR{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr const char* TITLE = "Skidline 1st";
inline constexpr const char* NAMES = "李小龙 さくら 김민준";
inline constexpr double FRAME = 1.0 / 60.0;

inline std::shared_ptr<Mesh> BoxMesh(glm::vec3 half) {
    auto mesh = std::make_shared<Mesh>();
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            const glm::vec3 n = axes[axis] * side;
            const glm::vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            const auto base = static_cast<uint32_t>(mesh->positions.size());
            for (glm::vec2 corner :
                 {glm::vec2{-1, -1}, glm::vec2{1, -1}, glm::vec2{1, 1}, glm::vec2{-1, 1}}) {
                mesh->positions.push_back((n + u * corner.x + v * corner.y) * half);
                mesh->normals.push_back(n);
            }
            mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    return mesh;
}

inline GameObject* UIElement(GameObject& parent, const std::string& name, glm::vec2 anchor, glm::vec2 size,
                             glm::vec2 position) {
    GameObject* object = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    auto* rect = object->AddComponent<ui::RectTransform>();
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(anchor);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return object;
}

// The window, its renderer and an engine on a manual clock, one frame of 1/60 s per RunFrames step.
// The engine is its own, or one made before it (a game session's) that outlives it.
struct WindowScene {
    std::unique_ptr<Window> window;
    std::unique_ptr<WindowRenderer> renderer;
    std::unique_ptr<Engine> ownEngine;
    Engine& engine;
    ManualClock clock;
    std::unique_ptr<WindowFrameLoop> loop;

    explicit WindowScene(const WindowOptions& options = {}) : WindowScene(nullptr, options) {}
    explicit WindowScene(Engine& around, const WindowOptions& options = {}) : WindowScene(&around, options) {}
    bool Ready() const { return loop != nullptr; }

    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.Advance(FRAME);
            loop->RunOnce();
        }
    }
    Screenshot Capture() {
        clock.Advance(FRAME);
        return loop->RunAndCapture(1);
    }
    // Screen pixels (from the bottom left) to the picture's (from the top left).
    glm::ivec2 PicturePoint(glm::vec2 screen) const {
        return {static_cast<int>(screen.x), window->GetDrawableSize().y - 1 - static_cast<int>(screen.y)};
    }

private:
    WindowScene(Engine* around, const WindowOptions& options)
        : window(Window::Open(options)),
          ownEngine(around ? nullptr : std::make_unique<Engine>()),
          engine(around ? *around : *ownEngine) {
        if (!window) return;
        renderer = std::make_unique<WindowRenderer>(*window);
        if (!renderer->Initialise()) return;
        engine.SetTargetFrameRate(0);  // as fast as the software renderer goes: no waits in tests
        loop = std::make_unique<WindowFrameLoop>(*window, engine, *renderer, &clock);
    }
};

// A straight road ahead of a camera looking down it, a box on its right, a title, a panel of
// names in three scripts and a half-filled bar.
struct RaceLikeScene {
    SplineExtruder* road = nullptr;
    Camera* camera = nullptr;
    GameObject* box = nullptr;
    GameObject* title = nullptr;
    GameObject* names = nullptr;
    GameObject* bar = nullptr;

    explicit RaceLikeScene(Scene& scene) {
        GameObject* track = scene.CreateGameObject("Track");
        auto* spline = track->AddComponent<Spline>();
        spline->AddPoints(std::vector<glm::vec3>{{0, 0, -10}, {0, 0, 60}, {0, 0, 130}, {0, 0, 200}});
        road = track->AddComponent<SplineExtruder>();
        ExtrusionModule surface;
        surface.crossSection = {{-0.5f, 0.0f}, {0.5f, 0.0f}};
        surface.scale = {12.0f, 1.0f};
        road->SetModules({surface});
        track->AddComponent<MeshRenderer>()->SetColor(ROAD);

        box = scene.CreateGameObject("Box");
        box->AddComponent<MeshFilter>()->SetSharedMesh(BoxMesh({1.0f, 1.0f, 1.0f}));
        box->AddComponent<MeshRenderer>()->SetColor(BOX);
        box->GetTransform().SetPosition({4.0f, 1.0f, 14.0f});

        GameObject* eye = scene.CreateGameObject("Main Camera");
        eye->GetTransform().SetPositionAndRotation({0.0f, 5.0f, -6.0f}, Rotation::Euler(12.0f, 0.0f, 0.0f));
        camera = eye->AddComponent<Camera>();
        camera->SetBackgroundColor(SKY);

        GameObject* canvas = scene.CreateGameObject("Canvas");
        canvas->AddComponent<ui::Canvas>();
        canvas->AddComponent<ui::CanvasScaler>();
        title = UIElement(*canvas, "Title", {0.5f, 1.0f}, {500.0f, 80.0f}, {0.0f, -30.0f});
        auto* text = title->AddComponent<ui::Text>(TITLE);
        text->SetFontSize(56);
        text->SetColor({1, 1, 1, 1});

        GameObject* panel = UIElement(*canvas, "Panel", {0.5f, 0.0f}, {500.0f, 90.0f}, {0.0f, 140.0f});
        panel->AddComponent<ui::Image>()->SetColor({0, 0, 0, 1});
        names = UIElement(*panel, "Names", {0.5f, 0.5f}, {480.0f, 80.0f}, {0.0f, 0.0f});
        auto* nameText = names->AddComponent<ui::Text>(NAMES);
        nameText->SetFontSize(44);
        nameText->SetColor({1, 1, 1, 1});

        bar = UIElement(*canvas, "Bar", {0.0f, 0.0f}, {200.0f, 40.0f}, {20.0f, 20.0f});
        auto* fill = bar->AddComponent<ui::Image>();
        fill->SetColor(BAR);
        fill->SetType(ui::Image::Type::FILLED);
        fill->SetFillAmount(0.5f);
    }
};

}  // namespace skid::testing
