// A change of the system clock during a test must neither end it nor change its rates. This
// program replaces the C library's clock_gettime with one whose wall clock the test moves at
// will, while the monotonic clock runs on untouched, the way a clock change by the user or by
// time synchronisation behaves. It is a program of its own so that no other test sees the shift.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/clock.h"
#include "engine/test_run.h"

namespace {

std::atomic<long long> wall_shift_ns{0};

}  // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts) {
    const long result = ::syscall(SYS_clock_gettime, id, ts);
    if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) {
        long long ns = static_cast<long long>(ts->tv_sec) * 1000000000LL + ts->tv_nsec;
        ns += wall_shift_ns.load();
        ts->tv_sec = static_cast<time_t>(ns / 1000000000LL);
        ts->tv_nsec = static_cast<long>(ns % 1000000000LL);
    }
    return static_cast<int>(result);
}

namespace {

using keyvora::engine::SteadyClock;
using keyvora::engine::TestRun;

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(ClockChange, WallClockJumpsDoNotEndATestOrChangeItsRates) {
    SteadyClock clock;
    TestRun run(clock);
    run.start(U"Student", U"Lesson 01", U"English", std::nullopt, U"abc def ghi", 60);
    run.key_release(U"a");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double before = run.elapsed();
    const auto score_before = run.score(U"abc");

    for (const long long shift_s : {-3600LL, +7200LL, -86400LL * 365}) {
        SCOPED_TRACE(shift_s);
        const double wall = wall_seconds();
        wall_shift_ns += shift_s * 1000000000LL;
        // The shift must be visible to the program, or this test proves nothing.
        ASSERT_NEAR(wall_seconds() - wall, static_cast<double>(shift_s), 5.0);

        const double elapsed = run.elapsed();
        EXPECT_GE(elapsed, before);
        EXPECT_LT(elapsed, 30.0) << "the jump reached the test's clock";
        EXPECT_TRUE(run.running());
        EXPECT_FALSE(run.timed_out());
        const auto score = run.score(U"abc");
        EXPECT_EQ(score.kpm, score_before.kpm);  // under a second counts as one: 180 either way
        EXPECT_EQ(score.wpm, score_before.wpm);
    }
    const auto result = run.finish(U"abc");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->kpm, score_before.kpm);
}

}  // namespace
