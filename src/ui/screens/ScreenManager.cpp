/*
 * Keeps the stack of screens and changes it in a fixed sequence. Change creates the copy under the
 * root canvas, Adopt checks that it has a Screen, leaving screens move to m_screensToDestory, the
 * new one goes on top, and DoScreenSwap hides the previous screen and destroys the queued ones.
 * PopScreen uses the same last steps without creating anything. The public overloads differ only
 * in the operation and in how the copy is made. SetRootCanvas belongs before the first push, since
 * without a canvas screens are created with no parent.
 */
#include "ui/screens/ScreenManager.h"

#include "platform/log/Log.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace UI {

namespace {
constexpr const char* MODELS_OBJECT_NAME = "ScreenModels";
}

void ScreenManager::SetRootCanvas(skid::ui::Canvas* canvas) {
    m_canvas = canvas;
    // The scaler is looked up only here, so one added to the canvas later goes unnoticed until
    // this is called again.
    m_canvasScaler = canvas ? canvas->GetComponent<skid::ui::CanvasScaler>() : nullptr;
}

Screen* ScreenManager::PushScreen(const std::string& screenName, bool pushBehind) {
    // Capturing by reference is fine because Change runs the function before it returns.
    return Change(Operation::PUSH, pushBehind, 0,
                  [&](skid::Transform* parent) { return GetScene().Instantiate(screenName, parent); });
}

Screen* ScreenManager::ReplaceScreen(const std::string& screenName, bool pushBehind) {
    return Change(Operation::REPLACE, pushBehind, 0,
                  [&](skid::Transform* parent) { return GetScene().Instantiate(screenName, parent); });
}

Screen* ScreenManager::ReplaceScreenAtStackLevel(const std::string& screenName, int stackLevel) {
    return Change(Operation::REPLACE_AT_LEVEL, false, stackLevel,
                  [&](skid::Transform* parent) { return GetScene().Instantiate(screenName, parent); });
}

Screen* ScreenManager::PushScreen(const std::string& name,
                                  const skid::Resources::TemplateBuilder& screenTemplate, bool pushBehind) {
    return Change(Operation::PUSH, pushBehind, 0, [&](skid::Transform* parent) {
        return GetScene().Instantiate(name, screenTemplate, parent);
    });
}

Screen* ScreenManager::ReplaceScreen(const std::string& name,
                                     const skid::Resources::TemplateBuilder& screenTemplate,
                                     bool pushBehind) {
    return Change(Operation::REPLACE, pushBehind, 0, [&](skid::Transform* parent) {
        return GetScene().Instantiate(name, screenTemplate, parent);
    });
}

Screen* ScreenManager::ReplaceScreenAtStackLevel(const std::string& name,
                                                 const skid::Resources::TemplateBuilder& screenTemplate,
                                                 int stackLevel) {
    return Change(Operation::REPLACE_AT_LEVEL, false, stackLevel, [&](skid::Transform* parent) {
        return GetScene().Instantiate(name, screenTemplate, parent);
    });
}

template <typename Create>
Screen* ScreenManager::Change(Operation operation, bool pushBehind, int stackLevel, Create&& create) {
    // Only REPLACE needs a screen to replace. REPLACE_AT_LEVEL accepts an empty stack, so
    // ReplaceAllScreens can also put up the first screen.
    if (operation == Operation::REPLACE && m_screenStack.empty()) {
        skid::Log::Error("screen stack: replace asked with no screen on the stack; nothing changed");
        return nullptr;
    }
    // Read before the stack changes; afterwards the top is the new screen and the one to hide
    // could no longer be found.
    Screen* prevScreen = GetCurrentScreen();
    skid::ui::Canvas* canvas = m_canvas.Get();
    // The copy is made before anything is taken off, so a failure here leaves the stack as it was.
    Screen* screen = Adopt(create(canvas ? &canvas->GetTransform() : nullptr));
    if (!screen) return nullptr;

    skid::Transform& transform = screen->GetTransform();
    // Sibling indices compare only under one parent, and the root canvas may have changed since
    // the previous screen was made. If that screen is at index 0, the new one takes 0 and is drawn
    // before it.
    if (pushBehind && prevScreen && prevScreen->GetTransform().GetParent() == transform.GetParent())
        transform.SetSiblingIndex(prevScreen->GetTransform().GetSiblingIndex());
    switch (operation) {
        case Operation::PUSH:
            break;
        case Operation::REPLACE:
            QueueTopForDestruction();
            break;
        case Operation::REPLACE_AT_LEVEL: {
            // Without the clamp, -1 would turn into a huge size and keep every screen instead of
            // none. With A, B, C and level 1, C and then B are queued and A stays; a level of 3 or
            // more removes nothing, which amounts to a push.
            const size_t keep = static_cast<size_t>(std::max(stackLevel, 0));
            while (m_screenStack.size() > keep) QueueTopForDestruction();
            break;
        }
    }
    m_screenStack.emplace_back(screen);
    DoScreenSwap(prevScreen, screen);
    return screen;
}

