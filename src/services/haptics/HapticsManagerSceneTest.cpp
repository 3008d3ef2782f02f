/*
 * Runs a HapticsManager in a small scripted scene and counts the pulses its HapticsDesktop back
 * end records. Start wires a new manager to the fixture's device, engine and saved data, Control
 * puts an object under a canvas, and Tap plays a press and a release on it. Those fixture members
 * are shared by every Start call within one test, so a test that loops either reads only the
 * newest back end or destroys the old manager first.
 */
#include "services/haptics/HapticsManager.h"

#include "core/savedata/SaveDataManager.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "services/haptics/HapticsDesktop.h"
#include "support/FakeDevice.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace QNHaptics::Haptics {
namespace {

using QNCore::HapticType;
// The ull factors keep the product in 64 bits: the default 2048 in Start gives 2,147,483,648
// bytes, one more than a signed 32-bit int can hold.
constexpr uint64_t MB = 1024ull * 1024ull;

class HapticsManagerTest : public ::testing::Test {
protected:
    HapticsManagerTest() {
        EXPECT_TRUE(m_saveData.Initialise(nullptr));
        skid::ui::EventSystem::Current();
    }
    // The umbrella is one shared instance that was given the manager in Start. This body runs
    // before the members are destroyed, so the umbrella is cleared while m_engine still exists.
    ~HapticsManagerTest() override { QNCore::Umbrella::Instance().Clear(); }

    HapticsManager& Start(uint64_t memoryMegabytes = 2048, uint64_t seed = 7) {
        m_device.memoryBytes = memoryMegabytes * MB;
        auto backEnd = std::make_unique<HapticsDesktop>(m_device);
        // Taken before the move below, which leaves backEnd null. Each Start points m_backEnd at
        // the newest back end, so its pulse count starts again.
        m_backEnd = backEnd.get();
        auto* manager = m_engine.GetScene().CreateGameObject("Haptics")->AddComponent<HapticsManager>();
        manager->Initialise(std::move(backEnd), &m_saveData, seed);
        QNCore::Umbrella::Instance().InitialiseHapticsUmbrella(manager);
        return *manager;
    }

    // A control filling the middle of the screen; `selectable` false: only an image.
    skid::GameObject* Control(const std::string& tag, bool selectable) {
        skid::Scene& scene = m_engine.GetScene();
        skid::GameObject* canvas = scene.CreateGameObject("Canvas");
        canvas->AddComponent<skid::ui::Canvas>();
        skid::GameObject* object = scene.CreateGameObject("Control", &canvas->GetTransform());
        object->AddComponent<skid::ui::RectTransform>()->SetSizeDelta({200.0f, 200.0f});
        object->AddComponent<skid::ui::Image>();
        if (selectable) object->AddComponent<skid::ui::Button>();
        object->SetTag(tag);
        return object;
    }

    // The point must lie inside the control: a 200 by 200 square centred on it covers x from 170
    // to 370 and y from 380 to 580.
    void Tap() {
        m_engine.GetScriptedPointer().Press({270.0f, 480.0f});
        m_engine.GetScriptedPointer().NextFrame();
        m_engine.GetScriptedPointer().Release();
        m_engine.RunFrames(2);
    }

