#include "platform/RichText.h"
#include "platform/Rtf.h"
#include "platform/RtfHeaders.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

namespace headers = rtf::headers;

const QByteArray &ownEmptyText()
{
    static const QByteArray rtf = rtf::write(RichText());
    return rtf;
}

// Whether the rest lies within the bytes of `whole`: it would then keep them alive, or point into
// a buffer that goes away.
bool restLiesIn(const QByteArray &rest, const QByteArray &whole)
{
    const char *p = rest.constData();
    return !rest.isEmpty() && p >= whole.constData() && p < whole.constData() + whole.size();
}

// Whatever the document, split and joined again it is the same bytes, and it is split where
// expected: after its header (the start through the colour table and the line break after it).
TEST(RtfHeaders, SplitAndJoinedAgainGiveTheSameBytes)
{
    const QByteArray own = rtf::write(RichText(QStringLiteral("a text of this program")));
    const QByteArray ownHeader = headers::of(ownEmptyText()).toByteArray();
    const QByteArray otherHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl\\f0\\fswiss\\fcharset0 Arial;}\n"
                                   "{\\colortbl;\\red255\\green255\\blue255;\\red10\\green20\\blue30;}\n";
    const QByteArray farTable = "{\\rtf1\\ansi{\\fonttbl{\\f0 " + QByteArray(600, 'x') + ";}}{\\colortbl;}\n\\pard far}";
    const struct Case
    {
        const char *what;
        QByteArray rtf;
        qsizetype headerLength; // 0: kept whole
    } cases[] = {
        {"this program's text", own, ownHeader.size()},
        {"this program's empty text", ownEmptyText(), ownHeader.size()},
        {"another writer's header", otherHeader + "\\pard\\f0 hello\\par}", otherHeader.size()},
        {"no line break after the colour table", "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\pard x}", 37},
        {"no colour table", "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\pard no colours}", 0},
        {"no header at all", "{\\rtf1 plain}", 0},
        {"shorter than a header", "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fn", 0},
        {"a colour table never closed", "{\\rtf1{\\colortbl;\\red1\\green2", 0},
        {"exactly a header", ownHeader, ownHeader.size()},
        {"a colour table too far from the start", farTable, 0},
        {"not RTF", "plain text {\\colortbl;}\n", 0},
        {"empty", QByteArray(""), 0},
        {"null", QByteArray(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const headers::Split split = headers::split(c.rtf);
        EXPECT_EQ(headers::join(split.header, split.rest), c.rtf);
        EXPECT_EQ(headers::join(split.header, split.rest).isNull(), c.rtf.isNull());
        EXPECT_EQ(headers::header(split.header).size(), c.headerLength);
        EXPECT_EQ(split.header != 0, c.headerLength > 0);
        if (c.headerLength > 0) {
            EXPECT_EQ(headers::header(split.header), c.rtf.first(c.headerLength));
            EXPECT_EQ(split.rest, c.rtf.sliced(c.headerLength));
            EXPECT_FALSE(restLiesIn(split.rest, c.rtf)) << "the rest holds its own bytes";
        } else {
            EXPECT_EQ(split.rest, c.rtf);
        }

        // Bytes in a buffer someone else owns (a reader's) are copied, whether split or not.
        const QByteArray raw = QByteArray::fromRawData(c.rtf.constData(), c.rtf.size());
        const headers::Split fromRaw = headers::split(raw);
        EXPECT_EQ(headers::join(fromRaw.header, fromRaw.rest), c.rtf);
        EXPECT_FALSE(restLiesIn(fromRaw.rest, c.rtf));
    }
}

// A header is kept once, whichever text brought it: texts of one writer share its bytes, and
// the rest of an empty text is shared too.
TEST(RtfHeaders, TextsWithOneHeaderShareIt)
{
    const QByteArray header = "{\\rtf1\\ansi{\\fonttbl\\f0 Times;}\n{\\colortbl;\\red9\\green9\\blue9;}\n";
    const headers::Split first = headers::split(header + "\\pard one}");
    const headers::Split second = headers::split(QByteArray(header + "\\pard two}"));
    ASSERT_NE(first.header, 0);
    EXPECT_EQ(first.header, second.header);
    EXPECT_EQ(headers::numberOf(header), first.header);
    EXPECT_EQ(headers::header(first.header).constData(), headers::header(second.header).constData());

    const headers::Split own = headers::split(rtf::write(RichText(QStringLiteral("own"))));
    EXPECT_NE(own.header, first.header);
    const headers::Split empty = headers::split(ownEmptyText());
    const headers::Split emptyAgain = headers::split(QByteArray(ownEmptyText()));
    EXPECT_EQ(empty.header, own.header);
    EXPECT_EQ(empty.rest.constData(), emptyAgain.rest.constData()) << "one rest for every empty text";
}

// Threads that read texts at once agree on each header's number, and get their bytes back.
TEST(RtfHeaders, ThreadsSplittingAtOnceAgree)
{
    constexpr int kThreads = 4;
    constexpr int kHeaders = 6;
    const auto headerOf = [](int h) {
        return QByteArray("{\\rtf1{\\fonttbl\\f0 Thread font ") + QByteArray::number(h) + ";}\n{\\colortbl;}\n";
    };
    std::vector<std::vector<headers::Number>> numbers(kThreads, std::vector<headers::Number>(kHeaders));
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                for (int h = 0; h < kHeaders; ++h) {
                    const QByteArray rtf = headerOf((h + t) % kHeaders) + "\\pard text " + QByteArray::number(round) + "}";
                    const headers::Split split = headers::split(rtf);
                    wrong[size_t(t)] += headers::join(split.header, split.rest) != rtf;
                    numbers[size_t(t)][size_t((h + t) % kHeaders)] = split.header;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[size_t(t)], 0) << t;
        EXPECT_EQ(numbers[size_t(t)], numbers[0]) << t;
    }
    for (int h = 0; h < kHeaders; ++h) {
        ASSERT_NE(numbers[0][size_t(h)], 0);
        EXPECT_EQ(headers::header(numbers[0][size_t(h)]), headerOf(h));
    }
}

// The table is bounded: once full, a new header is not kept and its text is held whole, while the
// headers kept go on being shared. (Last in this file: it fills the table for the process.)
TEST(RtfHeaders, ANewHeaderBeyondTheBoundKeepsItsTextWhole)
{
    int added = 0;
    while (headers::numberOf("{\\rtf1{\\colortbl;\\red" + QByteArray::number(added) + "\\green0\\blue0;}\n") != 0) {
        ++added;
        ASSERT_LE(added, headers::maxCount()) << "the table never fills";
    }
    const QByteArray beyond = "{\\rtf1{\\colortbl;\\red1\\green1\\blue1;\\red2\\green2\\blue2;}\n\\pard beyond}";
    const headers::Split split = headers::split(beyond);
    EXPECT_EQ(split.header, 0);
    EXPECT_EQ(split.rest, beyond);
    EXPECT_NE(headers::split(ownEmptyText()).header, 0) << "this program's own header is always kept";
}

} // namespace
