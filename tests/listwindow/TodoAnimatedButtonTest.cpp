/*
 * Steps a fading button through its delays and fades with a manual clock, so that states are
 * checked at exact milliseconds. The fixture installs the clock and a counting delegate, then the
 * tests send requests, advance time and compare the button's flags, alpha and scheduled calls.
 * Hidden turns false when a fade-in starts, but visible turns true when it ends, so during the
 * fade both are false. A request to show runs 100 ms of delay and 500 ms of fade; a request to
 * hide runs 100 ms and 150 ms.
 */
#include "listwindow/TodoAnimatedButton.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <gtest/gtest.h>

namespace {

// The answer is read at the moment of asking, so a test can change it between the request and the
// fade-in.
struct Delegate : TodoAnimatedButtonDelegate {
    bool answer = true;
    int asked = 0;
    int willAppear = 0;
    bool shouldDisplayButton() override
    {
        ++asked;
        return answer;
    }
    void buttonWillAppear(TodoAnimatedButton *) override { ++willAppear; }
};

class TodoAnimatedButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock must be current before a test makes a request, because the delays are measured
        // by advancing it.
        Clock::setCurrent(&clock);
        button.setDelegate(&delegate);
    }
    // Clears the global pointer while the clock, a member of the fixture, still exists; otherwise
    // it would dangle between tests.
    void TearDown() override { Clock::setCurrent(nullptr); }

    // Looks for scheduled calls by target and key. A call scheduled under a key that is not in
    // this list would go unnoticed, so the list must follow the keys the button uses.
    bool pending() const
    {
        for (const char *key : {"performShowing", "performHiding", "unhideWithAnimation",
                                "hideWithAnimation", "fadeEnd"})
            if (Scheduler::instance().isPending(&button, QString::fromLatin1(key)))
                return true;
        return false;
    }

    ManualClock clock;
    Delegate delegate;
    // Declared last and so destroyed first, while the delegate it points to is still alive.
    TodoAnimatedButton button;
};

TEST_F(TodoAnimatedButtonTest, StartsHiddenAndShowsAfterTheDelayAndTheFade)
{
    EXPECT_TRUE(button.isHidden());
    EXPECT_EQ(button.alphaValue(), 0.0);
    button.performShowing();
    // One millisecond short of the delay, which pins the start to exactly 100.
    clock.advance(99);
    EXPECT_TRUE(button.isHidden());
    clock.advance(1);
    EXPECT_FALSE(button.isHidden());
    EXPECT_TRUE(button.isAnimationInProgress());
    EXPECT_EQ(delegate.willAppear, 1);
    EXPECT_EQ(delegate.asked, 2); // when the request is taken, and when the fade-in is due
    // Half of the 500 ms fade, hence an alpha of 0.5.
    clock.advance(250);
    EXPECT_NEAR(button.alphaValue(), 0.5, 1e-9);
    EXPECT_FALSE(button.isVisible());
    clock.advance(250);
    EXPECT_TRUE(button.isVisible());
    EXPECT_FALSE(button.isAnimationInProgress());
    EXPECT_EQ(button.alphaValue(), 1.0);
    EXPECT_FALSE(pending());
}

TEST_F(TodoAnimatedButtonTest, AVetoLeavesItHiddenAndSchedulesNothing)
{
    delegate.answer = false;
    button.performShowing();
    EXPECT_FALSE(pending());
    clock.advance(1000);
    EXPECT_TRUE(button.isHidden());
}

TEST_F(TodoAnimatedButtonTest, AVetoWhenTheFadeInFallsDueStopsIt)
{
    button.performShowing();
    delegate.answer = false;
    clock.advance(100);
    // The notice was given although the second answer was no, so willAppear does not prove that
    // the button came up.
    EXPECT_EQ(delegate.willAppear, 1);
    EXPECT_TRUE(button.isHidden());
    EXPECT_FALSE(pending());
}

