/*
 * Plays the part of an ad network inside the game: it loads ads after a scripted delay, shows a
 * placeholder screen and raises the SDK's events, with optional faults per show. The receiver
 * component calls Update, which resolves loads, ends videos, redraws the screen and delivers
 * callbacks, so time-based progress depends on AttachReceiver. Requests change state at once,
 * while their events pass through Queue and normally arrive in a later frame. A show runs from
 * BeginShow through EndVideo, for videos, to CloseAd, with m_onScreen holding its state. A shared
 * alive flag protects the component, the close button and the delivery loop once the SDK is
 * destroyed.
 */
#include "platform/adnetwork/SimulatedAdSdk.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace skid {

// The SDK's callback receiver: hands the frame to the SDK and holds its callbacks while the
// application is in the background.
class AdSdkReceiver final : public Component {
public:
    explicit AdSdkReceiver(SimulatedAdSdk& sdk, std::shared_ptr<bool> sdkAlive)
        : m_sdk(sdk), m_sdkAlive(std::move(sdkAlive)) {}
    // The component belongs to a game object and can outlive the SDK, so the flag is read before
    // the reference is touched.
    void OnUpdate() override {
        if (*m_sdkAlive) m_sdk.Update();
    }
    void OnApplicationPause(bool paused) override {
        if (*m_sdkAlive) m_sdk.SetReceiverPaused(paused);
    }

private:
    SimulatedAdSdk& m_sdk;
    // Shared with the SDK, whose destructor sets it to false; holding a share keeps the flag
    // itself readable afterwards.
    std::shared_ptr<bool> m_sdkAlive;
};

namespace {

// The full-screen ad, in canvas units of the 540 x 960 reference screen.
constexpr glm::vec2 PANEL_SIZE{460.0f, 520.0f};
constexpr glm::vec2 TITLE_POSITION{0.0f, 170.0f};
constexpr glm::vec2 PLACEMENT_POSITION{0.0f, 90.0f};
constexpr glm::vec2 COUNTDOWN_POSITION{0.0f, -20.0f};
constexpr glm::vec2 LINE_SIZE{420.0f, 70.0f};
constexpr glm::vec2 CLOSE_POSITION{0.0f, -170.0f};
constexpr glm::vec2 CLOSE_SIZE{240.0f, 90.0f};
constexpr int TITLE_FONT_SIZE = 52;
constexpr int LINE_FONT_SIZE = 30;
constexpr int CLOSE_FONT_SIZE = 40;
// Multiplies the style's own alpha instead of replacing it: a button colour with alpha 0.8 is
// drawn at 0.28 while disabled.
constexpr float DISABLED_BUTTON_ALPHA = 0.35f;

// Read in both directions, by FaultNamed and FaultName. A fault without a row here cannot be
// chosen by name and is reported as "none".
const struct {
    SimulatedAdSdk::Fault fault;
    const char* name;
} FAULT_NAMES[] = {
    {SimulatedAdSdk::Fault::NONE, "none"},
    {SimulatedAdSdk::Fault::NEVER_ANSWERS, "never_answers"},
    {SimulatedAdSdk::Fault::DUPLICATE_CALLBACKS, "duplicate_callbacks"},
    {SimulatedAdSdk::Fault::STRAY_CALLBACKS, "stray_callbacks"},
    {SimulatedAdSdk::Fault::LATE_CALLBACKS, "late_callbacks"},
    {SimulatedAdSdk::Fault::REWARD_1S_AFTER_CLOSE, "reward_1s_after_close"},
    {SimulatedAdSdk::Fault::REWARD_3S_AFTER_CLOSE, "reward_3s_after_close"},
    {SimulatedAdSdk::Fault::REWARD_TWICE, "reward_twice"},
    {SimulatedAdSdk::Fault::EARLY_CLOSE, "early_close"},
    {SimulatedAdSdk::Fault::SHOW_FAILS, "show_fails"},
};

// Replaces the first {0} only: "Closes in {0}" with 5 gives "Closes in 5". A format without the
// placeholder comes back unchanged.
std::string Formatted(const std::string& format, int seconds) {
    std::string text = format;
    const size_t at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, std::to_string(seconds));
    return text;
}

