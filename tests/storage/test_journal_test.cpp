// The running test's journal: what is written reads back whole, what is damaged is never used,
// and a test that ended leaves nothing behind.
#include "storage/test_journal.h"

#include <gtest/gtest.h>

#include <fstream>

#include "storage/atomic_file.h"
#include "support/temp_files.h"

namespace storage = keyvora::storage;
using TempDir = ::keyvora::testing::TempFolder;

namespace {

storage::JournalState hindi_state() {
    storage::JournalState state;
    state.setup = {"सीमा \"Q\" Rao", "Hindi",         "Lesson 04 - Words", 600,
                   "SSC CHSL",       "Kruti Dev 010", "Kruti Dev 010"};
    state.passage = U"Vk;fiax dh xfr ij /;ku nsaA";
    state.typed = U"Vk;fiax dh x";
    state.elapsed_ms = 83'450;
    return state;
}

void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

// Both ways of recording: the whole state, and the running test's with its passage shared (the
// writer copies it; a snapshot replaced before it was written must not lend it its passage).
TEST(TestJournal, WhatIsRecordedReadsBackFieldForField) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "passage shared" : "whole state");
        TempDir dir;
        const auto file = storage::journal_path(dir.path());
        auto state = hindi_state();
        state.passage += U"\U0001F600 outside the BMP";
        state.setup.exam = true;
        {
            storage::TestJournal journal(file);
            journal.record(state.setup, std::make_shared<const std::u32string>(U"old"), U"x", 1);
            if (shared) {
                journal.record(state.setup, std::make_shared<const std::u32string>(state.passage),
                               state.typed, state.elapsed_ms);
            } else {
                journal.record(state);
            }
            journal.flush();
            EXPECT_FALSE(journal.last_error());
        }
        const auto found = storage::read_journal(file);
        ASSERT_TRUE(found.state);
        EXPECT_FALSE(found.damaged);
        const auto& back = *found.state;
        EXPECT_EQ(back.setup.student, state.setup.student);
        EXPECT_EQ(back.setup.language, "Hindi");
        EXPECT_EQ(back.setup.lesson, state.setup.lesson);
        EXPECT_EQ(back.setup.duration_seconds, 600);
        EXPECT_EQ(back.setup.rules_id, "SSC CHSL");
        EXPECT_EQ(back.setup.layout, "Kruti Dev 010");
        EXPECT_EQ(back.setup.custom_font, std::optional<std::string>("Kruti Dev 010"));
        EXPECT_TRUE(back.setup.exam);
        EXPECT_EQ(back.passage, state.passage);
        EXPECT_EQ(back.typed, state.typed);
        EXPECT_EQ(back.elapsed_ms, 83'450);
    }
}

