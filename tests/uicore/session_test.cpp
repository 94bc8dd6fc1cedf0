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
using divevavavozo::TextSink;

class KeptListing final : public divevavavozo::ui::BatchedListing {
public:
    KeptListing() : BatchedListing("\n") {}
    std::string Shown;

private:
    void ClearControl() override { Shown.clear(); }
    void AppendToControl(std::string_view utf8) override { Shown += utf8; }
};

// A clipboard that the system refuses what it would take.
template <class Refusal>
class RefusingClipboard final : public TextSink {
public:
    explicit RefusingClipboard(Refusal refusal) : refusal_(refusal) {}
    void Take(std::string_view) override { throw refusal_; }

private:
    Refusal refusal_;
};

template <class Refusal>
std::string ListingOfARefusedRun(Refusal refusal)
{
    divevavavozo::testing::AnsweringDialogs dialogs;
    dialogs.Answers = {DIVEVAVAVOZO_FIXTURES "/sample.elf", ""};
    KeptListing listing;
    RefusingClipboard<Refusal> clipboard(refusal);
    divevavavozo::testing::FixedClock clock;
    divevavavozo::ui::Session session(dialogs, listing, clipboard, clock);
    session.ChooseFiles();
    session.Convert(ConversionMode::Join);
    return listing.Shown;
}

// The run ends with its cause in the listing, and the window goes on.
TEST(Session, RunThatTheSystemRefusesEndsWithItsCause)
{
    EXPECT_NE(ListingOfARefusedRun(std::bad_alloc())
                  .find("'  error: there is not enough memory for this run; no file was replaced"),
              std::string::npos);
    EXPECT_NE(ListingOfARefusedRun(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)))
                  .find("'  error: the system refused this run a thread ("),
              std::string::npos);
}

} // namespace
