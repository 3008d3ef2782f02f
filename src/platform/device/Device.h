#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace skid {

// What the game asks of the device it runs on. The desktop form reads the real machine; the fake
// lets tests and seeded headless runs decide every answer.
class Device {
public:
    // Shown where a platform has no answer (the device id on some phones).
    static constexpr const char* NOT_AVAILABLE = "n/a";

    virtual ~Device() = default;

    // The platform's language code as it reports it ("en", "pt-BR", "zh-Hant-TW").
    virtual std::string LanguageCode() const = 0;
    // The country code ("GB"); empty when unknown.
    virtual std::string Region() const = 0;
    virtual std::string AdvertisingId() const = 0;
    // What the platform's advertising service answers: the id, whether the player lets it be used
    // for tracking, and an error text when there is no id to give.
    struct AdvertisingIdentifier {
        std::string id;
        bool trackingEnabled = false;
        std::string error;
    };
    virtual AdvertisingIdentifier GetAdvertisingIdentifier() const = 0;
    // The device's unique identifier, or NOT_AVAILABLE.
    virtual std::string DeviceId() const = 0;
    virtual bool HasInternetReachability() const = 0;
    virtual std::string AppVersion() const = 0;
    virtual std::string PackageId() const = 0;
    virtual uint64_t MemoryBytes() const = 0;
    // Opens an https or mailto link in the desktop's handler, with no shell in between. Anything
    // else is refused (false).
    virtual bool OpenLink(const std::string& url) = 0;

    // True for "https://..." with a host, and for "mailto:..." with an address; no control
    // characters or spaces anywhere.
    static bool IsOpenableLink(const std::string& url);
};

// The Linux desktop: the locale from the environment, ids made once from the secure random source
// and kept in files of the data directory, reachability by a non-blocking look at the network
// interfaces, and links through xdg-open started directly (no shell).
class DesktopDevice final : public Device {
public:
    // While a file of this name is in the data directory, advertising tracking is off.
    static constexpr const char* LIMIT_AD_TRACKING_FILE = "limit_ad_tracking";

    // Ids are kept in this directory (created owner-only when needed).
    explicit DesktopDevice(std::string dataDirectory);

    std::string LanguageCode() const override;
    std::string Region() const override;
    std::string AdvertisingId() const override;
    // The stored id, with tracking off while LIMIT_AD_TRACKING_FILE exists in the data directory;
    // an error when no id could be kept.
    AdvertisingIdentifier GetAdvertisingIdentifier() const override;
    std::string DeviceId() const override;
    bool HasInternetReachability() const override;
    std::string AppVersion() const override;
    std::string PackageId() const override;
    uint64_t MemoryBytes() const override;
    bool OpenLink(const std::string& url) override;

private:
    // The id kept in the file; a new one is made and kept there when the file is missing or does
    // not hold one. Empty only when no id could be made.
    std::string StoredId(const std::string& fileName) const;
    // Collects the openers that have exited, without waiting for the others.
    void ReapFinishedOpeners();

    std::string m_dataDirectory;
    // Read or made on first use, so an id stays the same for the run even when it cannot be kept.
    mutable std::string m_advertisingId;
    mutable std::string m_deviceId;
    std::vector<int> m_openerProcessIds;  // xdg-open children not yet reaped
};

}  // namespace skid
