/*
 * Checks that the theme identifiers in the shipped settings and those built in code are the same
 * set, so a theme can't be added or removed on one side alone.
 */
#include "scenes/Themes.h"

#include "platform/storage/Files.h"
#include "settings/GameSettingsInterface.h"
#include "settings/OrderedClientEntry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace QNScenes {
namespace {

TEST(Themes, TheShippedSettingsNameEveryThemeOfTheBuildAndNoOther) {
    skid::Files files(SKIDLINE_ASSETS_DIR);
    QNSettings::GameSettingsInterface local(files);
    const auto settings = local.GetGameSettings();
    // Stops the test here, because the loop below dereferences both.
    ASSERT_TRUE(settings && settings->themeSettings);
    std::set<std::string> named;
    for (const auto& entry : QNSettings::OrderedClientEntry::SortedByOrder(settings->themeSettings->themes))
        named.insert(entry->clientID);

    std::set<std::string> built;
    for (const QNGameplay::Theme& theme : Themes::All()) {
        EXPECT_TRUE(built.insert(theme.clientID).second) << "two themes are " << theme.clientID;
        // The sky must differ from the track, or the horizon vanishes.
        EXPECT_NE(theme.m_skybox, theme.m_track) << theme.clientID;
    }
    // Pins the number of themes, so adding one means changing this line too.
    EXPECT_EQ(built.size(), 3u);
    EXPECT_EQ(named, built);
}

}  // namespace
}  // namespace QNScenes
