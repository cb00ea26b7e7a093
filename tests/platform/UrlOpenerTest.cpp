// Links handed to the desktop through xdg-open: a stand-in opener answers with xdg-open's exit
// statuses, and a failure comes back with a reason while a success says nothing.
#include "platform/Alert.h"
#include "platform/UrlOpener.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class UrlOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The command and the presenter outlive a test. Left in place, the command would name a script
    // in a deleted directory and the presenter would refer to a dead local list.
    void TearDown() override
    {
        urlopener::setCommand(QString());
        alert::setPresenter({});
    }
    // An opener that writes its argument to a file and ends with the status.
    QString opener(int status)
    {
        const QString path = dir.filePath(QStringLiteral("opener-%1").arg(status));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Only %1 and %2 are filled in, while the %s is left for the shell's printf. That prints
        // no newline, so the file holds exactly the bytes of the argument.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                         .arg(dir.filePath(QStringLiteral("argument")))
                         .arg(status)
                         .toUtf8());
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // Empty when the opener never ran, so the comparison with the URL fails instead of the read.
    QByteArray argument() const
    {
        QFile file(dir.filePath(QStringLiteral("argument")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

struct StatusCase {
    const char *name;
    int status;
    const char *url;
    const char *reasonContains; // nullptr: no failure reported
};

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class UrlOpenerStatusTest : public UrlOpenerTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(UrlOpenerStatusTest, FailureAndItsReason)
{
    const StatusCase &c = GetParam();
    urlopener::setCommand(opener(c.status));
    // Kept apart from the reason, so that a callback with an empty reason would still be noticed
    // on success.
    bool ended = false;
    QString reason;
    urlopener::open(QUrl(QString::fromLatin1(c.url)), [&](const QString &why) {
        reason = why;
        ended = true;
    });
    // The opener's process goes once it has ended and its status was looked at.
    ASSERT_TRUE(QTest::qWaitFor([] { return QCoreApplication::instance()->findChildren<QProcess *>().isEmpty(); },
                                20000));
    // The URL must arrive still encoded: with %26 decoded, the ampersand would cut the mail's body
    // after "Milk".
    EXPECT_EQ(argument(), QByteArray(c.url));
    EXPECT_EQ(ended, c.reasonContains != nullptr);
    if (c.reasonContains) {
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reasonContains))) << qPrintable(reason);
    }
}

// Status 3 appears twice because its reason depends on the URL's scheme, and status 1 stands for
// those without wording of their own.
INSTANTIATE_TEST_SUITE_P(
    Statuses, UrlOpenerStatusTest,
    ::testing::Values(StatusCase{"OpenedSaysNothing", 0, "https://quilora.app/faq?version=2.0.3", nullptr},
                      StatusCase{"NoMailProgram", 3, "mailto:?subject=Home&body=Milk%26Bread", "mailto: links"},
                      StatusCase{"NoBrowser", 3, "https://quilora.app/", "https: links"},
                      StatusCase{"ProgramFailed", 4, "https://quilora.app/", "could not open it"},
                      StatusCase{"MissingDocument", 2, "file:///nowhere/help.rtf", "/nowhere/help.rtf"},
                      StatusCase{"OtherStatus", 1, "https://quilora.app/", "status 1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UrlOpenerTest, AMissingOpenerIsReportedAndTheAlertCarriesTheReason)
{
    // Nothing creates this file, so the process can't even start and there is no exit status to
    // translate.
    urlopener::setCommand(dir.filePath(QStringLiteral("no-such-opener")));
    QList<alert::Request> alerts;
    // Records the request and answers with a default response, so no dialog waits for a user.
    alert::setPresenter([&](const alert::Request &request) {
        alerts.append(request);
        return alert::Response{};
    });
    urlopener::openOrAlert(QUrl(QStringLiteral("mailto:?subject=x")), QStringLiteral("The list could not be mailed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 20000));
    EXPECT_EQ(alerts.first().message, QStringLiteral("The list could not be mailed"));
    EXPECT_EQ(alerts.first().informativeText, urlopener::reasonForMissingOpener());
    EXPECT_TRUE(alerts.first().informativeText.contains(QStringLiteral("xdg-utils")));
}

} // namespace
