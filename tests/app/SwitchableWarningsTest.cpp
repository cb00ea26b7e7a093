#include "app/SwitchableWarnings.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Plist.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A temporary user-defaults file and an alert responder that records what it was asked.
class SwitchableWarningsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        TodoPreferences::setSettingsFilePath(m_dir.filePath(QStringLiteral("defaults.plist")));
        // The lambda reads m_answer when an alert is raised, not when it is installed, so a test
        // can change the answer between two warnings.
        alert::setPresenter([this](const alert::Request &request) {
            m_requests.append(request);
            return m_answer;
        });
    }
    void TearDown() override
    {
        // The presenter captures this fixture and is set globally, so it has to go before the
        // fixture is destroyed.
        alert::setPresenter({});
        TodoPreferences::setSettingsFilePath(QString());
    }

    // The dictionary as written to the file, read back without the program's own cache.
    QVariantMap storedOnDisk() const
    {
        QFile file(m_dir.filePath(QStringLiteral("defaults.plist")));
        // A file that can't be opened gives an empty map, as does a missing dictionary. Looking up
        // a name then yields false, which reads the same as "not switched off".
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const auto root = plist::read(file.readAll());
        return root ? root->toMap().value(SwitchableWarnings::DefaultsKey).toMap() : QVariantMap();
    }

    QTemporaryDir m_dir;
    QList<alert::Request> m_requests;
    alert::Response m_answer;
};

// One row of the table: canCancel, box and once go into the options, ticked and answer form the
// canned response, and switchedOff is the expected outcome.
struct ShowCase {
    const char *name;
    bool canCancel;
    bool box;
    bool once;
    bool ticked; // what the responder reports about the box
    int answer;
    bool switchedOff;
};

class SwitchableWarningsShowTest : public SwitchableWarningsTest, public ::testing::WithParamInterface<ShowCase>
{
};

TEST_P(SwitchableWarningsShowTest, AnswerAndRememberedState)
{
    const ShowCase &c = GetParam();
    // Button first, then the tick. It must be set before showWarning, which gets its response from
    // the presenter.
    m_answer = {c.answer, c.ticked};
    const QVariantMap options = SwitchableWarnings::optionsWithMessage(QStringLiteral("Message"), QStringLiteral("Info"),
                                                               QStringLiteral("someWarning"), c.canCancel, c.box, c.once);

    // Precondition: the name starts out not switched off, so a later change can only come from
    // showWarning.
    ASSERT_TRUE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("someWarning")));
    EXPECT_EQ(SwitchableWarnings::showWarning(options), c.answer);

    ASSERT_EQ(m_requests.size(), 1);
    const alert::Request &shown = m_requests.first();
    EXPECT_EQ(shown.style, alert::Style::Warning);
    EXPECT_EQ(shown.message, QStringLiteral("Message"));
    EXPECT_EQ(shown.informativeText, QStringLiteral("Info"));
    EXPECT_EQ(shown.showSuppressionBox, c.box);
    const QStringList buttons = c.canCancel ? QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}
                                            : QStringList{QStringLiteral("OK")};
    EXPECT_EQ(shown.buttons, buttons);

    EXPECT_EQ(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("someWarning")), !c.switchedOff);
    // The stored value has the opposite sense to shouldDisplayWarning: true on disk means switched
    // off. Checking both shows that the state reached the file as well as the running program.
    EXPECT_EQ(storedOnDisk().value(QStringLiteral("someWarning")).toBool(), c.switchedOff);
}

// In these rows switchedOff equals once || (box && ticked), and the button pressed plays no part.
// BoxTickedCancel is switched off although the user cancelled, and OnceWithUntickedBox is switched
// off although nothing was ticked.
INSTANTIATE_TEST_SUITE_P(
    BoxButtonOnce, SwitchableWarningsShowTest,
    ::testing::Values(
        ShowCase{"BoxTickedOk", true, true, false, true, alert::FirstButton, true},
        ShowCase{"BoxTickedCancel", true, true, false, true, alert::SecondButton, true},
        ShowCase{"BoxUntickedOk", true, true, false, false, alert::FirstButton, false},
        ShowCase{"BoxUntickedCancel", true, true, false, false, alert::SecondButton, false},
        ShowCase{"OnceWithoutBox", false, false, true, false, alert::FirstButton, true},
        ShowCase{"OnceWithUntickedBox", true, true, true, false, alert::SecondButton, true},
        // A tick reported for a box that was not shown does not count.
        ShowCase{"NoBoxTickReported", true, false, false, true, alert::FirstButton, false},
        ShowCase{"PlainWarning", false, false, false, false, alert::FirstButton, false}),
    [](const ::testing::TestParamInfo<ShowCase> &info) { return std::string(info.param.name); });

