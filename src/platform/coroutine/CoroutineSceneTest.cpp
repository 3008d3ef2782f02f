/*
 * Drives coroutines through a real Engine, frame by frame, and checks when they go on and when
 * their frames are destroyed. The small coroutines write to the log of a Host component, so the
 * order and number of entries show what ran. Tests of stopping pass a counter to Forever, whose
 * local object raises it on destruction, which shows that the frame itself was released and not
 * merely left unresumed.
 */
#include "platform/coroutine/CoroutineScheduler.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skid {
namespace {

constexpr double FRAME = 1.0 / 60.0;

struct Host : Component {
    std::vector<std::string> log;
};

// How many frames each kind of wait takes at 60 frames a second, with the game at the given scale.
struct WaitCase {
    const char* name;
    float timeScale;
    std::function<Coroutine(Host&)> make;
    // For example, 2.9 s at 60 frames a second is 174 frames, and 1 scaled second at scale 0.25 is
    // 4 real seconds, so 240.
    int wantFrames;  // frames after the start frame until it goes on
};

// The coroutine keeps a reference to the host, not a copy, so the host must outlive the frame.
Coroutine WaitScaled(Host& host, float seconds) {
    co_await WaitSeconds{seconds};
    host.log.push_back("done");
}
Coroutine WaitReal(Host& host, float seconds) {
    co_await WaitRealSeconds{seconds};
    host.log.push_back("done");
}
Coroutine WaitFrames(Host& host, int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    host.log.push_back("done");
}
Coroutine WaitSteps(Host& host, int steps) {
    for (int i = 0; i < steps; ++i) co_await WaitFixedStep{};
    host.log.push_back("done");
}

TEST(Coroutines, EachWaitLastsAsLongAsItSaysInScaledOrRealTime) {
    const WaitCase cases[] = {
        {"2.9 scaled seconds", 1.0f, [](Host& h) { return WaitScaled(h, 2.9f); }, 174},
        {"1 scaled second in slow motion", 0.25f, [](Host& h) { return WaitScaled(h, 1.0f); }, 240},
        {"1 real second in slow motion", 0.25f, [](Host& h) { return WaitReal(h, 1.0f); }, 60},
        {"zero seconds", 1.0f, [](Host& h) { return WaitScaled(h, 0.0f); }, 1},
        {"three frames", 1.0f, [](Host& h) { return WaitFrames(h, 3); }, 3},
        {"fifty fixed steps", 1.0f, [](Host& h) { return WaitSteps(h, 50); }, 59},
    };
    for (const auto& c : cases) {
        Engine engine;
        Time::SetTimeScaleAndStep(c.timeScale);
        auto* host = engine.GetScene().CreateGameObject("host")->AddComponent<Host>();
        // One frame passes first, so the sequence starts in a game already under way and the count
        // covers only the frames after it.
        engine.Tick(FRAME);
        host->StartCoroutine(c.make(*host));
        int frames = 0;
        // The cap turns a wait that never ends into a failed comparison instead of a hanging test.
        while (host->log.empty() && frames < 1000) {
            engine.Tick(FRAME);
            ++frames;
        }
        EXPECT_EQ(frames, c.wantFrames) << c.name;
    }
}

Coroutine Steps(Host& host) {
    host.log.push_back("before");
    co_await NextFrame{};
    host.log.push_back("after");
}

TEST(Coroutines, RunSynchronouslyToTheFirstWait) {
    Engine engine;
    auto* host = engine.GetScene().CreateGameObject("host")->AddComponent<Host>();
    host->StartCoroutine(Steps(*host));
    // No tick has happened yet, so "before" can only come from StartCoroutine itself.
    EXPECT_EQ(host->log, (std::vector<std::string>{"before"}));
    engine.Tick(FRAME);
    EXPECT_EQ(host->log, (std::vector<std::string>{"before", "after"}));
}

Coroutine Inner(Host& host) {
    host.log.push_back("inner start");
    co_await WaitSeconds{0.1f};
    host.log.push_back("inner end");
}
Coroutine Outer(Host& host) {
    host.log.push_back("outer start");
    // The inner Coroutine is a temporary kept in the outer frame while it is awaited, so
    // destroying the outer frame releases the inner one too.
    co_await Inner(host);
    host.log.push_back("outer end");
}

TEST(Coroutines, AnOuterCoroutineGoesOnWhenTheInnerOneFinishes) {
    Engine engine;
    auto* host = engine.GetScene().CreateGameObject("host")->AddComponent<Host>();
    host->StartCoroutine(Outer(*host));
    EXPECT_EQ(host->log, (std::vector<std::string>{"outer start", "inner start"}));
    // At 60 frames a second the 0.1 s wait takes six frames, so ten leave room for it. Both ends
    // are logged in the same step, the inner one first.
    engine.RunFrames(10);
    EXPECT_EQ(host->log, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
    EXPECT_EQ(engine.Coroutines().Count(), 0u);
}

// Counts destructor runs; as a local of a coroutine it is destroyed with the frame, even when the
// coroutine is suspended in an endless loop.
struct Tracked {
    explicit Tracked(int& destroyed) : m_destroyed(destroyed) {}
    ~Tracked() { ++m_destroyed; }
    int& m_destroyed;
};

Coroutine Forever(Host& host, int& destroyed) {
    Tracked tracked(destroyed);
    while (true) {
        co_await NextFrame{};
        host.log.push_back("tick");
    }
}

// Disabling must release the frame at once, so the counter is checked before another frame runs.
// Destruction is checked only after further frames, and the log is not read then because the host
// is gone with its object.
TEST(Coroutines, StopWithTheirComponentWhenDisabledOrDestroyed) {
    for (bool destroy : {false, true}) {
        Engine engine;
        int destroyed = 0;
        auto* host = engine.GetScene().CreateGameObject("host")->AddComponent<Host>();
        host->StartCoroutine(Forever(*host, destroyed));
        engine.RunFrames(2);
        EXPECT_EQ(host->log.size(), 2u);
        if (destroy) {
            Destroy(&host->GetGameObject());
        } else {
            host->SetEnabled(false);
            EXPECT_EQ(destroyed, 1) << "locals are released when the sequence stops";
        }
        engine.RunFrames(3);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(engine.Coroutines().Count(), 0u);
        if (!destroy) {
            EXPECT_EQ(host->log.size(), 2u);
        }
    }
}

// The handle is taken by reference because StartCoroutine returns it only after the body has run
// to its first wait. The opening NextFrame lets the caller store it before it is used here.
Coroutine StopSelf(Host& host, CoroutineHandle& self) {
    co_await NextFrame{};
    host.log.push_back("stopping");
    // The sequence is running, so the stop is only noted; destroying the frame now would pull it
    // away from under the next statement.
    host.StopCoroutine(self);
    host.log.push_back("still runs to its next wait");
    co_await NextFrame{};
    host.log.push_back("never");
}

TEST(Coroutines, StopCoroutineCancelsOneIncludingItselfSafely) {
    Engine engine;
    int destroyed = 0;
    auto* host = engine.GetScene().CreateGameObject("host")->AddComponent<Host>();
    CoroutineHandle self;
    // Started before the other sequence, so "stopping" comes ahead of the first "tick" in the same
    // frame.
    self = host->StartCoroutine(StopSelf(*host, self));
    CoroutineHandle other = host->StartCoroutine(Forever(*host, destroyed));
    engine.RunFrames(1);
    host->StopCoroutine(other);
    // The other sequence is suspended when stopped, so its locals are released within the call.
    EXPECT_EQ(destroyed, 1);
    engine.RunFrames(3);
    EXPECT_EQ(host->log, (std::vector<std::string>{"stopping", "still runs to its next wait", "tick"}));
    EXPECT_FALSE(engine.Coroutines().IsRunning(self));
}

// The flag is captured by reference so that the condition sees changes the test makes after the
// wait began.
Coroutine Until(Host& host, const bool& flag) {
    co_await WaitUntil{[&flag] { return flag; }};
    host.log.push_back("done");
}

TEST(Coroutines, WaitUntilChecksOncePerFrameAndPassesAtOnceWhenAlreadyTrue) {
    Engine engine;
    auto* host = engine.GetScene().CreateGameObject("host")->AddComponent<Host>();
    bool flag = true;
    host->StartCoroutine(Until(*host, flag));
    // With the flag already true the coroutine never suspends, and it finishes inside
    // StartCoroutine without a frame.
    EXPECT_EQ(host->log.size(), 1u);
    flag = false;
    host->StartCoroutine(Until(*host, flag));
    engine.RunFrames(5);
    EXPECT_EQ(host->log.size(), 1u);
    flag = true;
    engine.RunFrames(1);
    EXPECT_EQ(host->log.size(), 2u);
}

Coroutine Throws(Host& host) {
    co_await NextFrame{};
    host.log.push_back("throwing");
    throw std::runtime_error("designer error");
}

TEST(Coroutines, AnExceptionEndsOnlyThatSequence) {
    Engine engine;
    int destroyed = 0;
    auto* host = engine.GetScene().CreateGameObject("host")->AddComponent<Host>();
    host->StartCoroutine(Throws(*host));
    host->StartCoroutine(Forever(*host, destroyed));
    engine.RunFrames(3);
    // The throwing sequence runs first in the step, yet the other still gets its tick in that same
    // frame and in the two after it.
    EXPECT_EQ(host->log, (std::vector<std::string>{"throwing", "tick", "tick", "tick"}));
    EXPECT_EQ(engine.Coroutines().Count(), 1u);
}

// The RoutineHost, not the component, owns the sequence here. The component outlives the inner
// block, so its log can still show that no tick came after the two.
TEST(Coroutines, APlainObjectsRoutinesStopWithItsHost) {
    Engine engine;
    int destroyed = 0;
    Host* host = engine.GetScene().CreateGameObject("log")->AddComponent<Host>();
    {
        RoutineHost routines(engine.Coroutines());
        routines.Start(Forever(*host, destroyed));
        engine.RunFrames(2);
    }
    EXPECT_EQ(destroyed, 1);
    engine.RunFrames(2);
    EXPECT_EQ(host->log.size(), 2u);
}

}  // namespace
}  // namespace skid