GameObject* Element(GameObject& parent, const char* name, glm::vec2 position, glm::vec2 size) {
    GameObject* element = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    auto* rect = element->AddComponent<ui::RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return element;
}

ui::Text* Label(GameObject& parent, const char* name, glm::vec2 position, glm::vec2 size, int fontSize,
                const glm::vec4& colour, std::string text) {
    auto* label = Element(parent, name, position, size)->AddComponent<ui::Text>(std::move(text));
    label->SetFontSize(fontSize);
    label->SetColor(colour);
    return label;
}

}  // namespace

// The match is exact. An unknown name gives nullopt, which keeps a misspelling apart from "none",
// a valid name that gives Fault::NONE.
std::optional<SimulatedAdSdk::Fault> SimulatedAdSdk::FaultNamed(const std::string& name) {
    for (const auto& entry : FAULT_NAMES)
        if (name == entry.name) return entry.fault;
    return std::nullopt;
}

const char* SimulatedAdSdk::FaultName(Fault fault) {
    for (const auto& entry : FAULT_NAMES)
        if (fault == entry.fault) return entry.name;
    return "none";
}

// The seed is read from m_options because the parameter has already been moved from. This relies
// on m_options being declared before m_random, since members are initialised in declaration order.
SimulatedAdSdk::SimulatedAdSdk(Options options) : m_options(std::move(options)), m_random(m_options.seed) {}

SimulatedAdSdk::~SimulatedAdSdk() {
    // The screen, if one is up, goes with the scene; its button and the receiver no longer call in.
    *m_alive = false;
}

// Loads, shows and queued callbacks are all timed on this one clock, so their times can be
// compared directly.
double SimulatedAdSdk::Now() {
    return Time::unscaledTime();
}

// Inside the class, Log means this method, so the logger has to be written as ::skid::Log. The
// argument is moved into the record last, after it has been printed.
void SimulatedAdSdk::Log(const char* name, std::string argument) {
    // The network's side of each call, so a person can read what it heard and in which order.
    if (argument.empty())
        ::skid::Log::Info("ad network: {}", name);
    else
        ::skid::Log::Info("ad network: {} {}", name, argument);
    m_calls.push_back({Now(), name, std::move(argument)});
}

// Gives a position in the call record rather than a time, so two results can be compared to tell
// which call came first, even within one frame.
std::optional<size_t> SimulatedAdSdk::FirstCall(const std::string& name) const {
    for (size_t i = 0; i < m_calls.size(); ++i)
        if (m_calls[i].name == name) return i;
    return std::nullopt;
}

// With deliverInsideCalls the event is raised before the SDK call that caused it returns. Callers
// therefore update their state before queueing, so that a listener querying the SDK from its
// callback sees the new state. A delayed event, or one raised while paused, is queued in either
// mode.
void SimulatedAdSdk::Queue(std::function<void()> raise, double delay) {
    if (m_options.deliverInsideCalls && delay <= 0.0 && !m_paused) {
        raise();
        return;
    }
    m_pending.push_back({Now() + delay, Time::frameCount(), std::move(raise)});
}

// The show is needed only to choose the delay. The queued function must not refer to it, because
// the show may be over by the time the event is delivered.
void SimulatedAdSdk::QueueFor(const Showing& show, std::function<void()> raise, double delay) {
    Queue(std::move(raise), show.fault == Fault::LATE_CALLBACKS ? delay + LATE_CALLBACK_DELAY : delay);
}

