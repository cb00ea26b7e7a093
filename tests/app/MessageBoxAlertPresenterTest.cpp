/*
 * Puts up real modal message boxes and checks both how they look and what answer comes back.
 * Presenting a box blocks until it closes, so a timer started beforehand finds the open box and
 * acts on it from inside that wait. The response is examined once the call returns. Buttons are
 * found by the answer code stored on them as a property, not by their place in the box, which the
 * platform may rearrange. Tests that install the presenter change state shared by the whole
 * process and clear it before they end.
 */
#include "app/MessageBoxAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `act` on the message box as soon as it is up; the box is modal, so the test waits inside
// present() meanwhile. A box that `act` failed to close is closed without an answer, so a failing
// case cannot hang the run.
alert::Response presentAndAct(const alert::Request &request, const std::function<void(QMessageBox &)> &act)
{
    bool acted = false;
    int ticksAfterActing = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The first ticks may come before the box is up, or find some other modal widget; they are
        // skipped and the next tick tries again.
        if (!box || !box->isVisible())
            return;
        if (acted) {
            // The box gets 100 more ticks to close, about half a second at 5 ms each. The tick
            // after that ends it with done(0), which presses no button.
            if (++ticksAfterActing > 100)
                box->done(0);
            return;
        }
        // Set before acting, so that a tick arriving while the action is still handling events
        // cannot run it a second time.
        acted = true;
        act(*box);
    });
    poll.start();
    const alert::Response response = MessageBoxAlertPresenter::present(request);
    // Catches a call that returned without a box ever being seen, in which case the checks inside
    // the action would not have run at all.
    EXPECT_TRUE(acted);
    return response;
}

// A button without the property reads as code 0. Null means that no button has the code, so
// callers either assert on it or ask for a code that has to exist.
QAbstractButton *buttonWithCode(QMessageBox &box, int code)
{
    for (QAbstractButton *button : box.buttons()) {
        if (button->property(MessageBoxAlertPresenter::CodeProperty).toInt() == code)
            return button;
    }
    return nullptr;
}

struct ButtonCase {
    const char *name;
    QStringList buttons;
    int clicked; // index of the button pressed
    bool showBox;
    bool tick;
};

class MessageBoxAlertPresenterButtons : public ::testing::TestWithParam<ButtonCase>
{
};

TEST_P(MessageBoxAlertPresenterButtons, AnswersWithThePositionOfTheButton)
{
    const ButtonCase &c = GetParam();
    alert::Request request;
    request.message = QStringLiteral("Message");
    request.informativeText = QStringLiteral("Details");
    request.buttons = c.buttons;
    request.showSuppressionBox = c.showBox;

    const alert::Response response = presentAndAct(request, [&](QMessageBox &box) {
        EXPECT_EQ(box.text(), QStringLiteral("Message"));
        EXPECT_EQ(box.informativeText(), QStringLiteral("Details"));
        // An empty list of buttons still gives a box with one button, which is why the lower bound
        // is 1. The loop below then has no texts to compare.
        EXPECT_EQ(box.buttons().size(), qMax<qsizetype>(1, c.buttons.size()));
        for (qsizetype i = 0; i < c.buttons.size(); ++i) {
            QAbstractButton *button = buttonWithCode(box, alert::FirstButton + int(i));
            // A failed assertion here leaves only the lambda, with the box still open; the timer
            // in presentAndAct() then closes it.
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), c.buttons.at(i));
        }
        EXPECT_EQ(box.defaultButton(), buttonWithCode(box, alert::FirstButton));
        ASSERT_EQ(box.checkBox() != nullptr, c.showBox);
        if (c.showBox) {
            EXPECT_EQ(box.checkBox()->text(), QStringLiteral("Do not show this message again"));
            box.checkBox()->setChecked(c.tick);
        }
        buttonWithCode(box, alert::FirstButton + c.clicked)->click();
    });
    // The answer is the first code plus the button's place in the request: pressing "Merge", index
    // 2 of three, gives FirstButton + 2.
    EXPECT_EQ(response.code, alert::FirstButton + c.clicked);
    // Suppression is reported whichever button was pressed, so a ticked box counts with Cancel
    // too. It stays false when no tick box was shown.
    EXPECT_EQ(response.suppressed, c.showBox && c.tick);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MessageBoxAlertPresenterButtons,
    ::testing::Values(
        ButtonCase{"DefaultOk", {}, 0, false, false},
        ButtonCase{"OkOfTwo", {QStringLiteral("OK"), QStringLiteral("Cancel")}, 0, false, false},
        ButtonCase{"CancelOfTwo", {QStringLiteral("OK"), QStringLiteral("Cancel")}, 1, true, true},
        ButtonCase{"TickedOk", {QStringLiteral("OK"), QStringLiteral("Cancel")}, 0, true, true},
        ButtonCase{"UntickedCancel", {QStringLiteral("OK"), QStringLiteral("Cancel")}, 1, true, false},
        ButtonCase{"ThirdOfThree",
                   {QStringLiteral("Replace"), QStringLiteral("Cancel"), QStringLiteral("Merge")}, 2, false, false}),
    [](const ::testing::TestParamInfo<ButtonCase> &info) { return std::string(info.param.name); });

