/*
 * Turns the active interface of a scene into a flat, sorted list of drawing commands. Collect
 * visits the objects on the canvases, works out each one's rectangle, group alpha and control
 * tint, and makes a command for each image, text or scene view that would be visible. The commands
 * are gathered with their draw keys and sorted at the end, after which the keys are dropped.
 * Nothing is kept between calls, so the list has to be collected again each frame.
 */
#include "platform/window/UIDrawList.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasTraversal.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SceneView.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace skid {

namespace {

using ui::Image;

// Keeps the sort key beside its command until the order is settled; the painter's list does not
// carry it.
struct Placed {
    ui::DrawKey key;
    UIDrawCommand command;
};

// The control held down now, without creating an event system where the scene has none.
const ui::Selectable* PressedControl() {
    ui::EventSystem* events = ui::EventSystem::Find();
    return events ? events->GetPressedControl() : nullptr;
}

// Looks for a control on the object itself, not on its parents, so an image on a child of a button
// keeps its own colour. A control that is not interactable gets the disabled tint even while it is
// held down. White leaves the colour unchanged when multiplied.
glm::vec4 ControlTint(const GameObject& object, const ui::Selectable* pressed) {
    const ui::Selectable* control = object.GetComponent<ui::Selectable>();
    if (!control) return glm::vec4(1.0f);
    if (!control->IsInteractable()) return UIDrawList::DISABLED_TINT;
    if (control == pressed) return UIDrawList::PRESSED_TINT;
    return glm::vec4(1.0f);
}

// A linear fill is drawn by shrinking the rectangle, a radial one by changing the kind and leaving
// the rectangle whole. For x from 0 to 200, a horizontal fill of 0.25 ends at 50; for y from 860
// to 960, a vertical fill of 0.5 starts at 910.
UIDrawCommand ImageCommand(const Image& image, glm::vec2 min, glm::vec2 max) {
    UIDrawCommand command;
    command.min = min;
    command.max = max;
    if (image.GetType() != Image::Type::FILLED) return command;
    const float fill = image.GetFillAmount();
    // Stored for the shrunken rectangles too, because Collect drops a command whose fill is 0.
    command.fill = fill;
    switch (image.GetFillMethod()) {
        case Image::FillMethod::HORIZONTAL:  // grows from the left
            command.max.x = min.x + (max.x - min.x) * fill;
            break;
        case Image::FillMethod::VERTICAL:  // grows from the bottom (the larger y here)
            command.min.y = max.y - (max.y - min.y) * fill;
            break;
        case Image::FillMethod::RADIAL_360:
            command.kind = UIDrawCommand::Kind::RADIAL;
            break;
    }
    return command;
}

// How much the element is scaled on screen beyond the canvas's own scale (animated banners grow
// their texts with them).
float ElementScale(const GameObject& object, const ui::Rect& screenRect, float pixelsPerUnit) {
    const ui::RectTransform* rect = object.GetComponent<ui::RectTransform>();
    const std::optional<glm::vec2> size = rect ? rect->GetSize() : std::nullopt;
    // Without a usable size there is nothing to compare with, and this also keeps the division
    // below from dividing by zero.
    if (!size || !(size->y > 0.0f) || !(pixelsPerUnit > 0.0f)) return 1.0f;
    // An element 60 units high at 2 pixels per unit should cover 120 pixels; if it covers 180, the
    // result is 1.5.
    return screenRect.size.y / (size->y * pixelsPerUnit);
}

}  // namespace