void SimulatedAdSdk::DeliverDue() {
    // Paused callbacks stay in m_pending and go out on the first delivery after the pause ends.
    if (m_paused) return;
    const double now = Now();
    const int64_t frame = Time::frameCount();
    // In the order they were queued; a callback may queue more, which wait for their own frame.
    std::vector<Pending> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // The strict frame comparison keeps an event from arriving in the frame that queued it,
        // even with no delay.
        if (it->due <= now && it->frameQueued < frame) {
            // Due entries are moved out before any is raised, because a callback may queue more
            // and so invalidate iterators into m_pending.
            due.push_back(std::move(*it));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // A callback may destroy the SDK. The local share of the flag survives that, and the check
    // stops the loop before another callback uses the dead object.
    const std::shared_ptr<bool> alive = m_alive;
    for (Pending& pending : due) {
        if (!*alive) return;
        pending.raise();
    }
}

void SimulatedAdSdk::SetUserId(const std::string& userId) {
    Log("SetUserId", userId);
}

void SimulatedAdSdk::Init(const std::string& appKey, const std::vector<AdUnit>& adUnits) {
    std::string units;
    for (AdUnit unit : adUnits) {
        if (!units.empty()) units += ",";
        units += unit == AdUnit::INTERSTITIAL     ? "interstitial"
                 : unit == AdUnit::REWARDED_VIDEO ? "rewarded"
                                                  : "banner";
        if (unit == AdUnit::REWARDED_VIDEO) m_dealsRewarded = true;
    }
    // The units are joined with commas, so the recorded argument reads as the app key, a space,
    // then for example "interstitial,rewarded".
    Log("Init", appKey + " " + units);
    if (m_initialised) {
        ::skid::Log::Warn("ad network: initialised a second time");
        return;
    }
    m_initialised = true;
    // Rewarded videos load by themselves from here on; interstitials and banners wait for a load
    // call.
    if (m_dealsRewarded) StartLoad(m_rewardedLoad);
}

void SimulatedAdSdk::AttachReceiver(GameObject& object) {
    Log("AttachReceiver", object.GetName());
    m_receiver = object.AddComponent<AdSdkReceiver>(*this, m_alive);
}

bool SimulatedAdSdk::IsInterstitialReady() {
    return m_interstitialReady;
}

// A request made while the same load is running is absorbed and does not move its time. With a
// latency of 2, a load started at 10 resolves in the first Update at or after 12. Only zero
// latency together with deliverInsideCalls resolves it within the call.
void SimulatedAdSdk::StartLoad(Load& load) {
    if (load.loading) return;
    load.loading = true;
    load.resolveAt = Now() + m_options.script.loadLatency;
    if (m_options.deliverInsideCalls && m_options.script.loadLatency <= 0.0f) ResolveLoads(Now());
}

void SimulatedAdSdk::LoadInterstitial() {
    Log("LoadInterstitial");
    // An interstitial that is already ready is kept, and no second ready event is raised for it.
    if (!m_initialised || m_interstitialReady) return;
    StartLoad(m_interstitialLoad);
}

// A placement without a cap entry is never capped. With a cap of 2 the answer is false after one
// show and true after two. This only reports the cap; the show methods do not consult it.
bool SimulatedAdSdk::IsInterstitialPlacementCapped(const std::string& placementName) {
    const auto cap = m_options.script.placementCaps.find(placementName);
    if (cap == m_options.script.placementCaps.end()) return false;
    const auto shown = m_showsByPlacement.find(placementName);
    return (shown == m_showsByPlacement.end() ? 0 : shown->second) >= cap->second;
}

bool SimulatedAdSdk::IsRewardedVideoAvailable() {
    return m_rewardedAvailable;
}

bool SimulatedAdSdk::IsRewardedVideoPlacementCapped(const std::string& placementName) {
    // Both ad kinds share one cap table and one show count, so a placement name used for both adds
    // up across them.
    return IsInterstitialPlacementCapped(placementName);
}

// The result is the error, so an empty optional means the load succeeded. Being unreachable takes
// precedence over having no fill. With a fillRate of 0.3, a draw of 0.25 fills and one of 0.5 does
// not.
std::optional<AdSdk::Error> SimulatedAdSdk::ResolveLoad() {
    // One draw per load whatever the answer, so being offline for a while shifts nothing after it.
    const bool filled = m_random.Value() < m_options.script.fillRate;
    if (!Reachable()) return Error{ERROR_NO_INTERNET, "no internet connection"};
    if (!filled) return Error{ERROR_NO_FILL, "no fill"};
    return std::nullopt;
}

// Loads due together are resolved in a fixed order, interstitial, rewarded, banner, so each gets
// the same random draw on every run with the same seed.
void SimulatedAdSdk::ResolveLoads(double now) {
    if (m_interstitialLoad.loading && m_interstitialLoad.resolveAt <= now) {
        // Cleared before the event is raised, so a listener that asks for another load from inside
        // the failure callback really starts one.
        m_interstitialLoad.loading = false;
        if (std::optional<Error> error = ResolveLoad()) {
            Queue([this, e = *error] { InterstitialLoadFailed.Raise(e); });
        } else {
            m_interstitialReady = true;
            Queue([this] { InterstitialReady.Raise(); });
        }
    }
    if (m_rewardedLoad.loading && m_rewardedLoad.resolveAt <= now) {
        m_rewardedLoad.loading = false;
        // A value here means failure. Rewarded videos have no load-failed event, so the load is
        // simply rescheduled.
        if (ResolveLoad()) {
            // The SDK keeps trying by itself; availability stays false meanwhile.
            m_rewardedLoad.loading = true;
            m_rewardedLoad.resolveAt = now + REWARDED_RETRY_WAIT;
        } else if (!m_rewardedAvailable) {
            m_rewardedAvailable = true;
            Queue([this] { RewardedVideoAvailabilityChanged.Raise(true); });
        }
    }
    if (m_bannerLoad.loading && m_bannerLoad.resolveAt <= now) {
        m_bannerLoad.loading = false;
        if (std::optional<Error> error = ResolveLoad()) {
            Queue([this, e = *error] { BannerLoadFailed.Raise(e); });
        } else {
            m_bannerLoaded = true;
            Queue([this] { BannerLoaded.Raise(); });
        }
    }
}

// Counts requests of both kinds, and the show methods call it before checking readiness, so a
// refused request uses up a number too. If the second request is refused, a fault scripted for
// show 3 still falls on the third.
SimulatedAdSdk::Fault SimulatedAdSdk::NextShowFault() {
    ++m_showNumber;
    const auto found = m_options.script.faultsByShow.find(m_showNumber);
    return found == m_options.script.faultsByShow.end() ? Fault::NONE : found->second;
}

void SimulatedAdSdk::ShowInterstitial(const std::string& placementName) {
    Log("ShowInterstitial", placementName);
    const Fault fault = NextShowFault();
    if (!m_interstitialReady || m_onScreen) {
        Queue([this] { InterstitialShowFailed.Raise({ERROR_NOTHING_READY, "no interstitial ready"}); });
        return;
    }
    // The ad is spent before the fault is applied, so a show that fails or never answers still
    // uses up the ad and counts towards the cap.
    m_interstitialReady = false;
    ++m_showsByPlacement[placementName];
    BeginShow(AdKind::INTERSTITIAL, placementName, fault);
}

void SimulatedAdSdk::ShowRewardedVideo(const std::string& placementName) {
    Log("ShowRewardedVideo", placementName);
    const Fault fault = NextShowFault();
    if (!m_rewardedAvailable || m_onScreen) {
        Queue([this] {
            RewardedVideoShowFailed.Raise({ERROR_NOTHING_READY, "no rewarded video available"});
        });
        return;
    }
    m_rewardedAvailable = false;
    // Queued ahead of the show's own events, so listeners hear that availability has gone before
    // they hear that the video opened.
    Queue([this] { RewardedVideoAvailabilityChanged.Raise(false); });
    ++m_showsByPlacement[placementName];
    BeginShow(AdKind::REWARDED_VIDEO, placementName, fault);
}

void SimulatedAdSdk::BeginShow(AdKind kind, const std::string& placement, Fault fault) {
    const bool interstitial = kind == AdKind::INTERSTITIAL;
    // Only these two faults stop the ad from appearing. The others let the show begin and take
    // effect later, in QueueFor, IsCloseUsable, EndVideo or CloseAd.
    switch (fault) {
        case Fault::NEVER_ANSWERS:
            // The ad is lost inside the SDK; the next video still loads as it would after a show.
            if (!interstitial) StartLoad(m_rewardedLoad);
            return;
        case Fault::SHOW_FAILS:
            if (interstitial) {
                Queue([this] { InterstitialShowFailed.Raise({ERROR_SHOW_FAILED, "show failed"}); });
            } else {
                Queue([this] { RewardedVideoShowFailed.Raise({ERROR_SHOW_FAILED, "show failed"}); });
                StartLoad(m_rewardedLoad);
            }
            return;
        default:
            break;
    }
    // Set before any event is queued, so a listener called at once finds the ad on screen and a
    // second show request is refused.
    m_onScreen = Showing{kind, placement, fault, Now()};
    const Showing& show = *m_onScreen;
    const int opens = fault == Fault::DUPLICATE_CALLBACKS ? 2 : 1;
    for (int i = 0; i < opens; ++i) {
        if (interstitial) {
            QueueFor(show, [this] { InterstitialOpened.Raise(); });
        } else {
            QueueFor(show, [this] { RewardedVideoOpened.Raise(); });
        }
    }
    if (interstitial) {
        QueueFor(show, [this] { InterstitialShowSucceeded.Raise(); });
    } else {
        QueueFor(show, [this] { RewardedVideoStarted.Raise(); });
    }
    BuildScreen(show);
}

void SimulatedAdSdk::BuildScreen(const Showing& show) {
    Engine* engine = Engine::Current();
    // Without an engine there is nothing to draw, but the show still counts as on screen and can
    // be closed through PressClose.
    if (!engine) return;
    Scene& scene = engine->GetScene();
    const Style& style = m_options.style;
    GameObject* root = scene.CreateGameObject(AD_SCREEN_OBJECT);
    // The ad has to survive a scene change made while it is up, or its close button would vanish
    // with the old scene.
    scene.KeepAcrossLoads(root);
    root->AddComponent<ui::Canvas>()->SetSortingOrder(AD_CANVAS_SORTING_ORDER);
    root->AddComponent<ui::CanvasScaler>()->SetScreenMatchMode(ui::CanvasScaler::ScreenMatchMode::EXPAND);
    // The shade covers the whole surface and takes every press, so nothing under the ad is reached.
    GameObject* shade = scene.CreateGameObject("AdShade", &root->GetTransform());
    shade->AddComponent<ui::RectTransform>()->StretchToParent();
    shade->AddComponent<ui::Image>()->SetColor(style.shadeColour);
    GameObject* panel = Element(*shade, "AdPanel", {0.0f, 0.0f}, PANEL_SIZE);
    panel->AddComponent<ui::Image>()->SetColor(style.panelColour);
    const bool interstitial = show.kind == AdKind::INTERSTITIAL;
    Label(*panel, "AdKind", TITLE_POSITION, LINE_SIZE, TITLE_FONT_SIZE, style.textColour,
          interstitial ? style.interstitialTitle : style.rewardedTitle);
    Label(*panel, "AdPlacement", PLACEMENT_POSITION, LINE_SIZE, LINE_FONT_SIZE, style.textColour,
          show.placement);
    m_countdown =
        Label(*panel, "AdCountdown", COUNTDOWN_POSITION, LINE_SIZE, LINE_FONT_SIZE, style.textColour, {});
    GameObject* close = Element(*panel, CLOSE_BUTTON, CLOSE_POSITION, CLOSE_SIZE);
    close->AddComponent<ui::Image>()->SetColor(style.buttonColour);
    auto* button = close->AddComponent<ui::Button>();
    const std::shared_ptr<bool> alive = m_alive;
    // The button can outlive the SDK, so the listener carries its own share of the alive flag.
    button->AddListener([this, alive] {
        if (*alive) PressClose();
    });
    m_closeButton = button;
    Label(*close, "Label", {0.0f, 0.0f}, CLOSE_SIZE, CLOSE_FONT_SIZE, style.textColour, style.closeLabel);
    m_screen = root;
    // Runs once the button and countdown handles are set, so the first frame already shows the
    // right button state and countdown text.
    RefreshScreen();
}

// EARLY_CLOSE allows closing from the start, so a video can be left before EndVideo has granted
// its reward. Otherwise a video must have ended, and an interstitial must have been up for
// interstitialCloseAfter: with 5, one shown at 100 can be closed from 105.
bool SimulatedAdSdk::IsCloseUsable() const {
    if (!m_onScreen) return false;
    if (m_onScreen->fault == Fault::EARLY_CLOSE) return true;
    if (m_onScreen->kind == AdKind::REWARDED_VIDEO) return m_onScreen->ended;
    return Now() - m_onScreen->shownAt >= m_options.interstitialCloseAfter;
}

void SimulatedAdSdk::RefreshScreen() {
    if (!m_onScreen) return;
    const bool usable = IsCloseUsable();
    if (ui::Button* button = m_closeButton.Get()) {
        button->SetInteractable(usable);
        if (auto* image = button->GetComponent<ui::Image>()) {
            // Starts from the style colour on each refresh; dimming the current colour instead
            // would fade the button further every frame.
            glm::vec4 colour = m_options.style.buttonColour;
            if (!usable) colour.a *= DISABLED_BUTTON_ALPHA;
            image->SetColor(colour);
        }
    }
    if (ui::Text* countdown = m_countdown.Get()) {
        const bool video = m_onScreen->kind == AdKind::REWARDED_VIDEO;
        const double length = video ? m_options.videoLength : m_options.interstitialCloseAfter;
        const double left = length - (Now() - m_onScreen->shownAt);
        // A video counts down to its end even when EARLY_CLOSE already lets it be closed, while an
        // interstitial's countdown stops as soon as the button is usable.
        const bool counting = video ? !m_onScreen->ended : !usable;
        // Rounded up, so 2.7 seconds left reads 3 and the text never shows 0; once the wait is
        // over it becomes empty.
        countdown->SetText(counting && left > 0.0 ? Formatted(video ? m_options.style.rewardInFormat
                                                                    : m_options.style.closeInFormat,
                                                              static_cast<int>(std::ceil(left)))
                                                  : std::string());
    }
}

// Needs a show in progress. Update calls it only while ended is false, so the end event and the
// reward are issued once per show.
void SimulatedAdSdk::EndVideo() {
    Showing& show = *m_onScreen;
    show.ended = true;
    QueueFor(show, [this] { RewardedVideoEnded.Raise(); });
    const Placement placement{show.placement, "reward", 1};
    const bool later =
        show.fault == Fault::REWARD_1S_AFTER_CLOSE || show.fault == Fault::REWARD_3S_AFTER_CLOSE;
    // For these two faults CloseAd queues the reward instead, so that its delay runs from the
    // close and not from the end of the video.
    if (later) return;
    const int rewards = show.fault == Fault::REWARD_TWICE ? 2 : 1;
    for (int i = 0; i < rewards; ++i)
        QueueFor(show, [this, placement] { RewardedVideoRewarded.Raise(placement); });
}

bool SimulatedAdSdk::PressClose() {
    if (!IsCloseUsable()) return false;
    // Logged before closing, because CloseAd clears the show that holds the placement.
    Log("PressClose", m_onScreen->placement);
    CloseAd();
    return true;
}

void SimulatedAdSdk::CloseAd() {
    // Copied, because the reset on the next line destroys the original while the fault, kind and
    // placement are still needed. Clearing m_onScreen before the close events also lets a listener
    // begin another show from inside one.
    const Showing show = *m_onScreen;
    m_onScreen.reset();
    if (GameObject* screen = m_screen.Get()) screen->GetScene().Destroy(screen);
    m_screen.Reset();
    m_closeButton.Reset();
    m_countdown.Reset();
    const int closes = show.fault == Fault::DUPLICATE_CALLBACKS ? 2 : 1;
    if (show.kind == AdKind::INTERSTITIAL) {
        for (int i = 0; i < closes; ++i) QueueFor(show, [this] { InterstitialClosed.Raise(); });
        // Raises events that belong to the other ad kind, to exercise listeners that must ignore
        // what they did not ask for; the video branch below does the reverse.
        if (show.fault == Fault::STRAY_CALLBACKS) {
            QueueFor(show, [this] { RewardedVideoRewarded.Raise({"stray", "reward", 1}); });
            QueueFor(show, [this] { RewardedVideoClosed.Raise(); });
        }
        return;
    }
    for (int i = 0; i < closes; ++i) QueueFor(show, [this] { RewardedVideoClosed.Raise(); });
    const Placement placement{show.placement, "reward", 1};
    if (show.ended && show.fault == Fault::REWARD_1S_AFTER_CLOSE)
        QueueFor(
            show, [this, placement] { RewardedVideoRewarded.Raise(placement); }, 1.0);
    if (show.ended && show.fault == Fault::REWARD_3S_AFTER_CLOSE)
        QueueFor(
            show, [this, placement] { RewardedVideoRewarded.Raise(placement); }, 3.0);
    if (show.fault == Fault::STRAY_CALLBACKS) {
        QueueFor(show, [this] { InterstitialClosed.Raise(); });
        QueueFor(show, [this] { InterstitialShowFailed.Raise({ERROR_SHOW_FAILED, "stray"}); });
    }
    // Comes after the close events, so that with immediate delivery the closed event is heard
    // before the next video is announced. An interstitial has no such step and must be loaded
    // again by request.
    StartLoad(m_rewardedLoad);
}

// The video ends before the redraw, so its close button becomes usable in the same frame. Delivery
// comes last because a callback may destroy the SDK, and nothing here touches the object after it.
void SimulatedAdSdk::Update() {
    const double now = Now();
    ResolveLoads(now);
    if (m_onScreen && m_onScreen->kind == AdKind::REWARDED_VIDEO && !m_onScreen->ended &&
        now - m_onScreen->shownAt >= m_options.videoLength)
        EndVideo();
    RefreshScreen();
    DeliverDue();
}

// Only recorded. Holding callbacks back in the background goes through the receiver component,
// which gets its own pause notice.
void SimulatedAdSdk::OnApplicationPause(bool paused) {
    Log("OnApplicationPause", paused ? "true" : "false");
}

void SimulatedAdSdk::LoadBanner(BannerSize, BannerPosition position) {
    Log("LoadBanner", position == BannerPosition::TOP ? "top" : "bottom");
    if (!m_initialised || m_bannerLoaded) return;
    StartLoad(m_bannerLoad);
}

void SimulatedAdSdk::DestroyBanner() {
    Log("DestroyBanner");
    m_bannerLoaded = false;
    // Drops a load still in progress: ResolveLoads passes over it, and a later LoadBanner can
    // start afresh.
    m_bannerLoad.loading = false;
}

void SimulatedAdSdk::SetConsent(bool consented) {
    // Recorded before the scripted exception, so a failed consent call still appears in the call
    // record.
    Log("SetConsent", consented ? "true" : "false");
    if (m_options.script.consentFails) throw std::runtime_error("the consent call failed");
}

std::optional<SimulatedAdSdk::AdKind> SimulatedAdSdk::GetAdOnScreenKind() const {
    if (!m_onScreen) return std::nullopt;
    return m_onScreen->kind;
}

std::string SimulatedAdSdk::GetAdOnScreenPlacement() const {
    return m_onScreen ? m_onScreen->placement : std::string();
}

// Looks among the scene's roots, where BuildScreen creates the screen. Roots with a pending
// destroy request are skipped, so a screen that CloseAd has just dismissed is not mistaken for one
// still up.
GameObject* SimulatedAdSdk::FindAdScreen(const Scene& scene) {
    for (GameObject* root : scene.Roots())
        if (root && root->GetName() == AD_SCREEN_OBJECT && !root->IsDestroyRequested() &&
            root->IsActiveInHierarchy())
            return root;
    return nullptr;
}

}  // namespace skid
