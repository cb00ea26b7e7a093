/*
 * Exercises small free functions: GUID creation, record digests, the one-button alert, file dates
 * and keeping a rectangle within bounds. The digest tests build one sample record anew for each
 * call and compare digests of equal and altered copies. The alert test puts its own presenter in
 * place of a real window, a process-wide hook that it has to clear again.
 */
#include "model/TodoHelpers.h"

#include "platform/Alert.h"
#include "platform/Plist.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TodoHelpersTest, GuidForm)
{
    const QString guid = newGuidString();
    ASSERT_EQ(guid.size(), 36);
    for (int i = 0; i < guid.size(); ++i) {
        const QChar c = guid[i];
        // Dashes stand at indices 8, 13, 18 and 23, the usual 8-4-4-4-12 grouping; lower-case hex
        // digits are refused.
        if (i + 1 == 9 || i + 1 == 14 || i + 1 == 19 || i + 1 == 24)
            EXPECT_EQ(c, QLatin1Char('-')) << i;
        else
            EXPECT_TRUE((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
                << qPrintable(guid);
    }
    EXPECT_NE(newGuidString(), guid);
}

class DigestTest : public ::testing::Test
{
protected:
    // Holds one value of each kind the digest has to tell apart. It is returned by value, so a
    // test can alter its copy without touching the next one.
    static QVariantMap record()
    {
        return {
            {"title", QStringLiteral("Groceries")},
            {"completed", false},
            {"customTextColor", qint64(-1)},
            {"dueDate", plist::distantFuture()},
            {"text", QByteArray("{\\rtf1 milk}")},
            {"tasks", QVariantList{QVariantMap{{"guid", QStringLiteral("A")}}}},
            {"opacity", 0.5f},
        };
    }
};

TEST_F(DigestTest, EqualRecordsGiveEqualDigests)
{
    const QByteArray digest = propertyListDigest(record());
    EXPECT_EQ(digest.size(), 16);
    EXPECT_TRUE(digestsEqual(digest, propertyListDigest(record())));
    EXPECT_TRUE(digestsEqual(digest, propertyListDigest(QVariantMap(record()))));
}

TEST_F(DigestTest, AnyChangeChangesTheDigest)
{
    const QByteArray base = propertyListDigest(record());
    const struct {
        const char *name;
        const char *key;
        // Two rows keep the number or its bits and change only the type: ~quint64(0) has the same
        // 64 bits as qint64(-1), and 0.5 is exact as float and as double. The digests must differ
        // all the same.
        QVariant value;
    } cases[] = {
        {"string", "title", QStringLiteral("Groceries!")},
        {"boolean", "completed", true},
        {"integer", "customTextColor", qint64(0)},
        {"integer to unsigned", "customTextColor", ~quint64(0)},
        {"date", "dueDate", plist::distantFuture().addSecs(-1)},
        {"data", "text", QByteArray("{\\rtf1 milk }")},
        {"nested", "tasks", QVariantList{QVariantMap{{"guid", QStringLiteral("B")}}}},
        {"float to double", "opacity", 0.5},
        {"new key", "extra", QStringLiteral("")},
    };
    for (const auto &c : cases) {
        QVariantMap changed = record();
        changed.insert(QString::fromLatin1(c.key), c.value);
        EXPECT_FALSE(digestsEqual(base, propertyListDigest(changed))) << c.name;
    }
    QVariantMap removed = record();
    removed.remove("opacity");
    EXPECT_FALSE(digestsEqual(base, propertyListDigest(removed)));
    // The first 15 of the 16 bytes match, so equality must also look at the length.
    EXPECT_FALSE(digestsEqual(base, base.left(15)));
}

TEST(TodoHelpersTest, InformationalAlertHasOneOkButton)
{
    alert::Request seen;
    int shown = 0;
    alert::setPresenter([&](const alert::Request &request) {
        seen = request;
        ++shown;
        return alert::Response{};
    });
    showInformationalAlert(QStringLiteral("Backup saved"), QStringLiteral("In your folder."));
    // The presenter refers to seen and shown, which end with this test, so it must not stay
    // installed.
    alert::setPresenter({});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(seen.style, alert::Style::Informational);
    EXPECT_EQ(seen.message, QStringLiteral("Backup saved"));
    EXPECT_EQ(seen.informativeText, QStringLiteral("In your folder."));
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("Ok")});
}

TEST(TodoHelpersTest, SmallHelpers)
{
    EXPECT_EQ(strikeOutLinkValue(), QStringLiteral("Click to strike out the line"));
    EXPECT_FALSE(hasHighDensityScreen()); // the offscreen screen has a scale of 1

    QTemporaryDir dir;
    const QString path = dir.filePath("file");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_LE(qAbs(fileModificationDate(path).secsTo(QDateTime::currentDateTimeUtc())), 60);
    // A missing file reads as infinitely old instead of giving an invalid date.
    EXPECT_EQ(fileModificationDate(dir.filePath("missing")), plist::distantPast());
}

TEST(TodoHelpersTest, RectFittedInRectMovesWithoutResizing)
{
    const QRectF bounds(0, 0, 100, 50);
    const struct {
        QRectF rect;
        // In the third row the right edge is at 110, 10 beyond 100, so x goes from 90 to 80; the
        // bottom is at 60, 10 beyond 50, so y goes from 40 to 30.
        QRectF expected;
    } cases[] = {
        {{10, 10, 20, 20}, {10, 10, 20, 20}},
        {{-5, -5, 20, 20}, {0, 0, 20, 20}},
        {{90, 40, 20, 20}, {80, 30, 20, 20}},
        {{-5, 10, 200, 20}, {-100, 10, 200, 20}}, // wider than the bounds: right edges meet
    };
    for (const auto &c : cases)
        EXPECT_EQ(rectFittedInRect(c.rect, bounds), c.expected);
}

} // namespace
