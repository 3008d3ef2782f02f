/*
 * Checks that ShowForceUpgradePopUp opens a registered template once however often it is called,
 * and opens nothing for an unknown or empty template, using a fake opener that records the names
 * it is given.
 */
#include "server/ServerInterface.h"

#include "core/services/PopUpOpener.h"

#include <gtest/gtest.h>

#include <set>

namespace QNServer {
namespace {

struct FakePopUps final : QNCore::IPopUpOpener {
    struct Open final : QNCore::IOpenPopUp {
        void Close() override {}
    };
    bool HasPopUpTemplate(const std::string& name) const override { return templates.count(name) != 0; }
    std::unique_ptr<QNCore::IOpenPopUp> OpenPopUp(const std::string& name) override {
        // Recorded on each call, so a repeated opening would show as a second entry.
        opened.push_back(name);
        return std::make_unique<Open>();
    }
    std::set<std::string> templates;
    std::vector<std::string> opened;
};

TEST(ServerInterface, ShowsTheForcedUpgradePopUpOnceWhenItHasOne) {
    FakePopUps popUps;
    popUps.templates = {"Upgrade"};
    ServerInterface withTemplate("Upgrade");
    withTemplate.SetPopUpOpener(&popUps);
    withTemplate.ShowForceUpgradePopUp();
    withTemplate.ShowForceUpgradePopUp();
    EXPECT_EQ(popUps.opened, std::vector<std::string>{"Upgrade"});
    EXPECT_TRUE(withTemplate.IsForceUpgradePopUpShown());

    ServerInterface missing("NotRegistered"), none;
    missing.SetPopUpOpener(&popUps);
    none.SetPopUpOpener(&popUps);
    missing.ShowForceUpgradePopUp();
    none.ShowForceUpgradePopUp();
    // Still 1 from the first object: the fake is shared, so an opening by either of these two
    // would raise the count.
    EXPECT_EQ(popUps.opened.size(), 1u);
    EXPECT_FALSE(missing.IsForceUpgradePopUpShown());
}

}  // namespace
}  // namespace QNServer
