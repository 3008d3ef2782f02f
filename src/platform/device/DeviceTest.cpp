/*
 * Checks which links may be opened, how the desktop device reads language and region from the
 * environment, how it keeps its ids in files, and how it starts xdg-open. The link table needs no
 * device, while the other tests build a DesktopDevice, mostly over a temporary directory.
 * Environment variables and child processes belong to the whole test process, so variables are
 * changed through ScopedEnvironment, and a test that starts an opener collects it before it ends.
 */
#include "platform/device/Device.h"

#include "platform/codec/SecureRandom.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace skid {
namespace {

// Each row pins one rule. Scheme and host are accepted in upper case, a colon after the host needs
// a port of at most 65535 (so 8443 passes and 99999 fails), an IPv6 host needs its closing bracket
// with nothing but a port or path behind it, and a percent sign needs two hex digits, so %20
// passes while %zz and %4 fail.
TEST(Device, OpensOnlyPlainHttpsAndMailtoLinks) {
    const struct {
        const char* url;
        bool want;
    } cases[] = {
        {"https://skidline.example/privacy", true},
        {"https://skidline.example", true},
        {"HTTPS://Skidline.Example/a?b=c#d", true},
        {"https://skidline.example:8443/x", true},
        {"https://[2001:db8::1]/x", true},
        {"https://[2001:db8::1]:8443", true},
        {"https://[2001:db8::1", false},
        {"https://[2001:db8::1]x", false},
        {"https://skidline.example/a%20b", true},
        {"mailto:support@skidline.example", true},
        {"mailto:support@skidline.example?subject=Skidline%20feedback", true},
        {"mailto:a@skidline.example,b@skidline.example", true},
        {"http://skidline.example", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://skidline.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://?q", false},
        {"https:skidline.example", false},
        {"https://skidline.example:", false},
        {"https://skidline.example:99999", false},
        {"https://user@evil.example", false},  // shows one host, opens another
        {"https://-bad.example", false},
        {"https://bad..example", false},
        {"https://skidline.example/a b", false},
        {"https://skidline.example/\t", false},
        {"https://skidline.example/\n", false},
        {"https://skidline.example/\x7f", false},
        {"https://skidline.example/\"quoted\"", false},
        {"https://skidline.example/caf\xc3\xa9", false},  // raw UTF-8 must be percent-encoded
        {"https://skidline.example/%zz", false},
        {"https://skidline.example/%4", false},
        {"mailto:", false},
        {"mailto:?subject=hi", false},
        {"mailto:support", false},
        {"mailto:@skidline.example", false},
        {"mailto:support@", false},
        {"mailto:a@skidline.example,", false},
        {" https://skidline.example", false},
        {"", false},
    };
    // The quotes in the failure text make a leading space or an empty row visible.
    for (auto c : cases) EXPECT_EQ(Device::IsOpenableLink(c.url), c.want) << '"' << c.url << '"';
}

// Sets an environment variable for one test and puts the old value back; a null value unsets it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        // The old value is copied before Apply runs, because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv(name)) m_old = old;
        Apply(value);
    }
    // A variable that was unset before is unset again, not left behind as an empty string.
    ~ScopedEnvironment() { Apply(m_old ? m_old->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Apply(const char* value) {
        if (value)
            setenv(m_name, value, 1);
        else
            unsetenv(m_name);
    }
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

// LC_ALL wins over LC_MESSAGES, which wins over LANG: de_DE.UTF-8, fr_FR and en_GB together give
// de-DE. The encoding after the dot and the modifier after the @ are dropped, so
// ja_JP.eucJP@modifier gives ja-JP.
TEST(DesktopDevice, ReadsLanguageAndRegionFromTheLocaleEnvironment) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        const char* region;
    } cases[] = {
        {nullptr, nullptr, "pt_BR.UTF-8", "pt-BR", "BR"},
        {nullptr, nullptr, "en_GB", "en-GB", "GB"},
        {nullptr, nullptr, "ja_JP.eucJP@modifier", "ja-JP", "JP"},
        {nullptr, nullptr, "es_419.UTF-8", "es-419", "419"},
        {nullptr, nullptr, "fr", "fr", ""},
        {nullptr, nullptr, "C", "en", ""},
        {nullptr, nullptr, "C.UTF-8", "en", ""},
        {nullptr, nullptr, "POSIX", "en", ""},
        {nullptr, nullptr, "", "en", ""},
        {nullptr, nullptr, nullptr, "en", ""},
        {nullptr, nullptr, "en_G$", "en", ""},       // a territory we cannot read is left out
        {nullptr, nullptr, "../../x_GB", "en", ""},  // nor a language
        {"de_DE.UTF-8", "fr_FR", "en_GB", "de-DE", "DE"},
        {"", "fr_CA.UTF-8", "en_GB", "fr-CA", "CA"},  // an empty variable counts as unset
        {nullptr, "", "it_IT", "it-IT", "IT"},
        {nullptr, nullptr, "zh_TW.UTF-8", "zh-Hant-TW", "TW"},  // Traditional Chinese
        {nullptr, nullptr, "zh_HK.UTF-8", "zh-Hant-HK", "HK"},
        {nullptr, nullptr, "zh_MO", "zh-Hant-MO", "MO"},
        {nullptr, nullptr, "zh_CN.UTF-8", "zh-CN", "CN"},
        {nullptr, nullptr, "zh_SG", "zh-SG", "SG"},
    };
    // One device serves all rows and is built before the variables are set, so its answers must
    // follow the environment at the time of each call.
    DesktopDevice device("");
    for (auto c : cases) {
        // All three variables are set or unset in each row, so the locale of the machine running
        // the tests cannot decide a result. The guards restore them at the end of each pass.
        ScopedEnvironment all("LC_ALL", c.lcAll);
        ScopedEnvironment messages("LC_MESSAGES", c.lcMessages);
        ScopedEnvironment lang("LANG", c.lang);
        const std::string label = std::string(c.lcAll ? c.lcAll : "-") + " / " +
                                  (c.lcMessages ? c.lcMessages : "-") + " / " + (c.lang ? c.lang : "-");
        EXPECT_EQ(device.LanguageCode(), c.language) << label;
        EXPECT_EQ(device.Region(), c.region) << label;
    }
}

// Returns the exact bytes, including any final newline; a file that cannot be opened gives an
// empty string.
std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DesktopDevice, IdsAreRandomUuidsKeptInOwnerOnlyFilesAcrossRuns) {
    testing::TempDir dir;
    // This subdirectory does not exist yet, so the device has to create it before it can keep an
    // id.
    const auto data = dir.Path() / "data";
    std::string advertisingId;
    std::string deviceId;
    {
        DesktopDevice device(data.string());
        advertisingId = device.AdvertisingId();
        deviceId = device.DeviceId();
        EXPECT_TRUE(SecureRandom::IsUuidV4(advertisingId)) << advertisingId;
        EXPECT_TRUE(SecureRandom::IsUuidV4(deviceId)) << deviceId;
        EXPECT_NE(advertisingId, deviceId);
        EXPECT_EQ(device.DeviceId(), deviceId);
    }
    for (const char* name : {"advertising_id", "device_id"}) {
        struct stat status {};
        ASSERT_EQ(stat((data / name).c_str(), &status), 0) << name;
        // The mask leaves only the permission bits; 0600 is read and write for the owner and
        // nothing for group or others.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
    }
    // A new object has no ids in memory, so equal answers must have come from the files.
    DesktopDevice nextRun(data.string());
    EXPECT_EQ(nextRun.AdvertisingId(), advertisingId);
    EXPECT_EQ(nextRun.DeviceId(), deviceId);
    // The advertising service's answer: the kept id, with tracking on until the switch file exists.
    const Device::AdvertisingIdentifier answer = nextRun.GetAdvertisingIdentifier();
    EXPECT_EQ(answer.id, advertisingId);
    EXPECT_TRUE(answer.trackingEnabled);
    EXPECT_EQ(answer.error, "");
    // The temporary stream closes at the end of this statement, so the file is there before the
    // next question.
    std::ofstream(data / DesktopDevice::LIMIT_AD_TRACKING_FILE).put('\n');
    EXPECT_FALSE(nextRun.GetAdvertisingIdentifier().trackingEnabled) << "looked at on every ask";
    EXPECT_EQ(nextRun.GetAdvertisingIdentifier().id, advertisingId);
    std::filesystem::remove(data / DesktopDevice::LIMIT_AD_TRACKING_FILE);
    EXPECT_TRUE(nextRun.GetAdvertisingIdentifier().trackingEnabled) << "and switched back";
}

