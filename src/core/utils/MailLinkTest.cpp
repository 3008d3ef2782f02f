/*
 * Checks the escaping case by case in a table, then one whole composed link, which must also pass
 * the device's own check for openable links.
 */
#include "core/utils/MailLink.h"

#include "platform/device/Device.h"

#include <gtest/gtest.h>

namespace QNCore::Utils {
namespace {

TEST(MailLink, EscapesEveryAwkwardCharacterSoTheDeviceTakesTheLink) {
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"a b", "a%20b"},
        {"1+1", "1%2b1"},
        {"this & that", "this%20%26%20that"},
        {"caf\xc3\xa9", "caf%c3%a9"},
        {"line\nnext", "line%0anext"},
        {"id-7_x.y~", "id-7_x.y~"},
    };
    for (auto c : cases) EXPECT_EQ(MailLink::Escape(c.text), c.want) << c.text;

    // The recipient goes in as it stands, so its "@" survives, while the body takes a colon, a
    // plus, an ampersand, a two-byte letter and a newline through Escape together.
    const std::string link = MailLink::Compose("feedback@skidline.example", "Skidline feedback",
                                               "Player id: a+b & caf\xc3\xa9\nthanks");
    EXPECT_EQ(link,
              "mailto:feedback@skidline.example?subject=Skidline%20feedback"
              "&body=Player%20id%3a%20a%2bb%20%26%20caf%c3%a9%0athanks");
    EXPECT_TRUE(skid::Device::IsOpenableLink(link));
}

}  // namespace
}  // namespace QNCore::Utils
