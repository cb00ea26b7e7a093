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

} // namespace