// The layout goes with the setup; a journal without the field (the language's own layout, or
// one written before layouts could be chosen) reads back as empty, not as damaged. A practice
// test's journal has no exam field either, as before exams were kept.
TEST(TestJournal, TheLayoutReadsBackAndAJournalWithoutOneIsWhole) {
    const struct {
        const char* layout;
        bool field_written;
    } cases[] = {{"Remington GAIL", true}, {"InScript", true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        TempDir dir;
        const auto file = storage::journal_path(dir.path());
        auto state = hindi_state();
        state.setup.layout = c.layout;
        state.passage = U"कार कि";
        const std::string text = storage::journal_text(state);
        EXPECT_EQ(text.find("\"layout\"") != std::string::npos, c.field_written);
        EXPECT_EQ(text.find("\"exam\""), std::string::npos);
        write_text(file, text);
        const auto found = storage::read_journal(file);
        ASSERT_TRUE(found.state);
        EXPECT_FALSE(found.damaged);
        EXPECT_EQ(found.state->setup.layout, c.layout);
        EXPECT_EQ(found.state->setup.rules_id, "SSC CHSL");
        EXPECT_FALSE(found.state->setup.exam);
        EXPECT_EQ(found.state->passage, state.passage);
    }
}

TEST(TestJournal, DestroyingTheWriterWritesTheLastSnapshot) {
    TempDir dir;
    const auto file = storage::journal_path(dir.path());
    auto state = hindi_state();
    {
        storage::TestJournal journal(file);
        for (int i = 0; i < 200; ++i) {
            state.typed = std::u32string(static_cast<std::size_t>(i), U'a');
            state.elapsed_ms = i * 10;
            journal.record(state);
        }
    }
    const auto found = storage::read_journal(file);
    ASSERT_TRUE(found.state);
    EXPECT_EQ(found.state->typed.size(), 199u);
    EXPECT_EQ(found.state->elapsed_ms, 1990);
}

TEST(TestJournal, ClearRemovesTheFileEvenWithAWriteUnderWay) {
    TempDir dir;
    const auto file = storage::journal_path(dir.path());
    storage::TestJournal journal(file);
    journal.record(hindi_state());
    journal.flush();
    ASSERT_TRUE(std::filesystem::exists(file));
    journal.record(hindi_state());  // may still be in the writer when clear() runs
    journal.clear();
    journal.flush();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(storage::read_journal(file).state);
    EXPECT_FALSE(storage::read_journal(file).damaged);
}

TEST(TestJournal, AWriteFailureIsReportedAndALaterSuccessClearsIt) {
    TempDir dir;
    const auto folder = dir / "gone";
    std::filesystem::create_directory(folder);
    storage::TestJournal journal(storage::journal_path(folder));
    std::filesystem::remove(folder);
    journal.record(hindi_state());
    journal.flush();
    ASSERT_TRUE(journal.last_error());
    EXPECT_NE(journal.last_error()->find("running_test.json"), std::string::npos);
    std::filesystem::create_directory(folder);
    journal.record(hindi_state());
    journal.flush();
    EXPECT_FALSE(journal.last_error());
    EXPECT_EQ(journal.writes(), 1u);
}

// Every way a journal can be damaged: each is reported, moved aside and not offered again.
TEST(TestJournal, ADamagedJournalIsSetAsideAndNeverUsed) {
    const std::string whole = storage::journal_text(hindi_state());
    auto edited = whole;
    const auto at = edited.find("Vk;fiax dh x\"");
    ASSERT_NE(at, std::string::npos);
    edited[at] = 'W';  // a changed typed text that still parses
    auto longer_time = whole;
    const auto ms = longer_time.find("83450");
    ASSERT_NE(ms, std::string::npos);
    longer_time.replace(ms, 5, "13450");
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"torn in the middle", whole.substr(0, whole.size() / 2)},
        {"empty", ""},
        {"typed text changed", edited},
        {"time changed", longer_time},
        {"not JSON", "\x01\x02garbage"},
        {"no checksum", R"({"format":1,"state":{}})"},
        {"other format", R"({"format":7,"checksum":"","state":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = storage::journal_path(dir.path());
        write_text(file, c.content);
        const auto found = storage::read_journal(file);
        EXPECT_FALSE(found.state);
        ASSERT_TRUE(found.damaged);
        EXPECT_NE(found.damaged->find("running_test.json.damaged-1"), std::string::npos)
            << *found.damaged;
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(storage::read_whole_file(dir / "running_test.json.damaged-1"), c.content);
        const auto again = storage::read_journal(file);
        EXPECT_FALSE(again.state);
        EXPECT_FALSE(again.damaged);
    }
}

TEST(TestJournal, ASecondDamagedJournalDoesNotOverwriteTheFirstSetAside) {
    TempDir dir;
    const auto file = storage::journal_path(dir.path());
    write_text(file, "first");
    storage::read_journal(file);
    write_text(file, "second");
    const auto found = storage::read_journal(file);
    ASSERT_TRUE(found.damaged);
    EXPECT_EQ(storage::read_whole_file(dir / "running_test.json.damaged-1"), "first");
    EXPECT_EQ(storage::read_whole_file(dir / "running_test.json.damaged-2"), "second");
}

TEST(TestJournal, ResumeQuestionShowsTheTimeLeftRoundedUp) {
    const struct {
        int duration;
        std::int64_t elapsed_ms;
        const char* question;
    } cases[] = {
        {600, 83'450, "Resume the test of Asha, 8:37 left?"},
        {60, 0, "Resume the test of Asha, 1:00 left?"},
        {60, 59'001, "Resume the test of Asha, 0:01 left?"},
        {60, 61'000, "Resume the test of Asha, 0:00 left?"},
        {1800, 1000, "Resume the test of Asha, 29:59 left?"},
    };
    for (const auto& c : cases) {
        storage::JournalState state;
        state.setup.student = "Asha";
        state.setup.duration_seconds = c.duration;
        state.elapsed_ms = c.elapsed_ms;
        EXPECT_EQ(storage::resume_question(state), c.question);
    }
}

TEST(TestJournal, ReadingAtStartRemovesOnlyTheJournalsOwnCutWrites) {
    TempDir dir;
    const auto file = storage::journal_path(dir.path());
    write_text(file, storage::journal_text(hindi_state()));
    write_text(dir / "running_test.json.4242-9f3a.tmp", "{\"format\":1,");
    write_text(dir / "profile.json.4242-9f3a.tmp", "{");
    write_text(dir / "running_test.json.damaged-1", "kept for a person to look at");
    EXPECT_TRUE(storage::read_journal(file).state);
    EXPECT_FALSE(std::filesystem::exists(dir / "running_test.json.4242-9f3a.tmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / "profile.json.4242-9f3a.tmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / "running_test.json.damaged-1"));
}