TEST_F(SwitchableWarningsTest, CancellingWithTheBoxTickedSkipsTheQuestionNextTime)
{
    const QString name = QStringLiteral("deleteListWarning");
    // Asks the way a caller would: a switched-off warning counts as agreement and returns true
    // without raising an alert.
    const auto ask = [&] {
        if (!SwitchableWarnings::shouldDisplayWarning(name))
            return true;
        const QVariantMap options = SwitchableWarnings::optionsWithMessage(
            QStringLiteral("Warning: the list will be removed"), QStringLiteral("info"), name, true, true, false);
        return SwitchableWarnings::showWarning(options) == alert::FirstButton;
    };

    m_answer = {alert::SecondButton, true};
    EXPECT_FALSE(ask());  // cancelled now...
    // The canned answer is still the second button, so true can only come from the early return in
    // ask; the request count staying at 1 confirms it.
    EXPECT_TRUE(ask());   // ...and not asked again
    EXPECT_EQ(m_requests.size(), 1);

    SwitchableWarnings::resetAllWarnings();
    m_answer = {alert::FirstButton, false};
    EXPECT_TRUE(ask());
    EXPECT_EQ(m_requests.size(), 2);
}

TEST_F(SwitchableWarningsTest, ResetKeepsNamesAndShowsEveryWarningAgain)
{
    SwitchableWarnings::disableWarning(QStringLiteral("a"));
    SwitchableWarnings::disableWarning(QStringLiteral("b"));
    EXPECT_FALSE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("a")));
    EXPECT_FALSE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("b")));

    SwitchableWarnings::resetAllWarnings();
    EXPECT_TRUE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("a")));
    EXPECT_TRUE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("b")));
    // Reset writes false for each known name instead of removing it, so both keys remain.
    const QVariantMap expected = {{QStringLiteral("a"), false}, {QStringLiteral("b"), false}};
    EXPECT_EQ(SwitchableWarnings::defaultsWarningsMutableCopy(), expected);
    EXPECT_EQ(storedOnDisk(), expected);
}

// With nothing stored, reset adds no entries, and a name that was never stored counts as one to
// display.
TEST_F(SwitchableWarningsTest, ResetWithoutDictionaryLeavesItEmpty)
{
    SwitchableWarnings::resetAllWarnings();
    EXPECT_TRUE(SwitchableWarnings::defaultsWarningsMutableCopy().isEmpty());
    EXPECT_TRUE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("neverStored")));
}

TEST_F(SwitchableWarningsTest, DamagedEntriesReadAsNotSwitchedOff)
{
    // Here the whole value has the wrong type, not just one entry; it reads as an empty
    // dictionary.
    TodoPreferences::setDefaultsValue(QStringLiteral("not a dictionary"), SwitchableWarnings::DefaultsKey);
    EXPECT_TRUE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("a")));
    EXPECT_TRUE(SwitchableWarnings::defaultsWarningsMutableCopy().isEmpty());
    SwitchableWarnings::disableWarning(QStringLiteral("a")); // replaces the damaged entry
    EXPECT_FALSE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("a")));

    // Only the number 1 counts as switched off. The text "YES" and a list holding true do not, so
    // the warning is still displayed for them.
    const QVariantMap mixed = {
        {QStringLiteral("asText"), QStringLiteral("YES")},
        {QStringLiteral("asNumber"), qint64(1)},
        {QStringLiteral("asList"), QVariantList{true}},
        {QStringLiteral("off"), false},
    };
    TodoPreferences::setDefaultsValue(mixed, SwitchableWarnings::DefaultsKey);
    EXPECT_TRUE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("asText")));
    EXPECT_FALSE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("asNumber")));
    EXPECT_TRUE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("asList")));
    EXPECT_TRUE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("off")));
}

// Values of the wrong type are ignored, not converted. QVariant would turn 42 into "42" and "yes"
// into true, yet the message comes out empty and there is one button and no box.
TEST_F(SwitchableWarningsTest, WrongTypedOptionsShowAPlainWarning)
{
    QVariantMap options;
    options.insert(QStringLiteral("message"), 42);
    options.insert(QStringLiteral("canCancel"), QStringLiteral("yes"));
    options.insert(QStringLiteral("shouldDisplayDoNotShowAgain"), QStringLiteral("yes"));
    options.insert(QStringLiteral("displayOnce"), QStringLiteral("yes"));
    options.insert(QStringLiteral("defaultsName"), QStringLiteral("w"));
    // The tick is reported although no box is shown, so "w" must stay switched on.
    m_answer = {alert::FirstButton, true};

    EXPECT_EQ(SwitchableWarnings::showWarning(options), alert::FirstButton);
    ASSERT_EQ(m_requests.size(), 1);
    EXPECT_TRUE(m_requests.first().message.isEmpty());
    EXPECT_EQ(m_requests.first().buttons.size(), 1);
    EXPECT_FALSE(m_requests.first().showSuppressionBox);
    EXPECT_TRUE(SwitchableWarnings::shouldDisplayWarning(QStringLiteral("w")));
}

TEST_F(SwitchableWarningsTest, OptionsCarryTheSixKeys)
{
    const QVariantMap options = SwitchableWarnings::optionsWithMessage(QStringLiteral("m"), QStringLiteral("i"),
                                                               QStringLiteral("n"), true, false, true);
    // The map comparison is exact, so a missing, extra or renamed key fails. The false between two
    // trues exposes a swap of neighbouring flags.
    const QVariantMap expected = {
        {QStringLiteral("message"), QStringLiteral("m")},
        {QStringLiteral("infoText"), QStringLiteral("i")},
        {QStringLiteral("defaultsName"), QStringLiteral("n")},
        {QStringLiteral("canCancel"), true},
        {QStringLiteral("shouldDisplayDoNotShowAgain"), false},
        {QStringLiteral("displayOnce"), true},
    };
    EXPECT_EQ(options, expected);
}

} // namespace
