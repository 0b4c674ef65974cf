#include "engine/scoring.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/lessons.h"
#include "engine/text.h"

namespace {

using namespace keyvora::engine;

TEST(Calc, CountsWrongPositionsRatesAndAccuracy) {
    struct Case {
        const char* what;
        std::u32string_view source, typed;
        double elapsed;
        int wrong;
        double kpm, wpm, accuracy;
    };
    const Case cases[] = {
        {"nothing typed", U"abc", U"", 0, 0, 0, 0, 100},
        {"matter's first word at 12 s", U"asdf jkl; asdf", U"asdf", 12, 0, 20, 5, 100},
        {"five keys inside the first second", U"abcdef", U"abcde", 0.4, 0, 300, 60, 100},
        {"upper case where lower is expected", U"ab", U"Ab", 30, 1, 4, 2, 50},
        {"Kruti Dev k and K are different signs", U"dk", U"dK", 60, 1, 2, 1, 50},
        {"line break where a space is expected", U"ab cd", U"ab\ncd", 60, 1, 5, 2, 80},
        {"no-break space where a space is expected", U"ab cd", U"ab\u00a0cd", 60, 1, 5, 2, 80},
        {"typed past the end", U"ab", U"abcd", 60, 2, 4, 1, 50},
        {"everything wrong", U"abcd", U"wxyz", 60, 4, 4, 1, 0},
        {"only white space typed", U"ab", U"  \n", 60, 3, 3, 0, 0},
        {"words are runs of non-white space", U"", U" a  b\tc ", 60, 8, 8, 3, 0},
        {"a corrected key no longer counts", U"abc", U"abc", 120, 0, 1.5, 0.5, 100},
        {"astral code points count once", U"a\U0001F600b", U"a\U0001F600b", 60, 0, 3, 1, 100},
        {"astral mismatch", U"a\U0001F600b", U"a\U0001F601b", 60, 1, 3, 1, 100 - 100.0 / 3},
        {"clock running backwards counts as one second", U"ab", U"ab", -5, 0, 120, 60, 100},
        {"unknown time counts as one second", U"ab", U"ab",
         std::numeric_limits<double>::quiet_NaN(), 0, 120, 60, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Score s = calc(c.source, c.typed, c.elapsed);
        EXPECT_EQ(s.typed, c.typed);
        EXPECT_EQ(s.wrong, c.wrong);
        EXPECT_DOUBLE_EQ(s.kpm, c.kpm);
        EXPECT_DOUBLE_EQ(s.wpm, c.wpm);
        EXPECT_DOUBLE_EQ(s.accuracy, c.accuracy);
    }
}

TEST(Calc, AccuracyIsComputedInTheStatedOrder) {
    // 100 - (1/3)*100 in double precision, not 100*(2/3).
    const Score s = calc(U"abc", U"abX", 60);
    EXPECT_EQ(s.accuracy, 100 - (1.0 / 3.0) * 100);
}

TEST(Grade, BoundariesGiveTheHigherRemark) {
    struct Case {
        double accuracy;
        std::string_view remark;
    };
    const Case cases[] = {
        {0, "Poor"},       {39.99, "Poor"},    {40, "Fair"},      {55.999, "Fair"},
        {56, "Good"},      {70.9999, "Good"},  {71, "Very Good"}, {85.95, "Very Good"},
        {86, "Excellent"}, {100, "Excellent"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grade(c.accuracy), c.remark) << c.accuracy;
    }
}

TEST(FigureTexts, AsShownOnTheTestScreen) {
    struct Case {
        const char* what;
        Score score;
        std::u32string_view source;
        int duration;
        double elapsed;
        Figures expected;
    };
    const std::u32string hundred(100, U'a');
    const Case cases[] = {
        {"armed two-minute test",
         {U"", 0, 0, 0, 100},
         U"abc",
         120,
         0,
         {"02:00", "0.0", "0.0", "0", "100.0%", "0%", "Excellent"}},
        {"remaining time is cut toward zero",
         {U"a", 0, 300, 60, 100},
         U"abc",
         60,
         0.2,
         {"00:59", "60.0", "300.0", "0", "100.0%", "33%", "Excellent"}},
        {"2 of 3 characters",
         {U"ab", 1, 4, 2, 50},
         U"abc",
         60,
         30,
         {"00:30", "2.0", "4.0", "1", "50.0%", "66%", "Fair"}},
        {"29 of 100 falls just short of 29",
         {std::u32string(29, U'a'), 0, 1, 1, 100},
         hundred,
         60,
         59.99,
         {"00:00", "1.0", "1.0", "0", "100.0%", "28%", "Excellent"}},
        {"past the end stays at 100",
         {U"abcd", 2, 4, 1, 50},
         U"ab",
         60,
         75,
         {"00:00", "1.0", "4.0", "2", "50.0%", "100%", "Fair"}},
        {"empty source",
         {U"ab", 2, 4, 1, 0},
         U"",
         60,
         1,
         {"00:59", "1.0", "4.0", "2", "0.0%", "100%", "Poor"}},
        {"half-way ties go to the even tenth",
         {U"a", 0, 0.25, 81.25, 81.25},
         U"a",
         1800,
         0,
         {"30:00", "81.2", "0.2", "0", "81.2%", "100%", "Very Good"}},
        {"nearest tenth of the binary value",
         {U"a", 0, 0.35, 2.45, 0.05},
         U"ab",
         6000,
         0.5,
         {"99:59", "2.5", "0.3", "0", "0.1%", "50%", "Poor"}},
        {"more than 99 minutes",
         {U"", 0, 0, 0, 100},
         U"ab",
         6001,
         0,
         {"100:01", "0.0", "0.0", "0", "100.0%", "0%", "Excellent"}},
        {"unknown time shows nothing left",
         {U"", 0, 0, 0, 100},
         U"ab",
         60,
         std::numeric_limits<double>::quiet_NaN(),
         {"00:00", "0.0", "0.0", "0", "100.0%", "0%", "Excellent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Figures f = figure_texts(c.score, c.source, c.duration, c.elapsed);
        EXPECT_EQ(f.time, c.expected.time);
        EXPECT_EQ(f.wpm, c.expected.wpm);
        EXPECT_EQ(f.kpm, c.expected.kpm);
        EXPECT_EQ(f.errors, c.expected.errors);
        EXPECT_EQ(f.accuracy, c.expected.accuracy);
        EXPECT_EQ(f.progress, c.expected.progress);
        EXPECT_EQ(f.remark, c.expected.remark);
    }
}

TEST(FigureTexts, FirstWordOfHomeRowAtTwelveSeconds) {
    const std::u32string source = build_matter(U"English", U"Lesson 01 - Home Row", 1);
    const Figures f = figure_texts(calc(source, U"asdf", 12), source, 60, 12);
    EXPECT_EQ(f.kpm, "20.0");
    EXPECT_EQ(f.wpm, "5.0");
    EXPECT_EQ(f.errors, "0");
    EXPECT_EQ(f.accuracy, "100.0%");
    EXPECT_EQ(f.time, "00:48");
}

TEST(PerCharacterRules, CorrectnessMarkerAndLastKey) {
    const std::u32string_view source = U"ab c";
    const std::u32string_view typed = U"aB c!";
    const bool correct[] = {true, false, true, true, false, false};
    for (std::size_t i = 0; i < std::size(correct); ++i) {
        EXPECT_EQ(is_correct_at(source, typed, i), correct[i]) << i;
    }

    struct Marker {
        std::size_t source_length, typed_length, position;
    };
    const Marker markers[] = {{0, 0, 0}, {0, 3, 0}, {5, 0, 0}, {5, 3, 3},
                              {5, 4, 4}, {5, 5, 4}, {5, 9, 4}, {1, 1, 0}};
    for (const Marker& m : markers) {
        EXPECT_EQ(marker_position(m.source_length, m.typed_length), m.position)
            << m.source_length << " " << m.typed_length;
    }

    EXPECT_FALSE(last_is_bad(source, U""));
    EXPECT_FALSE(last_is_bad(source, U"a"));
    EXPECT_TRUE(last_is_bad(source, U"aB"));
    EXPECT_FALSE(last_is_bad(source, U"aB "));  // only the last key is judged
    EXPECT_TRUE(last_is_bad(source, U"ab\n"));
    EXPECT_TRUE(last_is_bad(source, U"ab c "));  // past the end
    EXPECT_TRUE(last_is_bad(U"", U"a"));
}

}  // namespace
