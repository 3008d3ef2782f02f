/*
 * Runs the simulated ad network inside a real engine at a fixed 60 frames per second and checks
 * when its answers arrive. Each test builds a Network from Options, calls its sdk and then ticks
 * the engine with Run, since the receiver component brings timers and callbacks forward frame by
 * frame. The test of in-call delivery is the exception and needs no frames.
 */
#include "platform/adnetwork/SimulatedAdSdk.h"

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace skid {
namespace {

constexpr double FRAME = 1.0 / 60.0;

// The engine is declared before sdk, so it exists when the receiver is created in its scene and is
// destroyed after sdk.
struct Network {
    explicit Network(SimulatedAdSdk::Options options) : sdk(std::move(options)) {
        sdk.AttachReceiver(*engine.GetScene().CreateGameObject("Receiver"));
        sdk.Init("00000000", {AdSdk::AdUnit::INTERSTITIAL, AdSdk::AdUnit::REWARDED_VIDEO});
    }
    void Run(double seconds) {
        // Ticks whole frames: Run(2 * FRAME) ticks twice, with t at 0 and at FRAME.
        for (double t = 0.0; t < seconds; t += FRAME) engine.Tick(FRAME);
    }
    Engine engine;
    SimulatedAdSdk sdk;
};

SimulatedAdSdk::Options Filling(float fill = 1.0f, float latency = 1.0f) {
    SimulatedAdSdk::Options options;
    options.script.fillRate = fill;
    options.script.loadLatency = latency;
    return options;
}

TEST(SimulatedAdSdk, LoadsAnswerAfterTheirLatencyOnALaterFrame) {
    Network network(Filling());
    int ready = 0;
    Connection onReady = network.sdk.InterstitialReady.Subscribe([&] { ++ready; });
    network.sdk.LoadInterstitial();
    // 0.95 s stops short of the 1 s latency; the 0.1 s that follows passes it.
    network.Run(0.95);
    EXPECT_EQ(ready, 0);
    network.Run(0.1);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(network.sdk.IsInterstitialReady());
    EXPECT_TRUE(network.sdk.IsRewardedVideoAvailable()) << "videos load by themselves after Init";
    onReady = {};
    network.sdk.ShowInterstitial("a");
    // Outlasts the default interstitialCloseAfter of 2 s, before which PressClose would return
    // false and leave the ad up.
    network.Run(2.1);
    network.sdk.PressClose();
    network.sdk.LoadInterstitial();
    network.Run(1.1);
    EXPECT_EQ(ready, 1) << "never after unsubscribing";
}

TEST(SimulatedAdSdk, OfflineLoadsFailWith520AndTheFillComesFromItsOwnSeed) {
    SimulatedAdSdk::Options offline = Filling();
    offline.reachable = [] { return false; };
    Network network(offline);
    std::vector<int> codes;
    Connection onFailed =
        network.sdk.InterstitialLoadFailed.Subscribe([&](const AdSdk::Error& e) { codes.push_back(e.code); });
    network.sdk.LoadInterstitial();
    network.Run(1.1);
    EXPECT_EQ(codes, std::vector<int>{AdSdk::ERROR_NO_INTERNET});

    const auto fills = [](uint64_t seed) {
        SimulatedAdSdk::Options options = Filling(0.5f, 0.0f);
        options.seed = seed;
        Network n(options);
        std::vector<bool> answers;
        for (int i = 0; i < 20; ++i) {
            n.sdk.LoadInterstitial();
            n.Run(2 * FRAME);
            answers.push_back(n.sdk.IsInterstitialReady());
            // A filled ad is shown and closed, so that the next answer comes from a new load and
            // not from this ad.
            if (answers.back()) {
                n.sdk.ShowInterstitial("a");
                n.Run(2.1);
                n.sdk.PressClose();
                n.Run(FRAME);
            }
        }
        return answers;
    };
    EXPECT_EQ(fills(4), fills(4));
    EXPECT_NE(fills(4), fills(5));
}

TEST(SimulatedAdSdk, TheTestModeDeliversInsideTheCall) {
    SimulatedAdSdk::Options options = Filling(1.0f, 0.0f);
    options.deliverInsideCalls = true;
    Network network(options);
    int ready = 0;
    Connection onReady = network.sdk.InterstitialReady.Subscribe([&] { ++ready; });
    // With no latency the answer is due at once and is raised before LoadInterstitial returns.
    network.sdk.LoadInterstitial();
    EXPECT_EQ(ready, 1);
    int failed = 0;
    Connection onFailed =
        network.sdk.RewardedVideoShowFailed.Subscribe([&](const AdSdk::Error&) { ++failed; });
    SimulatedAdSdk::Options empty = Filling(0.0f, 0.0f);
    empty.deliverInsideCalls = true;
    Network none(empty);
    Connection onNoneFailed =
        none.sdk.RewardedVideoShowFailed.Subscribe([&](const AdSdk::Error&) { ++failed; });
    // Both networks count into failed, but the first never shows a video, so the 1 comes from this
    // call.
    none.sdk.ShowRewardedVideo("v");
    EXPECT_EQ(failed, 1) << "nothing to show fails at once";
}

}  // namespace
}  // namespace skid
