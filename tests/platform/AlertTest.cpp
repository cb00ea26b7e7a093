/*
 * Checks how an alert gets its answer: from the installed presenter, from the first button when
 * there is none, or from a fixed choice while alerts are being dismissed. Presenter, closer and
 * dismissal state are global and outlive a single call, so each test that sets them must undo them
 * before it ends.
 */
#include "platform/Alert.h"

#include <gtest/gtest.h>

namespace {

TEST(AlertTest, WithoutPresenterTheFirstButtonAnswers)
{
    alert::Request request;
    request.message = QStringLiteral("Hello");
    request.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    const alert::Response response = alert::run(request);
    EXPECT_EQ(response.code, alert::FirstButton);
    EXPECT_FALSE(response.suppressed);
}

TEST(AlertTest, ThePresenterSeesTheRequestAndAnswers)
{
    alert::Request seen;
    // The presenter writes to a local variable by reference, so it has to be removed before this
    // test returns.
    alert::setPresenter([&](const alert::Request &request) {
        seen = request;
        return alert::Response{alert::SecondButton, true};
    });
    alert::Request request;
    request.style = alert::Style::Critical;
    request.message = QStringLiteral("Delete the list?");
    request.showSuppressionBox = true;
    const alert::Response response = alert::run(request);
    alert::setPresenter({});

    EXPECT_EQ(response.code, alert::SecondButton);
    EXPECT_TRUE(response.suppressed);
    EXPECT_EQ(seen.style, alert::Style::Critical);
    EXPECT_EQ(seen.message, request.message);
    EXPECT_TRUE(seen.showSuppressionBox);
    EXPECT_EQ(alert::run(request).code, alert::FirstButton); // presenter removed
}

// A quit nobody at the screen asked for closes the alert open now and answers every later one at
// once, never with its first, confirming button unless it is the only one.
TEST(AlertTest, DismissalClosesTheOpenAlertAndAnswersLaterOnesAtOnce)
{
    int closed = 0;
    int shown = 0;
    alert::setCloser([&] { ++closed; });
    alert::setPresenter([&](const alert::Request &) {
        ++shown;
        return alert::Response{};
    });
    alert::dismissAll();
    // The closer is called once by dismissAll itself, before any later alert is run.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(alert::isDismissing());

    // With several buttons the last one answers here, so "Yes" or "Save" is never taken as
    // confirmed. With one button or none, the first code is all that is left.
    const struct {
        const char *name;
        QStringList buttons;
        int code;
    } cases[] = {
        {"no buttons", {}, alert::FirstButton},
        {"one button", {"Ok"}, alert::FirstButton},
        {"question", {"Yes", "Cancel"}, alert::SecondButton},
        {"three buttons", {"Save", "Don't Save", "Cancel"}, alert::ThirdButton},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        alert::Request request;
        request.buttons = c.buttons;
        const alert::Response response = alert::run(request);
        EXPECT_EQ(response.code, c.code);
        EXPECT_TRUE(response.dismissed);
    }
    EXPECT_EQ(shown, 0) << "nothing is shown any more";

    // Without this, later alerts would still be answered as dismissed and the presenter would not
    // be asked.
    alert::endDismissal();
    alert::setCloser({});
    // The presenter is still installed and is asked again, which raises its count from 0 to 1.
    EXPECT_FALSE(alert::run(alert::Request{}).dismissed);
    EXPECT_EQ(shown, 1);
    alert::setPresenter({});
}

} // namespace
