/*
 * Combines the groups on an object and its ancestors into one answer per query. Nothing is cached,
 * so a change to a group or to the hierarchy counts from the next query. Disabled groups are
 * skipped, and where no group applies the answers stay true, true and 1.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace skid::ui {

void CanvasGroup::SetAlpha(float alpha) {
    // std::clamp would let a NaN through, hence the test; infinities end up at 0 or 1.
    if (!std::isnan(alpha)) m_alpha = std::clamp(alpha, 0.0f, 1.0f);
}

void CanvasGroup::Show() {
    m_alpha = 1.0f;
    m_interactable = true;
    m_blocksRaycasts = true;
}

void CanvasGroup::Hide() {
    m_alpha = 0.0f;
    m_interactable = false;
    m_blocksRaycasts = false;
}

namespace {
template <typename Visit>
void ForEachGroupAbove(const GameObject& object, Visit&& visit) {
    for (const Transform* t = &object.GetTransform(); t; t = t->GetParent())
        for (const CanvasGroup* group : t->GetGameObject().GetComponents<CanvasGroup>())
            if (group->IsEnabled()) visit(*group);
}
}  // namespace

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
    bool allowed = true;
    ForEachGroupAbove(object, [&](const CanvasGroup& group) { allowed = allowed && group.m_interactable; });
    return allowed;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& object) {
    bool allowed = true;
    ForEachGroupAbove(object, [&](const CanvasGroup& group) { allowed = allowed && group.m_blocksRaycasts; });
    return allowed;
}

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float alpha = 1.0f;
    // Two nested groups at 0.5 each give 0.25.
    ForEachGroupAbove(object, [&](const CanvasGroup& group) { alpha *= group.m_alpha; });
    return alpha;
}

}  // namespace skid::ui