// Both keys are sent to the box itself and not to a button, so the answers come from its escape
// and default buttons: Escape gives "Cancel", the second, and Return gives "Delete", the first.
TEST(MessageBoxAlertPresenter, EscapeAnswersCancelAndReturnTheFirstButton)
{
    alert::Request request;
    request.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    const alert::Response escaped =
        presentAndAct(request, [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(escaped.code, alert::SecondButton);

    const alert::Response returned =
        presentAndAct(request, [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(returned.code, alert::FirstButton);
}

TEST(MessageBoxAlertPresenter, StylesBecomeIconsAndTheBoxStaysOnTop)
{
    const std::pair<alert::Style, QMessageBox::Icon> styles[] = {
        {alert::Style::Informational, QMessageBox::Information},
        {alert::Style::Warning, QMessageBox::Warning},
        {alert::Style::Critical, QMessageBox::Critical},
    };
    for (const auto &[style, icon] : styles) {
        alert::Request request;
        request.style = style;
        // Needed for the check on the tick box's text below, which reads checkBox() and would find
        // null without it. The text given here replaces the standard wording.
        request.showSuppressionBox = true;
        request.suppressionText = QStringLiteral("Never again");
        presentAndAct(request, [&](QMessageBox &box) {
            EXPECT_EQ(box.icon(), icon);
            EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_EQ(box.checkBox()->text(), QStringLiteral("Never again"));
            box.buttons().first()->click();
        });
    }
}

TEST(MessageBoxAlertPresenter, TextsAreNeverReadAsMarkup)
{
    alert::Request request;
    request.message = QStringLiteral("<b>List</b>");
    request.informativeText = QStringLiteral("<a href=\"file:///etc/passwd\">open</a>");
    presentAndAct(request, [](QMessageBox &box) {
        int plainLabels = 0;
        // A QLabel left on automatic format would render both strings as rich text, the second as
        // a link. The labels inside the box are therefore checked one by one for plain text.
        for (QLabel *label : box.findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("<b>List</b>") || label->text().startsWith(QStringLiteral("<a href"))) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
                ++plainLabels;
            }
        }
        // Without this count the test would pass even if neither label had been found.
        EXPECT_EQ(plainLabels, 2);
        box.buttons().first()->click();
    });
}

TEST(MessageBoxAlertPresenter, InstallRoutesAlertsToTheMessageBox)
{
    MessageBoxAlertPresenter::install();
    alert::Request request;
    request.buttons = {QStringLiteral("Go"), QStringLiteral("Stay")};
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    // Has its own timer because presentAndAct() calls the presenter directly, while this test has
    // to go through alert::run() to show that install() connected the two.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && !acted) {
            acted = true;
            buttonWithCode(*box, alert::SecondButton)->click();
        }
    });
    poll.start();
    const alert::Response response = alert::run(request);
    // The presenter is shared by the whole process, so it is removed here to keep later tests from
    // opening real boxes.
    alert::setPresenter({});
    EXPECT_TRUE(acted);
    EXPECT_EQ(response.code, alert::SecondButton);
}

} // namespace

namespace {

// The program ending without being asked closes the box open now, answered as closed without a
// choice: never the first, confirming button of a question.
TEST(MessageBoxAlertPresenterDismissal, OpenBoxIsClosedWithoutAChoice)
{
    MessageBoxAlertPresenter::install();
    alert::Request request;
    request.message = QStringLiteral("Are you sure?");
    request.buttons = {QStringLiteral("Yes"), QStringLiteral("Cancel")};
    // The action presses nothing; dismissAll() has to close the box from outside while present()
    // is still waiting.
    const alert::Response response = presentAndAct(request, [](QMessageBox &) { alert::dismissAll(); });
    EXPECT_EQ(response.code, alert::SecondButton);
    // The code alone equals that of a pressed "Cancel"; this flag tells a box closed from outside
    // apart from a real answer.
    EXPECT_TRUE(response.dismissed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The dismissal, the presenter and the closer all outlast this test, so each is reset for the
    // tests that follow.
    alert::endDismissal();
    alert::setPresenter({});
    alert::setCloser({});
}

} // namespace