TEST_F(TodoAnimatedButtonTest, TwoRequestsShowItOnceAfterTheSecond)
{
    button.performShowing();
    clock.advance(50);
    button.performShowing();
    // The second request restarts the delay: it was made at 50, so the fade-in is due at 150 and
    // the button is still hidden at 149.
    clock.advance(99);
    EXPECT_TRUE(button.isHidden());
    clock.advance(1);
    EXPECT_FALSE(button.isHidden());
    EXPECT_EQ(delegate.willAppear, 1);
}

TEST_F(TodoAnimatedButtonTest, HidingWithinTheDelayCancelsTheFadeIn)
{
    button.performShowing();
    clock.advance(50);
    button.performHiding();
    clock.advance(1000);
    EXPECT_TRUE(button.isHidden());
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(delegate.willAppear, 0);
}

TEST_F(TodoAnimatedButtonTest, HideBeforeTheDelayNeverShows)
{
    button.performShowing();
    clock.advance(50);
    button.hide();
    clock.advance(1000);
    EXPECT_TRUE(button.isHidden());
    EXPECT_EQ(delegate.willAppear, 0);
}

// A fade-in that was under way when the button was hidden at once must not complete later and
// mark the hidden button visible (which would then refuse every later request to show it).
TEST_F(TodoAnimatedButtonTest, HideDuringTheFadeInKeepsItHiddenAndShowableAgain)
{
    button.performShowing();
    clock.advance(300); // 0.2 s into the fade-in
    ASSERT_TRUE(button.isAnimationInProgress());
    button.hide();
    clock.advance(1000);
    EXPECT_TRUE(button.isHidden());
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(button.alphaValue(), 0.0);
    EXPECT_FALSE(pending());

    button.performShowing();
    clock.advance(600);
    EXPECT_TRUE(button.isVisible());
}

TEST_F(TodoAnimatedButtonTest, HidingDuringTheFadeInWaitsForItThenFadesOut)
{
    button.performShowing();
    clock.advance(300); // fade-in runs from 100 to 600
    button.performHiding();
    clock.advance(300); // 600: the fade-in has ended
    EXPECT_TRUE(button.isVisible());
    EXPECT_FALSE(button.isAnimationInProgress());
    // The retried request, due every 100 ms, finds the fade-in ended at 600 and asks for the
    // fade-out 100 ms later.
    clock.advance(99);
    EXPECT_FALSE(button.isAnimationInProgress());
    clock.advance(1);
    EXPECT_TRUE(button.isAnimationInProgress()); // 0.1 s after the fade-in ended
    EXPECT_TRUE(button.isVisible());             // visible until the fade-out completes
    // The fade-out began at 700 and takes 150 ms, so it ends here at 850.
    clock.advance(150);
    EXPECT_TRUE(button.isHidden());
    EXPECT_FALSE(button.isVisible());
    EXPECT_FALSE(pending());
}

TEST_F(TodoAnimatedButtonTest, ShowingAVisibleButtonDoesNothing)
{
    button.performShowing();
    clock.advance(600);
    ASSERT_TRUE(button.isVisible());
    const int asked = delegate.asked;
    button.performShowing();
    EXPECT_FALSE(pending());
    // The delegate is asked before the request is dropped, and just once because no fade-in
    // follows.
    EXPECT_EQ(delegate.asked, asked + 1);
}

TEST_F(TodoAnimatedButtonTest, ShowingDuringTheFadeOutShowsItAgainAfterwards)
{
    button.performShowing();
    clock.advance(600);
    button.performHiding();
    clock.advance(150); // fade-out from 100 to 250 after the request
    ASSERT_TRUE(button.isAnimationInProgress());
    button.performShowing();
    // Long enough for the remaining 100 ms of fade-out and then a whole delay and fade-in.
    clock.advance(2000);
    EXPECT_TRUE(button.isVisible());
    EXPECT_FALSE(button.isHidden());
}

} // namespace
