// What the window's buttons do when the system refuses a run what it needs.
#include "ui/core/session.h"

#include "tests/support/answeringdialogs.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <string_view>
#include <system_error>

namespace {

using divevavavozo::ConversionMode;

// Shown gets text only through the base class's Flush(), so a message found there was really
// flushed, not left pending.
class KeptListing final : public divevavavozo::ui::BatchedListing {
public:
    KeptListing() : BatchedListing("\n") {}
    std::string Shown;

private:
    void ClearControl() override { Shown.clear(); }
    void AppendToControl(std::string_view utf8) override { Shown += utf8; }
};

class KeptClipboard final : public divevavavozo::ui::WholeTextClipboard {
public:
    std::string Text;

private:
    void SetText(std::string_view utf8) override { Text = utf8; }
};

// A clock that the system refuses what the run's stamp line needs.
template <class Refusal>
class RefusingClock final : public divevavavozo::Clock {
public:
    explicit RefusingClock(Refusal refusal) : refusal_(refusal) {}
    // The member is thrown by its own static type, so a handler meets std::bad_alloc or
    // std::system_error itself; holding it as a std::exception would slice it.
    divevavavozo::DateTime Now() override { throw refusal_; }

private:
    Refusal refusal_;
};

// Runs one conversion whose clock throws and returns what the listing shows; an exception that
// escaped Convert would fail the calling test.
template <class Refusal>
std::string ListingOfARefusedRun(Refusal refusal)
{
    divevavavozo::testing::AnsweringDialogs dialogs;
    dialogs.Answers = {DIVEVAVAVOZO_FIXTURES "/sample.elf", ""};
    divevavavozo::testing::KeptFolders folders;
    divevavavozo::testing::RecordingMessages boxes;
    KeptListing listing;
    KeptClipboard clipboard;
    RefusingClock<Refusal> clock(refusal);
    // Declared last, so it is destroyed before the objects it is handed.
    divevavavozo::ui::Session session({dialogs, folders, boxes, listing, clipboard, clock});
    session.ChooseFiles();
    session.Convert(ConversionMode::Join);
    // EXPECT_ rather than ASSERT_, whose bare return does not compile in a function that returns a
    // string.
    EXPECT_TRUE(clipboard.Text.empty()) << "a refused run fills no clipboard";
    return listing.Shown;
}

// The run ends with its cause in the listing, and the window goes on.
TEST(Session, RunThatTheSystemRefusesEndsWithItsCause)
{
    EXPECT_NE(ListingOfARefusedRun(std::bad_alloc())
                  .find("'  error: there is not enough memory for this run; no file was replaced"),
              std::string::npos);
    // The match stops at the parenthesis, so the test does not depend on the words that follow it.
    EXPECT_NE(ListingOfARefusedRun(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)))
                  .find("'  error: the system refused this run a thread ("),
              std::string::npos);
}

} // namespace
