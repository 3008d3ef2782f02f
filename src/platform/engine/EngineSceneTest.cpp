/*
 * Drives an engine frame by frame with no window and checks which component hooks run, in what
 * order, and how time, input and application events reach them. The probe components write hook
 * names to a shared journal or bump counters, and a test then compares these with the expected
 * result. The usual path is to build an engine, create an object, add a component, call Tick or
 * RunFrames, and read the probe. Journals are cleared between steps so that a comparison covers
 * one step alone. Time and Input are read through static functions, so these reads reflect the
 * engine the test has just ticked.
 */
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skid {
namespace {

using Journal = std::vector<std::string>;

// Turns hook calls into text entries such as "r:update", so that a whole frame can be compared as
// one list. Several recorders may share a journal; their names then show how their hooks
// interleave.
class Recorder : public Component {
public:
    explicit Recorder(Journal& journal, std::string name = "r")
        : m_journal(journal), m_name(std::move(name)) {}
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnFixedUpdate() override { Note("fixed"); }
    void OnUpdate() override {
        Note("update");
        if (m_startOnUpdate) {
            // The flag is cleared before the coroutine starts, so later updates do not start a
            // second one and a frame holds at most one "coroutine" entry per recorder.
            m_startOnUpdate = false;
            StartCoroutine(Sequence());
        }
    }
    void OnLateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }

    // Waits before its first note, so the frame that starts it leaves no "coroutine" entry; the
    // first one comes a frame later. The loop has no end of its own and runs for as long as the
    // engine keeps resuming it.
    Coroutine Sequence() {
        while (true) {
            co_await NextFrame{};
            Note("coroutine");
        }
    }
    bool m_startOnUpdate = false;

private:
    void Note(const char* what) { m_journal.push_back(m_name + ":" + what); }
    Journal& m_journal;
    std::string m_name;
};

// One frame of 0.02 s holds exactly one fixed step at time scale 1.
constexpr double ONE_STEP = 0.02;

TEST(EngineFrame, RunsFixedStepsThenUpdatesThenCoroutinesThenLateUpdatesThenDestruction) {
    Journal journal;  // outlives the engine, whose shutdown still runs OnDisable and OnDestroy
    Engine engine;
    auto* object = engine.GetScene().CreateGameObject("car");
    auto* recorder = object->AddComponent<Recorder>(journal);
    recorder->m_startOnUpdate = true;
    // Create and enable run inside AddComponent, before any Tick, while start waits for the first
    // frame.
    EXPECT_EQ(journal, (Journal{"r:create", "r:enable"}));

    journal.clear();
    engine.Tick(ONE_STEP);
    // The coroutine begins in this update but only reaches its first wait, which is why it is
    // missing from the list.
    EXPECT_EQ(journal, (Journal{"r:start", "r:fixed", "r:update", "r:late"}));

    journal.clear();
    Destroy(object);
    // The coroutine started in the previous frame is due now; its absence below shows that
    // destruction silences coroutines as well as hooks.
    engine.Tick(ONE_STEP);
    // Destroyed during the frame: it still exists until the frame ends, but runs no more hooks.
    EXPECT_EQ(journal, (Journal{"r:disable", "r:destroy"}));
    EXPECT_EQ(engine.GetScene().ObjectCount(), 0u);
}

TEST(EngineFrame, CoroutinesResumeAfterTheUpdateAndBeforeTheLateUpdate) {
    Journal journal;  // outlives the engine, whose shutdown still runs OnDisable and OnDestroy
    Engine engine;
    auto* recorder = engine.GetScene().CreateGameObject("car")->AddComponent<Recorder>(journal);
    recorder->m_startOnUpdate = true;
    // This frame runs start and leaves the coroutine suspended at its wait, so the next frame is
    // the first in which it can resume.
    engine.Tick(ONE_STEP);
    journal.clear();
    engine.Tick(ONE_STEP);
    EXPECT_EQ(journal, (Journal{"r:fixed", "r:update", "r:coroutine", "r:late"}));
}

TEST(EngineFrame, DestroyIsDeferredToTheEndOfTheFrameAndIdempotent) {
    Journal journal;  // outlives the engine, whose shutdown still runs OnDisable and OnDestroy
    Engine engine;
    auto* object = engine.GetScene().CreateGameObject("crate");
    object->AddComponent<Recorder>(journal);
    // The handle tests as true while the object exists and false once it is gone, so the test can
    // ask about the object without touching a raw pointer to freed memory.
    ObjectRef<GameObject> handle(object);
    Destroy(object);
    Destroy(object);
    EXPECT_TRUE(handle);  // still there until the frame ends
    engine.Tick(ONE_STEP);
    EXPECT_FALSE(handle);
    // Two Destroy calls were queued for one object, yet the hook may run just once.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:destroy"), 1);
}

TEST(EngineFrame, HooksRunInCreationOrderForActiveEnabledComponentsOnly) {
    Journal journal;  // outlives the engine, whose shutdown still runs OnDisable and OnDestroy
    Engine engine;
    auto& scene = engine.GetScene();
    auto* parent = scene.CreateGameObject("parent");
    auto* child = scene.CreateGameObject("child", &parent->GetTransform());
    // The child gets its component first although the parent object is older. The expected order
    // of a before b therefore shows that hooks follow the order in which components were added,
    // not object age or hierarchy.
    child->AddComponent<Recorder>(journal, "a");
    parent->AddComponent<Recorder>(journal, "b");
    auto* disabled = parent->AddComponent<Recorder>(journal, "c");
    disabled->SetEnabled(false);
    engine.Tick(ONE_STEP);
    // Drops the setup entries and the one-time start hooks, leaving an ordinary frame to compare.
    journal.clear();

    engine.Tick(ONE_STEP);
    EXPECT_EQ(journal, (Journal{"a:fixed", "b:fixed", "a:update", "b:update", "a:late", "b:late"}));

    journal.clear();
    parent->SetActive(false);
    // Switching off follows the hierarchy: the parent's components first.
    EXPECT_EQ(journal, (Journal{"b:disable", "a:disable"}));
    journal.clear();
    engine.Tick(ONE_STEP);
    EXPECT_TRUE(journal.empty());
}

TEST(EngineFrame, AnInactiveObjectIsCreatedWhenFirstSwitchedOn) {
    Journal journal;  // outlives the engine, whose shutdown still runs OnDisable and OnDestroy
    Engine engine;
    auto* object = engine.GetScene().CreateGameObject("late");
    object->SetActive(false);
    object->AddComponent<Recorder>(journal);
    engine.Tick(ONE_STEP);
    // While the object is inactive, neither adding the component nor running a frame calls a hook,
    // not even create.
    EXPECT_TRUE(journal.empty());
    object->SetActive(true);
    EXPECT_EQ(journal, (Journal{"r:create", "r:enable"}));
    object->SetActive(false);
    object->SetActive(true);
    // Create belongs to the first activation only; switching off and on again repeats just disable
    // and enable.
    EXPECT_EQ(journal, (Journal{"r:create", "r:enable", "r:disable", "r:enable"}));
}

class StepCounter : public Component {
public:
    void OnFixedUpdate() override { ++steps; }
    void OnUpdate() override { ++frames; }
    int steps = 0;
    int frames = 0;
};

// With the step scaled like the clock, the scale cancels out of the step count: at 0.25 a step is
// 0.005 s and 60 frames advance game time by 0.25 s, which gives 0.25 / 0.005 = 50 steps.
TEST(EngineTime, FixedStepsFollowTheTimeScaleWithTheStepScaledToo) {
    // step = scale x 0.02 s: fifty steps per real second at any scale.
    const struct {
        float scale;
        int wantSteps;
        double wantTime;
    } cases[] = {{1.0f, 50, 1.0}, {0.25f, 50, 0.25}, {0.5f, 50, 0.5}};
    for (const auto& c : cases) {
        Engine engine;
        auto* counter = engine.GetScene().CreateGameObject("counter")->AddComponent<StepCounter>();
        Time::SetTimeScaleAndStep(c.scale);
        EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), c.scale * 0.02f);
        engine.RunFrames(60);
        EXPECT_EQ(counter->steps, c.wantSteps) << c.scale;
        EXPECT_EQ(counter->frames, 60) << c.scale;
        EXPECT_NEAR(Time::time(), c.wantTime, 1e-5) << c.scale;
        // The 60 frames add up to one real second whatever the scale, so each one lasts 1/60 s.
        EXPECT_NEAR(Time::unscaledTime(), 1.0, 1e-9) << c.scale;
    }
}

