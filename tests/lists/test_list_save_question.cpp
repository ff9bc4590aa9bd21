// When the list asks to be saved, and what each answer does.
#include "list_fixture.h"

#include "lists/list_save_question.h"

#include <gtest/gtest.h>

namespace {

using SaveQuestion = ListTest;

// The table drives ConfirmListDiscard through its branches. Each row sets the list's modified
// flag, whether it has a file name and the ask-unnamed option, then scripts the answer and the
// save result. It then states whether the question came, whether the caller may go on, whether
// save ran, and what the option holds afterwards.
TEST_F(SaveQuestion, AnswersDecideWhetherTheListIsDiscarded) {
    struct Case {
        const char* what;
        bool modified;
        bool named;
        bool askUnnamed;
        SaveAnswer answer;
        bool saveWorks;
        // saveWorks and checkDoNotAsk script the hooks; asked through askUnnamedAfter are the
        // expected outcomes.
        bool checkDoNotAsk;
        bool asked;
        bool goesOn;
        bool saved;
        bool askUnnamedAfter;
    };
    const Case cases[] = {
        {"unmodified lists never ask", false, true, true, SaveAnswer::Cancel, true, false, false,
         true, false, true},
        {"unnamed lists ask when the option is on", true, false, true, SaveAnswer::No, true, false,
         true, true, false, true},
        {"unnamed lists are quiet when it is off", true, false, false, SaveAnswer::Cancel, true,
         false, false, true, false, false},
        {"named lists ask whatever the option", true, true, false, SaveAnswer::No, true, false,
         true, true, false, false},
        {"Yes goes on after a save", true, true, true, SaveAnswer::Yes, true, false, true, true,
         true, true},
        {"Yes stops when the save fails", true, true, true, SaveAnswer::Yes, false, false, true,
         false, true, true},
        {"Cancel stops", true, false, true, SaveAnswer::Cancel, true, true, true, false, false,
         true},
        {"the check box turns the option off", true, false, true, SaveAnswer::No, true, true, true,
         true, false, false},
        {"the check box on a named list changes nothing", true, true, true, SaveAnswer::No, true,
         true, true, true, false, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a freshly reset list, so the modified flag and name of the
        // previous case do not carry over.
        ResetProcessList();
        TheSettings().askToSaveUnnamedLists = c.askUnnamed;
        list().modified = c.modified;
        // A non-empty file name makes the list named; an empty QString leaves it unnamed.
        list().fileName = c.named ? QStringLiteral("/lists/a.orl") : QString();
        bool asked = false;
        bool askedUnnamed = false;
        bool saved = false;
        SaveQuestionHooks hooks;
        // The check box must arrive ticked exactly when the option is off. Ticking it in the hook
        // is how a case turns the option off: "the check box turns the option off" starts with the
        // option on and an unnamed list, ticks it, answers No, and expects the option false
        // afterwards.
        hooks.ask = [&](bool unnamed, bool& doNotAsk) {
            asked = true;
            askedUnnamed = unnamed;
            EXPECT_EQ(doNotAsk, !c.askUnnamed) << c.what;
            if (c.checkDoNotAsk)
                doNotAsk = true;
            return c.answer;
        };
        hooks.save = [&] {
            saved = true;
            return c.saveWorks;
        };
        EXPECT_EQ(ConfirmListDiscard(hooks), c.goesOn) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        if (asked) {
            // The unnamed flag handed to the question must be the inverse of whether the list has
            // a file name.
            EXPECT_EQ(askedUnnamed, !c.named) << c.what;
        }
        EXPECT_EQ(saved, c.saved) << c.what;
        // The check box only affects the option for unnamed lists: on a named list, ticking it
        // leaves askToSaveUnnamedLists true.
        EXPECT_EQ(TheSettings().askToSaveUnnamedLists, c.askUnnamedAfter) << c.what;
    }
}

TEST_F(SaveQuestion, CancelledNewKeepsTheList) {
    AddEntries({Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 3}})});
    RecomputeStatistics();
    // A Cancel answer with no save hook: NewList must return false and leave the one modified row
    // in place.
    SaveQuestionHooks cancel{[](bool, bool&) { return SaveAnswer::Cancel; }, nullptr};
    EXPECT_FALSE(NewList(cancel));
    EXPECT_EQ(list().rowCount(), 1);
    EXPECT_TRUE(list().modified);

    // No hooks: the question counts as No.
    EXPECT_TRUE(NewList({}));
    // Discarding also empties the statistics: the Length block's count and the statistics rows
    // both drop to zero.
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_EQ(TheStatistics().block(tool::Length).entryCount, 0);
    EXPECT_TRUE(TheStatistics().rows().empty());
}

} // namespace
