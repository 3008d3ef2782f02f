#pragma once

#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"
#include "platform/scene/Resources.h"
#include "ui/screens/Screen.h"

#include <glm/vec2.hpp>

#include <map>
#include <string>
#include <vector>

namespace skid::ui {
class Canvas;
class CanvasScaler;
}  // namespace skid::ui

namespace UI {

// The stack of full-screen screens on the root canvas; the top one is the current screen. A new
// screen is made from the template of the given resource name and is active from creation; the
// screen it covers is hidden, and screens that leave the stack are destroyed at the swap that
// follows. Every operation that creates a screen returns it (none when the template is missing or
// has no Screen, and then the stack is left as it was).
class ScreenManager final : public skid::MonoSingleton<ScreenManager> {
public:
    // The canvas screens are created on (and its scaler).
    void SetRootCanvas(skid::ui::Canvas* canvas);

    // Puts a new screen on top. With pushBehind it takes the current screen's drawing position.
    Screen* PushScreen(const std::string& screenName, bool pushBehind = false);
    // Takes the current screen off and puts the new one in its place. An empty stack is a mistake of
    // the caller: it is logged and nothing happens.
    Screen* ReplaceScreen(const std::string& screenName, bool pushBehind = false);
    // Takes screens off until `stackLevel` are left (all of them for 0), then puts the new one on.
    Screen* ReplaceScreenAtStackLevel(const std::string& screenName, int stackLevel);
    Screen* ReplaceAllScreens(const std::string& screenName) {
        return ReplaceScreenAtStackLevel(screenName, 0);
    }
    // Takes the current screen off; the one below is shown again. Logged and ignored on an empty stack.
    void PopScreen();

    // The same with a template given directly (`name` names the copy).
    Screen* PushScreen(const std::string& name, const skid::Resources::TemplateBuilder& screenTemplate,
                       bool pushBehind);
    Screen* ReplaceScreen(const std::string& name, const skid::Resources::TemplateBuilder& screenTemplate,
                          bool pushBehind);
    Screen* ReplaceScreenAtStackLevel(const std::string& name,
                                      const skid::Resources::TemplateBuilder& screenTemplate, int stackLevel);

    // None when the stack is empty.
    Screen* GetCurrentScreen() const;
    // Bottom first.
    std::vector<Screen*> GetScreenStack() const;
    int GetScreenStackCount() const { return static_cast<int>(m_screenStack.size()); }
    // The Screen of the template with this resource name, from an inactive model copy kept for such
    // questions; none when there is no such template or it has no Screen.
    Screen* GetScreenModel(const std::string& screenName);
    skid::ui::Canvas* GetCanvas() const;
    // canvas units: the scaler's reference resolution, or the canvas's own size without a scaler
    glm::vec2 GetCanvasRefResolution() const;
    // canvas units: the size of the canvas's rectangle
    glm::vec2 GetCanvasResolution() const;

private:
    enum class Operation { PUSH, REPLACE, REPLACE_AT_LEVEL };

    template <typename Create>
    Screen* Change(Operation operation, bool pushBehind, int stackLevel, Create&& create);
    Screen* Adopt(skid::GameObject* copy);
    void QueueTopForDestruction();
    void DoScreenSwap(Screen* prevScreen, Screen* newScreen);

    skid::ObjectRef<skid::ui::Canvas> m_canvas;
    skid::ObjectRef<skid::ui::CanvasScaler> m_canvasScaler;
    std::vector<skid::ObjectRef<Screen>> m_screenStack;
    std::vector<skid::ObjectRef<Screen>> m_screensToDestory;
    skid::ObjectRef<skid::GameObject> m_models;                     // inactive holder of the model copies
    std::map<std::string, skid::ObjectRef<Screen>> m_screenModels;  // by resource name
};

}  // namespace UI