TEST(DesktopDevice, ADamagedIdFileIsReplacedByANewKeptId) {
    testing::TempDir dir;
    std::ofstream(dir.Path() / "device_id") << "not an id\n";
    const std::string id = DesktopDevice(dir.Path().string()).DeviceId();
    EXPECT_TRUE(SecureRandom::IsUuidV4(id)) << id;
    // The file must hold the bare id with no newline after it. The next check uses another new
    // device, so it passes only if the replacement can be read back.
    EXPECT_EQ(ReadWhole(dir.Path() / "device_id"), id);
    EXPECT_EQ(DesktopDevice(dir.Path().string()).DeviceId(), id);
}

TEST(DesktopDevice, WithoutADataDirectoryAnIdStillLastsTheRun) {
    DesktopDevice device("");
    const std::string id = device.DeviceId();
    EXPECT_TRUE(SecureRandom::IsUuidV4(id)) << id;
    EXPECT_EQ(device.DeviceId(), id);
}

TEST(DesktopDevice, KnowsItsMemorySize) {
    EXPECT_GT(DesktopDevice("").MemoryBytes(), uint64_t{0});
}

// A stand-in xdg-open first on PATH: it writes how many arguments it got and the first one.
class DesktopDeviceOpenLink : public ::testing::Test {
protected:
    // PATH is set to this directory alone, so the desktop's real xdg-open cannot be found. The
    // script still runs, as it names its interpreter by absolute path and printf is built into the
    // usual shells.
    DesktopDeviceOpenLink() : m_path("PATH", m_dir.Path().c_str()) {
        const auto script = m_dir.Path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << Record().string() << "'\n";
        // A file written through a stream has no execute permission, and without it the script
        // could not be started.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    std::filesystem::path Record() const { return m_dir.Path() / "opened"; }

    // Must be declared before m_path, whose initializer uses the directory. Destruction runs the
    // other way round, so PATH is restored before the directory is removed.
    testing::TempDir m_dir;
    ScopedEnvironment m_path;
};

TEST_F(DesktopDeviceOpenLink, PassesTheLinkAsOneArgumentWithNoShellInBetween) {
    DesktopDevice device(m_dir.Path().string());
    // A shell would run the substitution and split at the ';'.
    const std::string url = "https://skidline.example/a?q=$(touch%20pwned);b&c='d'";
    ASSERT_TRUE(device.OpenLink(url));
    int status = 0;
    // Waiting also makes the next check reliable: once the script has exited, its record is
    // complete.
    ASSERT_GT(waitpid(-1, &status, 0), 0);  // the opener is ours; OpenLink itself does not wait
    // The 1 is the script's argument count, so the link arrived whole, with its quotes, semicolon
    // and ampersand unchanged.
    EXPECT_EQ(ReadWhole(Record()), "1|" + url);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "pwned"));
}

TEST_F(DesktopDeviceOpenLink, RefusedLinksStartNothing) {
    DesktopDevice device(m_dir.Path().string());
    for (const char* url :
         {"http://skidline.example", "javascript:alert(1)", "file:///etc/passwd", "https://", "mailto:"}) {
        EXPECT_FALSE(device.OpenLink(url)) << url;
    }
    int status = 0;
    // With WNOHANG a child still running would give 0 and a finished one its process id. Only -1
    // with ECHILD shows that no child exists, which also requires earlier tests to have collected
    // theirs.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_FALSE(std::filesystem::exists(Record()));
}

// The search for xdg-open finds nothing in an empty directory, and that failure has to reach the
// caller as false.
TEST(DesktopDevice, AMissingOpenerFailsTheOpen) {
    testing::TempDir emptyPath;
    ScopedEnvironment path("PATH", emptyPath.Path().c_str());
    DesktopDevice device(emptyPath.Path().string());
    EXPECT_FALSE(device.OpenLink("https://skidline.example"));
}

}  // namespace
}  // namespace skid