Screen* ScreenManager::Adopt(skid::GameObject* copy) {
    if (!copy) return nullptr;  // the scene has said which template is missing
    Screen* screen = copy->GetComponent<Screen>();
    if (!screen) {
        // A copy that is no screen would sit on the canvas with nothing able to remove it.
        skid::Log::Error("screen stack: \"{}\" has no Screen; it is not shown", copy->GetName());
        GetScene().Destroy(copy);
        return nullptr;
    }
    // Activated whatever state the template left it in.
    copy->SetActive(true);
    return screen;
}

// Moves the top screen to the queue without destroying it, so the caller can still use its pointer
// in the swap. The stack must not be empty, since back() would be undefined; each caller checks
// the size first.
void ScreenManager::QueueTopForDestruction() {
    m_screensToDestory.push_back(m_screenStack.back());
    m_screenStack.pop_back();
}

void ScreenManager::PopScreen() {
    if (m_screenStack.empty()) {
        skid::Log::Error("screen stack: pop asked with no screen on the stack; nothing changed");
        return;
    }
    Screen* prevScreen = GetCurrentScreen();
    QueueTopForDestruction();
    Screen* newScreen = GetCurrentScreen();
    // Null when the last screen was popped; the stack is then simply empty.
    if (newScreen) newScreen->GetGameObject().SetActive(true);
    DoScreenSwap(prevScreen, newScreen);
}

void ScreenManager::DoScreenSwap(Screen* prevScreen, Screen* newScreen) {
    // Only the previous top needs hiding: screens further down were hidden when they were covered.
    if (prevScreen && prevScreen != newScreen) prevScreen->GetGameObject().SetActive(false);
    // The queue is moved to a local first, so a stack change set off by a Destroy would fill a
    // fresh queue instead of altering the list being walked. The clear() is there because a
    // moved-from vector has no guaranteed content.
    std::vector<skid::ObjectRef<Screen>> leaving = std::move(m_screensToDestory);
    m_screensToDestory.clear();
    for (const skid::ObjectRef<Screen>& screen : leaving)
        if (Screen* gone = screen.Get()) GetScene().Destroy(&gone->GetGameObject());
}

Screen* ScreenManager::GetCurrentScreen() const {
    return m_screenStack.empty() ? nullptr : m_screenStack.back().Get();
}

std::vector<Screen*> ScreenManager::GetScreenStack() const {
    std::vector<Screen*> screens;
    // An entry is null if its screen was destroyed other than through this stack, so callers must
    // allow for nulls.
    for (const skid::ObjectRef<Screen>& screen : m_screenStack) screens.push_back(screen.Get());
    return screens;
}

Screen* ScreenManager::GetScreenModel(const std::string& screenName) {
    if (!m_models) {
        skid::GameObject* models = GetScene().CreateGameObject(MODELS_OBJECT_NAME, &GetTransform());
        // The holder is inactive, so model copies beneath it are not active in the hierarchy,
        // whatever their own state.
        models->SetActive(false);
        m_models = models;
    }
    // Looking up with [] adds an empty entry on the first request. Failed requests leave it empty,
    // so each later one tries the template again; a model that has since been destroyed is
    // likewise made anew.
    if (Screen* cached = m_screenModels[screenName].Get()) return cached;
    skid::GameObject* copy = GetScene().Instantiate(screenName, &m_models->GetTransform());
    if (!copy) return nullptr;
    Screen* screen = copy->GetComponent<Screen>();
    if (!screen) GetScene().Destroy(copy);
    m_screenModels[screenName] = screen;
    return screen;
}

skid::ui::Canvas* ScreenManager::GetCanvas() const {
    return m_canvas.Get();
}

glm::vec2 ScreenManager::GetCanvasRefResolution() const {
    if (const skid::ui::CanvasScaler* scaler = m_canvasScaler.Get()) return scaler->GetReferenceResolution();
    return GetCanvasResolution();
}

glm::vec2 ScreenManager::GetCanvasResolution() const {
    const skid::ui::Canvas* canvas = m_canvas.Get();
    if (!canvas) return glm::vec2(0.0f);
    // No rectangle gives a zero size, the same answer as no canvas.
    const std::optional<skid::ui::Rect> rect = skid::ui::UILayout::CanvasRect(canvas->GetGameObject());
    return rect ? rect->size : glm::vec2(0.0f);
}

}  // namespace UI
