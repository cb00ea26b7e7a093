/*
 * Checks the mailto link made from a subject and a body, first as exact encoded bytes and then by
 * decoding it again. The query is split at its separators before anything is decoded, so a
 * character of the text that was left unencoded changes the items instead of passing unnoticed.
 */
#include "app/MailLink.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

struct MailCase {
    const char *name;
    QString subject;
    QString body;
    QByteArray encoded;      // the link as it is handed to the mail program
    // Differs from body only in the Newlines row, where "\n", "\r\n" and a lone "\r" all come back
    // as "\r\n".
    QString bodyReadBack;    // what a mail program decodes from it
};

class MailLinkTest : public ::testing::TestWithParam<MailCase>
{
};

TEST_P(MailLinkTest, SubjectAndBodyArriveWhole)
{
    const MailCase &c = GetParam();
    const QUrl url = MailLink::url(c.subject, c.body);
    ASSERT_TRUE(url.isValid()) << qPrintable(url.errorString());
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.toEncoded(), c.encoded);

    // Decoded as a mail program reads a mailto link: split at "&" and "=", then decoded.
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // A bare "&" in "Bread & butter" would split the body and give a third item.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, QStringLiteral("subject"));
    EXPECT_EQ(items[0].second, c.subject);
    EXPECT_EQ(items[1].first, QStringLiteral("body"));
    EXPECT_EQ(items[1].second, c.bodyReadBack);
    // A bare "#" would start the fragment and cut "Call #5 then #6" off after "Call ".
    EXPECT_FALSE(url.hasFragment());
}

// In the Percent row the typed "%20" goes out as "%2520", so decoding once returns the three
// characters and not a space. A plus sign is sent as "%2B", because form-style decoding reads a
// bare one as a space.
INSTANTIATE_TEST_SUITE_P(
    Texts, MailLinkTest,
    ::testing::Values(
        MailCase{"Plain", "Groceries", "Milk", "mailto:?subject=Groceries&body=Milk", "Milk"},
        MailCase{"Ampersand", "Tom & Jerry", "Bread & butter", "mailto:?subject=Tom%20%26%20Jerry&body=Bread%20%26%20butter",
                 "Bread & butter"},
        MailCase{"Hash", "#1", "Call #5 then #6", "mailto:?subject=%231&body=Call%20%235%20then%20%236",
                 "Call #5 then #6"},
        MailCase{"Percent", "100%", "50% off, %20 stays", "mailto:?subject=100%25&body=50%25%20off%2C%20%2520%20stays",
                 "50% off, %20 stays"},
        MailCase{"EqualsPlusQuestion", "a=b", "1+1=2? yes", "mailto:?subject=a%3Db&body=1%2B1%3D2%3F%20yes",
                 "1+1=2? yes"},
        MailCase{"Newlines", "List", "one\ntwo\r\nthree\rfour", "mailto:?subject=List&body=one%0D%0Atwo%0D%0Athree%0D%0Afour",
                 "one\r\ntwo\r\nthree\r\nfour"},
        MailCase{"NonAscii", QString::fromUtf8("Einkäufe"), QString::fromUtf8("Brötchen – 🍞"),
                 "mailto:?subject=Eink%C3%A4ufe&body=Br%C3%B6tchen%20%E2%80%93%20%F0%9F%8D%9E",
                 QString::fromUtf8("Brötchen – 🍞")},
        MailCase{"Empty", "", "", "mailto:?subject=&body=", ""}),
    [](const ::testing::TestParamInfo<MailCase> &info) { return std::string(info.param.name); });

} // namespace
