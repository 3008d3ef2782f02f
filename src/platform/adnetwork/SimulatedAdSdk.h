#pragma once

#include "platform/adnetwork/AdSdk.h"
#include "platform/math/Random.h"
#include "platform/scene/Object.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skid {

class Scene;
namespace ui {
class Button;
class Text;
}  // namespace ui
class AdSdkReceiver;

// The ad network's stand-in. It behaves as the real SDK does: loads take a while and may come back
// empty (no fill) or fail while the device is offline (520); rewarded videos load by themselves; a
// show puts a full-screen ad on top of everything, which only its close button ends; every answer
// arrives as a callback on a later frame through the receiver component. Its random source is its
// own, seeded from the run's seed, so a race plays the same with or without ads. All its times are
// real seconds on the engine's unscaled clock.
class SimulatedAdSdk final : public AdSdk {
public:
    static constexpr const char* AD_SCREEN_OBJECT = "AdScreen";
    static constexpr const char* CLOSE_BUTTON = "AdClose";
    // Above every other canvas (the popup canvas sits at 100).
    static constexpr int AD_CANVAS_SORTING_ORDER = 1000;
    // real seconds: a callback scripted to be late arrives after the manager has given up on it
    static constexpr float LATE_CALLBACK_DELAY = 12.0f;
    static constexpr float REWARDED_RETRY_WAIT = 5.0f;

    // What the network does wrong, by show number (interstitials and videos counted together).
    enum class Fault {
        NONE,
        NEVER_ANSWERS,        // no screen, no callback
        DUPLICATE_CALLBACKS,  // the opened and closed callbacks come twice
        STRAY_CALLBACKS,      // after the close, callbacks of the other kind that nobody asked for
        LATE_CALLBACKS,       // every callback of the show LATE_CALLBACK_DELAY late
        REWARD_1S_AFTER_CLOSE,
        REWARD_3S_AFTER_CLOSE,
        REWARD_TWICE,
        EARLY_CLOSE,  // the close button is usable at once; a video closed early grants nothing
        SHOW_FAILS,
    };
    // The name of a fault as a script writes it ("never_answers", ...); none for an unknown one.
    static std::optional<Fault> FaultNamed(const std::string& name);
    static const char* FaultName(Fault fault);

    struct Script {
        float fillRate = 0.9f;                     // share of loads that come back with an ad
        float loadLatency = 1.0f;                  // real seconds from a load to its answer
        std::map<int, Fault> faultsByShow;         // show number (from 1) to its fault
        std::map<std::string, int> placementCaps;  // shows each placement allows in a run
        bool consentFails = false;                 // SetConsent throws, as a broken SDK build does
    };

    // How the full-screen ad looks and reads: set by the scene that builds the game.
    struct Style {
        glm::vec4 shadeColour{0.05f, 0.05f, 0.08f, 1.0f};
        glm::vec4 panelColour{0.95f, 0.75f, 0.2f, 1.0f};
        glm::vec4 textColour{1.0f, 1.0f, 1.0f, 1.0f};
        glm::vec4 buttonColour{0.2f, 0.2f, 0.2f, 1.0f};
        std::string interstitialTitle = "Ad";
        std::string rewardedTitle = "Rewarded video";
        std::string closeLabel = "Close";
        std::string closeInFormat = "{0}";   // {0}: whole seconds until the close button works
        std::string rewardInFormat = "{0}";  // {0}: whole seconds until the reward
    };

    struct Options {
        uint64_t seed = 0;
        Script script{};
        Style style{};
        std::function<bool()> reachable{};    // none: always reachable
        bool deliverInsideCalls = false;      // test mode: a callback due now is raised inside the call
        float interstitialCloseAfter = 2.0f;  // real seconds before an interstitial can be closed
        float videoLength = 5.0f;             // real seconds of a rewarded video
    };

    struct Call {
        double time;  // real seconds since the engine started
        std::string name;
        std::string argument;
    };