std::vector<UIDrawCommand> UIDrawList::Collect(const Scene& scene) {
    std::vector<Placed> placed;
    // Looked up once, so the whole list is built against the same pressed control.
    const ui::Selectable* pressed = PressedControl();
    ui::ForEachOnCanvas(scene, [&](GameObject& object, const ui::DrawKey& key) {
        const std::vector<ui::Graphic*> graphics = object.GetComponents<ui::Graphic>();
        if (graphics.empty()) return;
        const std::optional<ui::Rect> rect = ui::UILayout::ScreenRect(object);
        const ui::Canvas* root = ui::UILayout::RootCanvasOf(object);
        if (!rect || !root) return;
        const float alpha = ui::CanvasGroup::EffectiveAlpha(object);
        if (!(alpha > 0.0f)) return;

        // Screen pixels count from the bottom left; the painter's from the top left.
        const float surfaceHeight = root->GetPixelSize().y;
        // The flip swaps the vertical edges: the upper edge on screen becomes the smaller y. On a
        // surface 960 high, y from 20 to 60 becomes 900 to 940.
        const glm::vec2 min{rect->min.x, surfaceHeight - rect->Max().y};
        const glm::vec2 max{rect->Max().x, surfaceHeight - rect->min.y};
        const glm::vec4 tint = ControlTint(object, pressed);

        for (const ui::Graphic* graphic : graphics) {
            if (!graphic->IsEnabled()) continue;
            UIDrawCommand command;
            if (const auto* image = dynamic_cast<const Image*>(graphic)) {
                command = ImageCommand(*image, min, max);
                command.color = graphic->GetColor() * tint;
            } else if (const auto* text = dynamic_cast<const ui::Text*>(graphic)) {
                command.kind = UIDrawCommand::Kind::TEXT;
                command.min = min;
                command.max = max;
                command.text = text->SupportsRichText() ? StripRichText(text->GetText()) : text->GetText();
                // Checked after stripping, so a text made of nothing but tags is dropped as well.
                if (command.text.empty()) continue;
                const float pixelsPerUnit = root->GetScaleFactor();
                // Canvas scale times the element's own: a font size of 30 at 2 pixels per unit on
                // an element scaled by 1.5 gives 90 pixels.
                const float toPixels = pixelsPerUnit * ElementScale(object, *rect, pixelsPerUnit);
                if (text->GetResizeTextForBestFit()) {
                    // Guards against a maximum set below the minimum, so the range handed to the
                    // painter is never reversed.
                    const int largest = std::max(text->GetResizeTextMaxSize(), text->GetResizeTextMinSize());
                    command.fontPixels = static_cast<float>(largest) * toPixels;
                    command.minFontPixels = static_cast<float>(text->GetResizeTextMinSize()) * toPixels;
                } else {
                    command.fontPixels = static_cast<float>(text->GetFontSize()) * toPixels;
                }
                command.wrap = text->GetWrap();
                command.alignment = text->GetAlignment();
                // The control's tint is left out here: it dims or darkens images, while texts keep
                // their colour.
                command.color = graphic->GetColor();
            } else if (const auto* view = dynamic_cast<const ui::SceneView*>(graphic)) {
                Camera* camera = view->GetCamera();
                if (!camera || !camera->IsActiveAndEnabled()) continue;
                command.kind = UIDrawCommand::Kind::SCENE_VIEW;
                command.min = min;
                command.max = max;
                command.camera = camera;
                command.color = graphic->GetColor();
            } else {
                continue;
            }
            // Applied after the branches so that all three kinds fade with their groups; a colour
            // alpha of 0.8 in a group at 0.5 becomes 0.4.
            command.color.a *= alpha;
            if (!(command.color.a > 0.0f) || !(command.fill > 0.0f)) continue;
            placed.push_back({key, std::move(command)});
        }
    });
    // Several graphics on one object share a key, and the stable sort keeps them in the order they
    // were collected.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.key < b.key; });
    std::vector<UIDrawCommand> commands;
    commands.reserve(placed.size());
    for (Placed& p : placed) commands.push_back(std::move(p.command));
    return commands;
}

std::string UIDrawList::StripRichText(std::string_view text) {
    // Entries ending in a bracket are matched whole; those ending in an equals sign are prefixes
    // whose value runs to the next closing bracket.
    static constexpr std::array<std::string_view, 8> TAGS = {"<b>",      "</b>",    "<i>",     "</i>",
                                                             "</color>", "</size>", "<color=", "<size="};
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        bool stripped = false;
        if (text[at] == '<') {
            for (std::string_view tag : TAGS) {
                if (text.substr(at, tag.size()) != tag) continue;
                if (tag.back() == '>') {
                    at += tag.size();
                    stripped = true;
                } else if (const size_t close = text.find('>', at); close != std::string_view::npos) {
                    at = close + 1;  // an opening tag with a value: up to its closing bracket
                    stripped = true;
                }
                // No tag here is the beginning of another, so once one has matched the rest
                // cannot. If its closing bracket is absent, `stripped` stays false and the text is
                // copied as written.
                break;
            }
        }
        if (!stripped) out.push_back(text[at++]);
    }
    return out;
}

}  // namespace skid