TEST(EngineTime, DeltaTimeIsTheStepInsideAFixedStepAndIsCappedForLongFrames) {
    Engine engine;
    struct Probe : Component {
        void OnFixedUpdate() override { fixedDelta = Time::deltaTime(); }
        void OnUpdate() override { frameDelta = Time::deltaTime(); }
        // Starting at -1, a value no hook would store, makes the checks below fail if a hook did
        // not run.
        float fixedDelta = -1;
        float frameDelta = -1;
    };
    auto* probe = engine.GetScene().CreateGameObject("probe")->AddComponent<Probe>();
    engine.Tick(5.0);  // a stall of five seconds
    EXPECT_FLOAT_EQ(probe->frameDelta, Time::MAX_DELTA_TIME);
    EXPECT_FLOAT_EQ(probe->fixedDelta, 0.02f);
    // The capped frame holds 0.3333 / 0.02 = 16.67 steps, so 16 whole ones run. Without the cap, a
    // stall would cause a burst of steps that could stall the next frame too.
    EXPECT_EQ(engine.GetTimeState().fixedStepCount, 16);  // 1/3 s of steps, not 250
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 5.0f);
}

// Starts two waits of equal length, one on game time and one on real time, so a test can tell
// which clock has moved.
class Frozen : public Component {
public:
    void OnStart() override {
        StartCoroutine(Scaled());
        StartCoroutine(Real());
    }
    void OnFixedUpdate() override { ++steps; }
    Coroutine Scaled() {
        co_await WaitSeconds{0.5f};
        scaledDone = true;
    }
    Coroutine Real() {
        co_await WaitRealSeconds{0.5f};
        realDone = true;
    }
    int steps = 0;
    bool scaledDone = false;
    bool realDone = false;
};

