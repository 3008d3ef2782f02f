/*
 * Runs one scripted press per case in a fresh engine and counts the clicks that a recording audio
 * service received.
 */
#include "screens/AudioAutoButton.h"

#include "core/services/RecordingServices.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace QNUserInterface {
namespace {

// A press in the middle of the screen on a control (or a plain image) with a tag.
TEST(AudioAutoButton, ClicksForAnUntaggedSelectableControlWhileEffectsAreOn) {
    // The first row is the case that clicks; each later row changes one condition and expects
    // silence.
    const struct {
        const char* tag;
        bool selectable;
        bool effectsOn;
        int clicks;
    } cases[] = {
        {"Untagged", true, true, 1},
        {AudioAutoButton::DONT_TRIGGER_AUTO_SOUND_TAG, true, true, 0},
        {"Untagged", false, true, 0},
        {"Untagged", true, false, 0},
    };
    for (auto c : cases) {
        skid::Engine engine;
        QNCore::RecordingAudio audio;
        audio.SetSFXEnabled(c.effectsOn);
        // The umbrella outlives this loop but the recorder does not, hence the Clear at the end of
        // each pass.
        QNCore::Umbrella::Instance().InitialiseAudioUmbrella(&audio);
        skid::ui::EventSystem::Current();
        skid::GameObject* canvas = engine.GetScene().CreateGameObject("Canvas");
        canvas->AddComponent<skid::ui::Canvas>();
        canvas->AddComponent<AudioAutoButton>();
        skid::GameObject* control = engine.GetScene().CreateGameObject("Control", &canvas->GetTransform());
        control->AddComponent<skid::ui::RectTransform>()->SetSizeDelta({200.0f, 200.0f});
        control->AddComponent<skid::ui::Image>();
        if (c.selectable) control->AddComponent<skid::ui::Button>();
        control->SetTag(c.tag);
        // The middle of the 540 x 960 screen, where the control lies because it is given a size
        // but no offset.
        engine.GetScriptedPointer().Press({270.0f, 480.0f});
        // Puts the release in a later frame than the press.
        engine.GetScriptedPointer().NextFrame();
        engine.GetScriptedPointer().Release();
        // Enough frames for press and release, so a count of one also shows that the release adds
        // no second click.
        engine.RunFrames(3);
        // The recorder notes a sound as its name and channel, here SOUND_CHANNEL.
        const auto clicks = std::count(audio.Played().begin(), audio.Played().end(), "AutoButton@2");
        EXPECT_EQ(clicks, c.clicks) << c.tag << c.selectable << c.effectsOn;
        QNCore::Umbrella::Instance().Clear();
    }
}

}  // namespace
}  // namespace QNUserInterface