    // Members are built from top to bottom, and m_store needs the path from m_dir just as
    // m_saveData needs m_store.
    skid::testing::TempDir m_dir;
    skid::PreferenceStore m_store{m_dir.File("prefs.db")};
    QNCore::SaveData::SaveDataManager m_saveData{m_store};
    skid::Engine m_engine;
    skid::FakeDevice m_device;
    HapticsDesktop* m_backEnd = nullptr;
};

TEST_F(HapticsManagerTest, OnlyDevicesWithMoreThan1023MegabytesHaveHaptics) {
    // 1023 and 1024 sit on either side of the limit. An unsupported device must drop the Trigger
    // call without a pulse.
    const struct {
        uint64_t megabytes;
        bool supported;
    } cases[] = {{1023, false}, {1024, true}, {512, false}};
    for (auto c : cases) {
        HapticsManager& haptics = Start(c.megabytes);
        EXPECT_EQ(haptics.GetSupported(), c.supported) << c.megabytes;
        haptics.Trigger(HapticType::HEAVY);
        EXPECT_EQ(m_backEnd->Pulses().size(), c.supported ? 1u : 0u) << c.megabytes;
    }
}

TEST_F(HapticsManagerTest, ANewInstallHasHapticsOnAndTheSwitchIsSaved) {
    HapticsManager& haptics = Start();
    EXPECT_TRUE(haptics.GetEnabled());
    haptics.SetEnabled(false);
    haptics.Trigger(HapticType::LIGHT);
    haptics.TriggerBurst(3, 0.1f, HapticType::LIGHT);
    EXPECT_TRUE(m_backEnd->Pulses().empty());
    // The default passed here is true, so false can only come from a value that was stored.
    EXPECT_FALSE(m_saveData.GetBool(HapticsManager::ENABLED_KEY, {}, true));
    haptics.SetEnabled(true);
    haptics.Trigger(HapticType::MEDIUM);
    // Exactly one pulse also shows that the calls made while haptics were off were dropped, not
    // kept for later.
    ASSERT_EQ(m_backEnd->Pulses().size(), 1u);
    EXPECT_EQ(m_backEnd->Pulses()[0].type, HapticType::MEDIUM);
}

TEST_F(HapticsManagerTest, APressOnASelectableUntaggedControlGivesASelectionPulse) {
    // Each of the last three rows differs from the first in one input, so a wrong count points at
    // the tag, the missing Button or the switch.
    const struct {
        const char* tag;
        bool selectable;
        bool enabled;
        size_t pulses;
    } cases[] = {
        {"Untagged", true, true, 1},
        {HapticsManager::DONT_TRIGGER_HAPTIC_TAG, true, true, 0},
        {"Untagged", false, true, 0},
        {"Untagged", true, false, 0},
    };
    for (auto c : cases) {
        HapticsManager& haptics = Start();
        haptics.SetEnabled(c.enabled);
        skid::GameObject* control = Control(c.tag, c.selectable);
        Tap();
        EXPECT_EQ(m_backEnd->Pulses().size(), c.pulses) << c.tag << c.selectable << c.enabled;
        if (c.pulses) {
            EXPECT_EQ(m_backEnd->Pulses()[0].type, HapticType::SELECTION);
        }
        m_engine.GetScene().Destroy(&control->GetTransform().GetParent()->GetGameObject());
        m_engine.GetScene().Destroy(&haptics.GetGameObject());
        m_engine.RunFrames(1);
    }
}

TEST_F(HapticsManagerTest, ABurstGivesItsCountWithSeededGapsAfterEveryPulse) {
    // Frames are counted from the first pulse of each run, since the engine's frames go on between
    // runs and absolute numbers would differ.
    std::vector<int64_t> frames[2];
    for (int run = 0; run < 2; ++run) {
        HapticsManager& haptics = Start(2048, 99);
        haptics.TriggerBurst(4, 0.5f, HapticType::LIGHT);
        EXPECT_EQ(m_backEnd->Pulses().size(), 1u) << "the first pulse at once";
        // This run has to cover the sum of the three gaps drawn from the seed, so the seed and the
        // 60 frames belong together.
        m_engine.RunFrames(60);
        ASSERT_EQ(m_backEnd->Pulses().size(), 4u);
        for (const auto& pulse : m_backEnd->Pulses())
            frames[run].push_back(pulse.frame - m_backEnd->Pulses()[0].frame);
        for (size_t i = 1; i < frames[run].size(); ++i)
            EXPECT_LE(frames[run][i] - frames[run][i - 1], 31) << "a gap is at most 0.5 s";
        m_engine.GetScene().Destroy(&haptics.GetGameObject());
        m_engine.RunFrames(1);
    }
    EXPECT_EQ(frames[0], frames[1]) << "the same seed gives the same gaps";
    HapticsManager& other = Start(2048, 100);
    other.TriggerBurst(4, 0.5f, HapticType::LIGHT);
    m_engine.RunFrames(60);
    std::vector<int64_t> otherFrames;
    for (const auto& pulse : m_backEnd->Pulses())
        otherFrames.push_back(pulse.frame - m_backEnd->Pulses()[0].frame);
    EXPECT_NE(otherFrames, frames[0]);
}

}  // namespace
}  // namespace QNHaptics::Haptics