TEST(EngineTime, AtTimeScaleZeroFramesRealWaitsAndInputGoOnWhileTheGameHolds) {
    Engine engine;
    auto* frozen = engine.GetScene().CreateGameObject("tutorial")->AddComponent<Frozen>();
    auto* counter = frozen->GetGameObject().AddComponent<StepCounter>();
    Time::SetTimeScaleAndStep(0.0f);
    // A step of zero never uses up any time, so the frame loop must skip fixed steps at this scale
    // instead of stepping until it catches up.
    EXPECT_EQ(Time::fixedDeltaTime(), 0.0f);

    engine.GetScriptedPointer().Press({10, 20});
    engine.RunFrames(60);
    EXPECT_EQ(frozen->steps, 0);
    EXPECT_EQ(counter->frames, 60);
    // One real second has passed, well beyond the 0.5 s real wait, while the game clock has not
    // left zero.
    EXPECT_TRUE(frozen->realDone);
    EXPECT_FALSE(frozen->scaledDone);
    EXPECT_EQ(Time::time(), 0.0);
    EXPECT_TRUE(Input::Pointer().held);
    EXPECT_EQ(Input::Pointer().position, glm::vec2(10, 20));

    Time::SetTimeScaleAndStep(1.0f);
    // The scaled wait needs 0.5 s of game time from zero. Thirty frames would land right on that
    // limit, where rounding decides; 31 frames give about 0.517 s.
    engine.RunFrames(31);
    EXPECT_TRUE(frozen->scaledDone);
    EXPECT_GT(frozen->steps, 0);
}

TEST(EngineTime, BadFrameLengthsAndScalesAreTakenAsZero) {
    Engine engine;
    engine.Tick(-1.0);
    engine.Tick(std::numeric_limits<double>::quiet_NaN());
    // Neither the negative nor the NaN frame may move the clock. A single NaN added to a running
    // total would make it NaN for good.
    EXPECT_EQ(Time::unscaledTime(), 0.0);
    Time::SetTimeScale(std::numeric_limits<float>::infinity());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Time::SetTimeScale(-2.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST(EngineInput, PressAndReleaseEdgesLastOneFrame) {
    Engine engine;
    auto& pointer = engine.GetScriptedPointer();
    // The press is only queued here and becomes visible in Input at the next Tick.
    pointer.Press({100, 200});
    engine.Tick(ONE_STEP);
    EXPECT_TRUE(Input::Pointer().pressedThisFrame);
    EXPECT_TRUE(Input::Pointer().held);
    pointer.MoveTo({150, 260});
    engine.Tick(ONE_STEP);
    EXPECT_FALSE(Input::Pointer().pressedThisFrame);
    EXPECT_EQ(Input::Pointer().position, glm::vec2(150, 260));
    pointer.Release();
    engine.Tick(ONE_STEP);
    EXPECT_TRUE(Input::Pointer().releasedThisFrame);
    EXPECT_FALSE(Input::Pointer().held);
    // Nothing is queued for this frame, so held and position carry over while the edge flags fall
    // back to false.
    engine.Tick(ONE_STEP);
    EXPECT_FALSE(Input::Pointer().releasedThisFrame);

    // A tap inside one frame gives both edges; a frame break spreads actions over frames.
    pointer.Press({1, 1});
    pointer.Release();
    pointer.NextFrame();
    pointer.Press({2, 2});
    // Consumes the press, the release and the frame break; the press at {2, 2} stays queued for
    // the following Tick.
    engine.Tick(ONE_STEP);
    EXPECT_TRUE(Input::Pointer().pressedThisFrame && Input::Pointer().releasedThisFrame);
    EXPECT_FALSE(Input::Pointer().held);
    engine.Tick(ONE_STEP);
    EXPECT_TRUE(Input::Pointer().pressedThisFrame);
    EXPECT_EQ(Input::Pointer().position, glm::vec2(2, 2));
}

TEST(EngineApplication, PauseResumeAndQuitReachLiveComponents) {
    Engine engine;
    struct Listener : Component {
        void OnApplicationPause(bool paused) override { events.push_back(paused ? "pause" : "resume"); }
        void OnApplicationQuit() override { events.push_back("quit"); }
        std::vector<std::string> events;
    };
    auto* listener = engine.GetScene().CreateGameObject("l")->AddComponent<Listener>();
    auto* asleep = engine.GetScene().CreateGameObject("off")->AddComponent<Listener>();
    // A disabled component must miss application events just as it misses frame hooks.
    asleep->SetEnabled(false);
    engine.SetPaused(true);
    // Repeating the current state is not a change, so the list below holds one "pause", not two.
    engine.SetPaused(true);
    engine.SetPaused(false);
    engine.Quit();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"pause", "resume", "quit"}));
    EXPECT_TRUE(asleep->events.empty());
    EXPECT_TRUE(engine.IsQuitting());
}

}  // namespace
}  // namespace skid
