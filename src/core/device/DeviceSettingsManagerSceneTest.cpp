/*
 * Runs DeviceSettingsManager as a component in a real engine with a fake device, and steps frames
 * by hand to see when requests are answered. Each test changes the fake, makes a request, checks
 * that nothing has arrived yet, then ticks once and checks the answer.
 */
#include "core/device/DeviceSettingsManager.h"

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "support/FakeDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNCore {
namespace {

class DeviceSettingsManagerSceneTest : public ::testing::Test {
protected:
    DeviceSettingsManagerSceneTest() {
        m_settings = m_engine.GetScene()
                         .CreateGameObject("DeviceSettingsManager")
                         ->AddComponent<DeviceSettingsManager>(m_device);
        m_country = m_settings->CountryCodeReceived.Subscribe(
            [this](const std::string& code) { m_codes.push_back(code); });
        // Runs one frame before the test body, so its requests are made with the engine already
        // ticking.
        m_engine.Tick(1.0 / 60.0);
    }

    // Declared before the engine so that it is destroyed after it: the component in the scene
    // keeps a reference to this device.
    skid::FakeDevice m_device;
    skid::Engine m_engine;
    DeviceSettingsManager* m_settings = nullptr;
    skid::Connection m_country;
    std::vector<std::string> m_codes;
};

TEST_F(DeviceSettingsManagerSceneTest, TheAdvertisingIdIsAnsweredOnALaterFrame) {
    struct Answer {
        std::string id;
        bool tracking;
        std::string error;
    };
    std::vector<Answer> answers;
    auto record = [&](const std::string& id, bool tracking, const std::string& error) {
        answers.push_back({id, tracking, error});
    };
    m_device.advertisingId = "ad-1";
    m_settings->RequestAdvertisingIdentifier(record);
    EXPECT_TRUE(answers.empty());
    m_engine.Tick(1.0 / 60.0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, "ad-1");
    EXPECT_TRUE(answers[0].tracking);
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(answers.size(), 1u) << "answered once";

    m_device.trackingEnabled = false;
    m_settings->RequestAdvertisingIdentifier(record);
    // Set after the first of these two requests but before the tick; answers[1] belongs to that
    // first request and still carries the error.
    m_device.advertisingIdError = "no advertising service";
    m_settings->RequestAdvertisingIdentifier(record);
    m_engine.Tick(1.0 / 60.0);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].error, "no advertising service") << "the platform answers when the frame comes";
    EXPECT_FALSE(answers[2].tracking);
}

TEST_F(DeviceSettingsManagerSceneTest, OnlyATwoLetterRegionIsSentAsTheCountry) {
    // "gb" is sent in upper case; "419" and "GBR" fail on length, "G1" on its digit, and an empty
    // region sends nothing.
    const struct {
        const char* region;
        std::vector<std::string> want;
    } cases[] = {{"GB", {"GB"}}, {"gb", {"GB"}}, {"419", {}}, {"", {}}, {"GBR", {}}, {"G1", {}}};
    for (const auto& c : cases) {
        m_codes.clear();
        m_device.region = c.region;
        m_settings->RequestCountryCode();
        EXPECT_TRUE(m_codes.empty()) << c.region;
        m_engine.Tick(1.0 / 60.0);
        EXPECT_EQ(m_codes, c.want) << c.region;
    }
}

}  // namespace
}  // namespace QNCore