    enum class AdKind { INTERSTITIAL, REWARDED_VIDEO };

    explicit SimulatedAdSdk(Options options);
    ~SimulatedAdSdk() override;

    void SetUserId(const std::string& userId) override;
    void Init(const std::string& appKey, const std::vector<AdUnit>& adUnits) override;
    void AttachReceiver(GameObject& object) override;

    bool IsInterstitialReady() override;
    void LoadInterstitial() override;
    void ShowInterstitial(const std::string& placementName) override;
    bool IsInterstitialPlacementCapped(const std::string& placementName) override;

    bool IsRewardedVideoAvailable() override;
    bool IsRewardedVideoPlacementCapped(const std::string& placementName) override;
    void ShowRewardedVideo(const std::string& placementName) override;

    void OnApplicationPause(bool paused) override;
    void LoadBanner(BannerSize size, BannerPosition position) override;
    void DestroyBanner() override;
    void SetConsent(bool consented) override;

    // Every call the game made, in order, with its time (consent before the first load, ...).
    const std::vector<Call>& GetCallLog() const { return m_calls; }
    // Whether the call was made, and the index of its first entry in the log.
    std::optional<size_t> FirstCall(const std::string& name) const;

    // The ad on screen, if any.
    bool IsAdOnScreen() const { return m_onScreen.has_value(); }
    std::optional<AdKind> GetAdOnScreenKind() const;
    std::string GetAdOnScreenPlacement() const;
    GameObject* GetAdScreen() const { return m_screen.Get(); }
    bool IsCloseUsable() const;
    // As a tap on the close button: false when there is no ad or it cannot be closed yet.
    bool PressClose();
    // The full-screen ad's object in `scene`, if one is up (the autopilot looks for it first).
    static GameObject* FindAdScreen(const Scene& scene);

    // Each frame, from the receiver: timers, the screen's countdown and the callbacks due.
    void Update();
    void SetReceiverPaused(bool paused) { m_paused = paused; }

private:
    struct Pending {
        double due;
        int64_t frameQueued;
        std::function<void()> raise;
    };
    struct Showing {
        AdKind kind;
        std::string placement;
        Fault fault;
        double shownAt;
        bool ended = false;  // a video ran to its end (its reward granted, unless scripted later)
    };
    struct Load {
        bool loading = false;
        double resolveAt = 0.0;
    };

    void Log(const char* name, std::string argument = {});
    void Queue(std::function<void()> raise, double delay = 0.0);
    void QueueFor(const Showing& show, std::function<void()> raise, double delay = 0.0);
    void DeliverDue();
    void StartLoad(Load& load);
    // Whether a load due now comes back with an ad; the error otherwise.
    std::optional<Error> ResolveLoad();
    void ResolveLoads(double now);
    void BeginShow(AdKind kind, const std::string& placement, Fault fault);
    void BuildScreen(const Showing& show);
    void RefreshScreen();
    void EndVideo();
    void CloseAd();
    Fault NextShowFault();
    bool Reachable() const { return !m_options.reachable || m_options.reachable(); }
    static double Now();

    Options m_options;
    Random m_random;
    std::vector<Call> m_calls;
    std::vector<Pending> m_pending;
    bool m_paused = false;
    bool m_initialised = false;
    bool m_dealsRewarded = false;
    int m_showNumber = 0;
    std::map<std::string, int> m_showsByPlacement;

    bool m_interstitialReady = false;
    Load m_interstitialLoad;
    bool m_rewardedAvailable = false;
    Load m_rewardedLoad;
    bool m_bannerLoaded = false;
    Load m_bannerLoad;

    std::optional<Showing> m_onScreen;
    ObjectRef<GameObject> m_screen;
    ObjectRef<ui::Button> m_closeButton;
    ObjectRef<ui::Text> m_countdown;
    ObjectRef<AdSdkReceiver> m_receiver;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace skid
