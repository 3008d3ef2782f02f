#include "platform/device/Device.h"

#include "platform/codec/SecureRandom.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace skid {

namespace {

constexpr const char* APP_VERSION = "1.1.1";
constexpr const char* PACKAGE_ID = "com.skidline.game";
constexpr const char* ADVERTISING_ID_FILE = "advertising_id";
constexpr const char* DEVICE_ID_FILE = "device_id";
// What phones report when the player has limited ad tracking; used when no id can be made.
constexpr const char* ZERO_ADVERTISING_ID = "00000000-0000-0000-0000-000000000000";
// bytes: an id file is 36; anything much longer was not written by us.
constexpr size_t MAX_ID_FILE_BYTES = 256;
constexpr const char* DEFAULT_LANGUAGE = "en";
constexpr const char* LINK_OPENER = "xdg-open";

constexpr size_t MAX_HOST_LENGTH = 253;
constexpr size_t MAX_LABEL_LENGTH = 63;
constexpr unsigned long MAX_PORT = 65535;

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// RFC 3986's unreserved and reserved characters and '%'. Everything else (spaces, controls, quotes,
// '<', '>', '\', '`', '{', '|', '}', non-ASCII bytes) must arrive percent-encoded.
bool IsUriCharacter(char c) {
    if (IsAsciiLetter(c) || IsAsciiDigit(c)) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

bool HasOnlyUriCharactersAndWholeEscapes(std::string_view url) {
    for (size_t i = 0; i < url.size(); ++i) {
        if (!IsUriCharacter(url[i])) return false;
        if (url[i] == '%' && (i + 2 >= url.size() || !IsHexDigit(url[i + 1]) || !IsHexDigit(url[i + 2])))
            return false;
    }
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Dot-separated labels of letters, digits and '-', no label empty or starting or ending with '-'.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > MAX_HOST_LENGTH) return false;
    size_t start = 0;
    while (true) {
        const size_t end = host.find('.', start);
        const std::string_view label = host.substr(start, end == std::string_view::npos ? end : end - start);
        if (label.empty() || label.size() > MAX_LABEL_LENGTH || label.front() == '-' || label.back() == '-')
            return false;
        if (!std::all_of(label.begin(), label.end(),
                         [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-'; }))
            return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool IsIpv6Literal(std::string_view host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    const std::string_view inner = host.substr(1, host.size() - 2);
    return inner.find(':') != std::string_view::npos && std::all_of(inner.begin(), inner.end(), [](char c) {
               return IsHexDigit(c) || c == ':' || c == '.';
           });
}

bool IsPort(std::string_view port) {
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), IsAsciiDigit)) return false;
    return std::strtoul(std::string(port).c_str(), nullptr, 10) <= MAX_PORT;
}

// host[:port]. User information ("user@host") is refused: it is how a link shows one site and
// opens another.
bool IsHttpsAuthority(std::string_view authority) {
    if (authority.find('@') != std::string_view::npos) return false;
    size_t hostEnd = authority.find(':');
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        hostEnd = close + 1;
    }
    std::string_view host = authority;
    if (hostEnd != std::string_view::npos && hostEnd < authority.size()) {
        if (authority[hostEnd] != ':' || !IsPort(authority.substr(hostEnd + 1))) return false;
        host = authority.substr(0, hostEnd);
    }
    return IsHostName(host) || IsIpv6Literal(host);
}

bool IsMailAddress(std::string_view address) {
    const size_t at = address.find('@');
    if (at == 0 || at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return false;
    return IsHostName(address.substr(at + 1));
}

// "a@b.c" or "a@b.c,d@e.f" before any "?subject=...".
bool IsMailtoRecipients(std::string_view recipients) {
    if (recipients.empty()) return false;
    size_t start = 0;
    while (true) {
        const size_t end = recipients.find(',', start);
        if (!IsMailAddress(recipients.substr(start, end == std::string_view::npos ? end : end - start)))
            return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

struct LocaleParts {
    std::string language = DEFAULT_LANGUAGE;
    std::string territory;  // empty when the locale names none
};

// The POSIX order for messages: LC_ALL overrides LC_MESSAGES, which overrides LANG; an empty
// variable counts as unset.
std::string_view EnvironmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

// "language[_territory][.codeset][@modifier]"; "C", "POSIX" and anything unreadable give English.
LocaleParts ParseLocale(std::string_view locale) {
    LocaleParts parts;
    locale = locale.substr(0, locale.find_first_of(".@"));
    const size_t separator = locale.find('_');
    const std::string_view language = locale.substr(0, separator);
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(), IsAsciiLetter))
        return parts;  // also "C" and "POSIX"
    parts.language.clear();
    for (char c : language)
        parts.language.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (separator == std::string_view::npos) return parts;
    const std::string_view territory = locale.substr(separator + 1);
    const bool letters =
        territory.size() == 2 && std::all_of(territory.begin(), territory.end(), IsAsciiLetter);
    const bool area = territory.size() == 3 && std::all_of(territory.begin(), territory.end(), IsAsciiDigit);
    if (letters || area)
        for (char c : territory)
            parts.territory.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return parts;
}

}  // namespace

bool Device::IsOpenableLink(const std::string& url) {
    if (!HasOnlyUriCharactersAndWholeEscapes(url)) return false;
    const std::string_view text = url;
    if (StartsWithIgnoringCase(text, "https://")) {
        const std::string_view rest = text.substr(8);
        const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
        return !authority.empty() && IsHttpsAuthority(authority);
    }
    if (StartsWithIgnoringCase(text, "mailto:")) {
        const std::string_view rest = text.substr(7);
        return IsMailtoRecipients(rest.substr(0, rest.find_first_of("?#")));
    }
    return false;
}

DesktopDevice::DesktopDevice(std::string dataDirectory) : m_dataDirectory(std::move(dataDirectory)) {}

std::string DesktopDevice::LanguageCode() const {
    const LocaleParts parts = ParseLocale(EnvironmentLocale());
    if (parts.territory.empty()) return parts.language;
    // A locale names no script, but Taiwan, Hong Kong and Macau write Traditional Chinese: say so as
    // a phone's code would ("zh-Hant-TW"), or the game would pick Simplified.
    if (parts.language == "zh" &&
        (parts.territory == "TW" || parts.territory == "HK" || parts.territory == "MO"))
        return "zh-Hant-" + parts.territory;
    return parts.language + "-" + parts.territory;
}

std::string DesktopDevice::Region() const {
    return ParseLocale(EnvironmentLocale()).territory;
}

std::string DesktopDevice::AdvertisingId() const {
    if (m_advertisingId.empty()) m_advertisingId = StoredId(ADVERTISING_ID_FILE);
    return m_advertisingId.empty() ? ZERO_ADVERTISING_ID : m_advertisingId;
}

Device::AdvertisingIdentifier DesktopDevice::GetAdvertisingIdentifier() const {
    const std::string id = AdvertisingId();
    if (id == ZERO_ADVERTISING_ID) return {id, false, "no advertising id could be kept"};
    // The desktop's tracking switch: off while the file exists, looked at on every ask, so a person
    // can switch it and come back to the game.
    struct stat status {};
    const bool limited = !m_dataDirectory.empty() &&
                         ::stat((m_dataDirectory + "/" + LIMIT_AD_TRACKING_FILE).c_str(), &status) == 0;
    return {id, !limited, {}};
}

std::string DesktopDevice::DeviceId() const {
    if (m_deviceId.empty()) m_deviceId = StoredId(DEVICE_ID_FILE);
    return m_deviceId.empty() ? NOT_AVAILABLE : m_deviceId;
}

std::string DesktopDevice::StoredId(const std::string& fileName) const {
    const Files files({}, m_dataDirectory);
    const auto stored = files.ReadData(fileName, MAX_ID_FILE_BYTES);
    if (stored && SecureRandom::IsUuidV4(*stored)) return *stored;
    if (stored) Log::Warn("Device: {} does not hold an id; a new one replaces it", fileName);
    auto made = SecureRandom::UuidV4();
    if (!made) return {};
    if (!files.WriteData(fileName, *made))
        Log::Warn("Device: the new {} could not be kept; it lasts for this run only", fileName);
    return *made;
}

bool DesktopDevice::HasInternetReachability() const {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return false;
    bool reachable = false;
    for (const ifaddrs* i = interfaces; i && !reachable; i = i->ifa_next) {
        if (!i->ifa_addr || (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6))
            continue;
        const unsigned flags = i->ifa_flags;
        reachable = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(interfaces);
    return reachable;
}

std::string DesktopDevice::AppVersion() const {
    return APP_VERSION;
}

std::string DesktopDevice::PackageId() const {
    return PACKAGE_ID;
}

uint64_t DesktopDevice::MemoryBytes() const {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageBytes <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageBytes);
}

bool DesktopDevice::OpenLink(const std::string& url) {
    ReapFinishedOpeners();
    if (!IsOpenableLink(url)) {
        // The text itself stays out of the log: a link may carry a token.
        Log::Warn("Device: refused to open a link that is not a plain https or mailto link ({} bytes)",
                  url.size());
        return false;
    }

    // The opener gets no stdin, none of our descriptors (the preference database, sockets) and the
    // default handling of the signals we may ignore.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The url is one argument of its own; no shell parses it.
    std::string program = LINK_OPENER;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int failure = posix_spawnp(&child, LINK_OPENER, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        Log::Warn("Device: cannot start {}: {}", LINK_OPENER, std::strerror(failure));
        return false;
    }
    m_openerProcessIds.push_back(child);
    return true;
}

void DesktopDevice::ReapFinishedOpeners() {
    std::erase_if(m_openerProcessIds, [](int child) {
        int status = 0;
        // Never waits: a still-running opener is looked at again next time. An error means the
        // process is no longer ours to reap.
        return waitpid(child, &status, WNOHANG) != 0;
    });
}

}  // namespace skid
