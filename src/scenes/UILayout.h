#pragma once

#include "core/Tessam.h"
#include "platform/math/AnimationCurve.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/animation/UIAnimator.h"
#include "ui/popups/PopUpBase.h"

#include <glm/glm.hpp>

#include <string>

// Small builders the scene and template code lays out its interface with, in canvas units of the
// 540 x 960 reference screen.
namespace QNScenes::Layout {

// A child with a rectangle of `size` at `position` from its parent's anchor.
inline skid::GameObject* Element(skid::GameObject& parent, const char* name, glm::vec2 position,
                                 glm::vec2 size) {
    skid::GameObject* element = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    auto* rect = element->AddComponent<skid::ui::RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return element;
}

inline skid::ui::Text* Label(skid::GameObject& parent, const char* name, glm::vec2 position, glm::vec2 size,
                             int fontSize, const glm::vec4& colour = glm::vec4(1.0f)) {
    auto* text = Element(parent, name, position, size)->AddComponent<skid::ui::Text>();
    text->SetFontSize(fontSize);
    text->SetColor(colour);
    return text;
}

// A text the player reads in their language; the key itself where the texts lack it.
inline std::string Localised(const char* key) {
    std::string text = QNCore::Tessam::GetLocalisedText(key);
    return text.empty() ? key : text;
}

// From `from` to `to` over `length` seconds.
inline skid::AnimationCurve Linear(float from, float to, float length) {
    return skid::AnimationCurve::Linear({{0.0f, from}, {length, to}});
}

// A popup's intro (growing from `fromScale`) and outro (shrinking away) on the object at `path`
// under `root` (empty: the root itself), for the animator and the popup's named animations.
inline void AddPopupScaleStates(skid::GameObject& root, const char* path, float fromScale, float introLength,
                                float outroLength) {
    using Popup = QNCore::UI::PopUpBase;
    using skid::ui::AnimatedProperty;
    auto* animator = root.AddComponent<skid::ui::Animator>();
    animator->AddState({.name = Popup::ANIM_INTRO,
                        .length = introLength,
                        .tracks = {{path, AnimatedProperty::SCALE_X, Linear(fromScale, 1.0f, introLength)},
                                   {path, AnimatedProperty::SCALE_Y, Linear(fromScale, 1.0f, introLength)}}});
    animator->AddState({.name = Popup::ANIM_OUTRO,
                        .length = outroLength,
                        .tracks = {{path, AnimatedProperty::SCALE_X, Linear(1.0f, 0.0f, outroLength)},
                                   {path, AnimatedProperty::SCALE_Y, Linear(1.0f, 0.0f, outroLength)}}});
    animator->SetDefaultState(Popup::ANIM_INTRO);
    auto* uiAnimator = root.AddComponent<QNCore::UI::UIAnimator>();
    uiAnimator->AddState(Popup::ANIM_INTRO);
    uiAnimator->AddState(Popup::ANIM_OUTRO);
}

}  // namespace QNScenes::Layout
