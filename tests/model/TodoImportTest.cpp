// Importing files as lists, cutting texts into todos, the formatting imported todos keep, and
// joining todo texts for export.

#include "model/TodoDataController.h"

#include "RecordTestSupport.h"
#include "TreeTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoImportText.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringConverter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace recordtest;
using namespace treetest;

namespace {

// Texts of todos, separated by " | " (line feeds inside a todo shown as "/").
QString shown(const TodoData::List &todos)
{
    QStringList parts;
    for (const auto &todo : todos)
        parts << QString(todo->textAsString()).replace(QLatin1Char('\n'), QLatin1Char('/'));
    return parts.join(QStringLiteral(" | "));
}

// Supplies a fixed frame and screen for new lists. Creating an instance is enough to put it to
// use: the placement test never hands it to the controller, yet lists imported afterwards get
// these values.
class NewListShell : public RecordingDelegate
{
public:
    QRectF frameForNewList() const override { return QRectF(120, 340, 250, 300); }
    QString mainScreenIdentifier() const override { return QStringLiteral("HDMI-1"); }
};

// Runs a controller on a temporary folder. The folder is declared before the controller and so
// outlives it, as members are destroyed in reverse order.
class TodoImportTest : public ::testing::Test
{
protected:
    ScopedManualClock time;
    QTemporaryDir dir;
    TodoDataController controller;
    TreeFixture tree;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings path is shared by the whole process. TearDown resets it, or later tests
        // would go on pointing into a folder that has been removed.
        TodoPreferences::setSettingsFilePath(dir.filePath("defaults.plist"));
        controller.setDataFolder(dir.path());
        tree.db = controller.database();
    }
    void TearDown() override { TodoPreferences::setSettingsFilePath(QString()); }

    TodoPreferences &prefs() { return *controller.preferences(); }

    // Uses EXPECT, as the ASSERT macros need a function returning void. The file is closed when
    // the local QFile goes out of scope, so the bytes are written out before the caller imports
    // the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
};

// Paragraphs when the text has two or more blank-line gaps, else lines; empty pieces skipped,
// nothing trimmed.
TEST(TodoImportTextTest, CutsIntoParagraphsOrLines)
{
    const struct {
        const char *what;
        QString text;
        // "a\nb\n\nc\nd" has one gap, so it is cut into four lines and the empty one is dropped.
        // "a\n\n\nb\n\nc" has two, so it is cut into paragraphs: two line feeds end the first, and
        // the third stays at the head of the next, giving "/b". Four line feeds in a row still
        // count as one gap, which is why "a\n\n\n\nb\nc" falls back to lines.
        QString todos;
    } cases[] = {
        {"three paragraphs, the first of two lines", "Buy\nmilk\n\nCall Ann\n\nPay rent", "Buy/milk | Call Ann | Pay rent"},
        {"one blank line among four lines", "a\nb\n\nc\nd", "a | b | c | d"},
        {"single lines", "one\ntwo\nthree", "one | two | three"},
        {"trailing line feed", "one\ntwo\n", "one | two"},
        {"one character", "x", "x"},
        {"one line feed", "\n", ""},
        {"nothing", "", ""},
        {"only blank lines", "\n\n\n\n", ""},
        {"three line feeds start the next paragraph", "a\n\n\nb\n\nc", "a | /b | c"},
        {"a run of blank lines is one gap", "a\n\n\n\nb\nc", "a | b | c"},
        {"gaps at both ends", "\n\na\nb\n\n", "a/b"},
        {"no line feed", "just one todo", "just one todo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList pieces;
        // piecesOf gives positions in the original text, not strings. mid makes a copy, so
        // replacing the line feeds leaves the source intact for the next piece.
        for (const auto &piece : TodoImportText::piecesOf(c.text))
            pieces << c.text.mid(piece.start, piece.length).replace(QLatin1Char('\n'), QLatin1Char('/'));
        EXPECT_EQ(pieces.join(QStringLiteral(" | ")), c.todos);
    }
}

// Text files in other encodings and line ends read like plain UTF-8 with line feeds; what cannot
// be decoded becomes U+FFFD and the rest stays.
TEST(TodoImportTextTest, DecodesTextFiles)
{
    const QString replacement(QChar::ReplacementCharacter);
    // Puts the byte order mark in front of the encoded bytes. The Windows line end in that row is
    // two UTF-16 units and has to become one line feed like the others.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    const struct {
        const char *what;
        // The Latin-1 literal is split before its "e" because a hex escape takes in every hex
        // digit that follows, so the letter would become part of the escape.
        QByteArray bytes;
        QString text;
        // True as soon as one byte could not be decoded. Each bad byte gives one U+FFFD: the two
        // of the Latin-1 row give two, and a lone lead byte at the end of the text gives one.
        bool invalid;
    } cases[] = {
        {"UTF-8", "caf\xc3\xa9\nna\xc3\xafve", QString::fromUtf8("caf\xc3\xa9\nna\xc3\xafve"), false},
        {"UTF-8 with a byte order mark", "\xef\xbb\xbfone\ntwo", "one\ntwo", false},
        {"Windows line ends", "one\r\ntwo\r\n\r\nthree", "one\ntwo\n\nthree", false},
        {"old Mac line ends", "one\rtwo\r\rthree", "one\ntwo\n\nthree", false},
        {"invalid and cut-off bytes", "ok\xff line\nsecond \xc3", "ok" + replacement + " line\nsecond " + replacement, true},
        {"Latin-1", "Gr\xfc\xdf" "e", "Gr" + replacement + replacement + "e", true},
        {"UTF-16 with a byte order mark", utf16.encode(u"\u00e9t\u00e9\r\nhiver"), QString::fromUtf8("\xc3\xa9t\xc3\xa9\nhiver"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of what is expected, so the check also fails if decodeTextFile
        // leaves the flag untouched.
        bool invalid = !c.invalid;
        EXPECT_EQ(TodoImportText::decodeTextFile(c.bytes, &invalid), c.text);
        EXPECT_EQ(invalid, c.invalid);
    }
}

// Every file kind: what list it gives (none, or its todos) and what is logged.
TEST_F(TodoImportTest, ImportsFilesAsLists)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}}{\\colortbl;\\red255\\green0\\blue0;}\n"
                           "\\f0\\fs36\\b\\cf1 First\\b0\\cf0\\par\n\\par\nSecond\\line same todo\\par\n\\par\nThird\\par\n}";
    // A directory with a text file's name: the path exists but cannot be read as a file.
    QDir(dir.path()).mkdir("folder.txt");
    const struct {
        const char *name;
        QByteArray bytes; // none: the file is not written
        bool write;
        QString todos; // none: no list
        QStringList logs;
    } cases[] = {
        {"notes.txt", "milk\nbread\n", true, "milk | bread", {}},
        {"paragraphs.txt", "one\r\ntwo\r\n\r\nthree\r\n\r\nfour", true, "one/two | three | four", {}},
        {"broken.txt", "caf\xe9\nbar", true, QString("caf") + QChar::ReplacementCharacter + " | bar",
         {"Warning! "}},
        // Pieces are not trimmed: the last paragraph keeps the line feed of its "\par".
        {"letter.rtf", rtf, true, "First | Second/same todo | Third/", {}},
        {"LETTER.RTF", rtf, true, "First | Second/same todo | Third/", {}},
        {"empty.txt", "", true, QString(), {}},
        {"empty-document.rtf", "{\\rtf1\\ansi }", true, QString(), {}},
        {"plain.rtf", "not rtf at all", true, QString(), {"Cannot load RTF from file "}},
        {"empty.rtf", "", true, QString(), {"Cannot load RTF from file "}},
        {"missing.txt", {}, false, QString(), {"Error loading file: "}},
        {"missing.rtf", {}, false, QString(), {"Cannot load data for importing from file ", "Cannot load RTF from file "}},
        {"folder.txt", {}, false, QString(), {"Error loading file: "}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.write ? writeFile(c.name, c.bytes) : dir.filePath(c.name);
        // Counted before the import, so that a failed import which leaves an empty list in the
        // database is noticed, not just one that returns a list.
        const qsizetype listsBefore = controller.database()->lists().size();
        // Made anew for each row, so a row sees only its own log lines.
        LogCapture log;
        const auto list = controller.importListFromFile(path);
        if (c.todos.isNull()) {
            EXPECT_FALSE(list);
            EXPECT_EQ(controller.database()->lists().size(), listsBefore);
        } else {
            ASSERT_TRUE(list);
            EXPECT_EQ(list->title(), QString(c.name)) << "the file's whole name";
            EXPECT_EQ(shown(list->rootTodos()), c.todos);
            EXPECT_EQ(checkConsistency(*controller.database(), *list), QString());
        }
        // Stops the test on a mismatch, because the loop below uses the same index for both lists.
        // Only the start of each line is compared; what follows the fixed words is left open.
        ASSERT_EQ(log.lines().size(), c.logs.size()) << qPrintable(log.lines().join('\n'));
        for (qsizetype i = 0; i < c.logs.size(); ++i)
            EXPECT_TRUE(log.lines().at(i).startsWith(c.logs.at(i))) << qPrintable(log.lines().at(i));
    }
}

// The list is placed where the shell puts new lists and coloured for the background mode; the
// import writes nothing and opens no window.
TEST_F(TodoImportTest, ImportedListIsPlacedAndColouredLikeANewList)
{
    const QString path = writeFile("list.txt", "a\nb");
    {
        const auto list = controller.importListFromFile(path);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->lastUsedFrame(), QRectF(0, 0, 0, 0)) << "no shell: a zero frame";
        EXPECT_EQ(list->guiObject(), nullptr);
        EXPECT_FALSE(controller.isDelayedSavePending());
        EXPECT_FALSE(QFile::exists(controller.databasePath()));
    }
    // Created only after the block above, which needs an import with no shell present.
    NewListShell shell;
    const struct {
        qint64 mode;
        // Counts only in mode 6. The rows with modes 0 and 42 set it as well and must still get
        // 0xFDF498.
        ColorInt userColor;
        // The colours a new list may get. A mode with a palette may pick any member, so the check
        // asks whether the result is in the set.
        QList<ColorInt> backgrounds;
        // Follows the background actually chosen: white on the dark 0x101820, dark grey on the
        // light 0xEEEEEE, though both rows use the same mode.
        ColorInt text;
    } cases[] = {
        {1, 0, {0xFDF498}, 0x2B2B2B},
        {2, 0, TodoDefaultAppearance::pastelColors(), 0x2B2B2B},
        {4, 0, TodoDefaultAppearance::darkColors(), 0xFFFFFF},
        {6, 0x101820, {0x101820}, 0xFFFFFF},
        {6, 0xEEEEEE, {0xEEEEEE}, 0x2B2B2B},
        {0, 0x101820, {0xFDF498}, 0x2B2B2B}, // a mode of no set (a damaged record)
        {42, 0x101820, {0xFDF498}, 0x2B2B2B},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        prefs().setBackgroundColorsMode(c.mode);
        prefs().setUserBackgroundColor(c.userColor);
        const auto list = controller.importListFromFile(path);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->lastUsedFrame(), QRectF(120, 340, 250, 300));
        EXPECT_EQ(list->lastUsedScreen(), QString("HDMI-1"));
        EXPECT_TRUE(c.backgrounds.contains(list->backgroundColor())) << std::hex << list->backgroundColor();
        EXPECT_EQ(list->fontColor(), c.text);
    }
    // Every colour of the set can come up.
    prefs().setBackgroundColorsMode(5);
    QSet<ColorInt> seen;
    for (int i = 0; i < 400; ++i)
        seen.insert(TodoDefaultAppearance::colorForNewList(&prefs()));
    // Comparing sizes works only while the palette names no colour twice. The 400 draws leave
    // enough room for a random pick to reach each colour.
    EXPECT_EQ(seen.size(), TodoDefaultAppearance::allBackgroundColors().size());
}

// Imported todos keep bold, italic, underline, links and strike-through; colours go, and every
// run takes the default font's family and size.
TEST_F(TodoImportTest, ImportedTodosTakeTheDefaultFontAndLoseColours)
{
    RichTextFormat serifBoldRed;
    serifBoldRed.fontFamily = "Times";
    serifBoldRed.fontSize = 18;
    serifBoldRed.bold = true;
    serifBoldRed.foreground = QColor(Qt::red);
    RichTextFormat italicLink;
    italicLink.fontFamily = "Courier";
    italicLink.italic = true;
    italicLink.underline = true;
    italicLink.link = "https://example.org/";
    RichTextFormat struckBoldItalic;
    struckBoldItalic.bold = true;
    struckBoldItalic.italic = true;
    struckBoldItalic.strikeThrough = true;
    struckBoldItalic.foreground = QColor(Qt::blue);
    RichText text;
    text.append("Serif ", serifBoldRed);
    text.append("link", italicLink);
    text.append(" plain\n");
    text.append("struck", struckBoldItalic);

    // Works out the format a run should have after import. Bold and italic are on if either the
    // run or the default font has them, so with the user's italic font the bold "Serif " comes out
    // bold and italic. Underline, link and strike-through are carried over by the initial copy.
    const auto expected = [](const RichTextFormat &in, const QFont &font) {
        RichTextFormat out = in;
        out.fontFamily = font.family();
        out.fontSize = font.pointSizeF();
        out.bold = in.bold || font.bold();
        out.italic = in.italic || font.italic();
        out.foreground.reset();
        return out;
    };
    QFont userFont("DejaVu Serif");
    userFont.setPointSizeF(15);
    userFont.setItalic(true);
    const struct {
        const char *what;
        // No value clears the font set by the user, and defaultFont then falls back to Helvetica
        // at 12 points.
        std::optional<QFont> userFont;
        QString family;
        double size;
    } cases[] = {
        {"built-in default font", std::nullopt, "Helvetica", 12},
        {"the user's italic font", userFont, "DejaVu Serif", 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prefs().setUserDefinedDefaultFont(c.userFont);
        const QFont font = TodoDefaultAppearance::defaultFont(&prefs());
        EXPECT_EQ(font.family(), c.family);
        EXPECT_EQ(font.pointSizeF(), c.size);

        const auto list = controller.database()->createNewTodoList();
        const auto todos = controller.importTasks(text, *list);
        ASSERT_EQ(todos.size(), 2);
        EXPECT_EQ(todos, list->rootTodos());
        const auto &first = todos.at(0)->text();
        EXPECT_EQ(first.text(), QString("Serif link plain"));
        // "Serif " covers positions 0 to 5 and "link" 6 to 9, so 0, 6 and 11 each fall into a
        // different run.
        EXPECT_EQ(first.formatAt(0), expected(serifBoldRed, font));
        EXPECT_EQ(first.formatAt(6), expected(italicLink, font));
        EXPECT_EQ(first.formatAt(11), expected(RichTextFormat(), font));
        EXPECT_EQ(todos.at(1)->text(), RichText("struck", expected(struckBoldItalic, font)));
    }
}

// The same from an RTF file written by a word processor: a bold serif red run of 18 points
// becomes the default font's bold at 12 points without colour; underline, link and
// strike-through stay.
TEST_F(TodoImportTest, RtfFileTodosTakeTheDefaultFont)
{
    const QString path = writeFile(
        "styled.rtf",
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2580\n"
        "{\\fonttbl\\f0\\froman\\fcharset0 Times-Bold;\\f1\\fswiss\\fcharset0 Helvetica;}\n"
        "{\\colortbl;\\red255\\green255\\blue255;\\red200\\green0\\blue0;}\n"
        "\\pard\\f0\\b\\fs36 \\cf2 Bold red\\par\n"
        "\\f1\\b0\\fs24 \\cf0 \\ul under\\ulnone  {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}{\\fldrslt link}}\\par\n"
        "\\strike struck\\strike0\\par\n}");
    const auto list = controller.importListFromFile(path);
    ASSERT_TRUE(list);
    ASSERT_EQ(shown(list->rootTodos()), QString("Bold red | under link | struck"));
    RichTextFormat format;
    format.fontFamily = "Helvetica";
    format.fontSize = 12;
    RichTextFormat bold = format;
    bold.bold = true;
    RichTextFormat underline = format;
    underline.underline = true;
    RichTextFormat link = format;
    link.link = "https://example.org/";
    RichTextFormat struck = format;
    struck.strikeThrough = true;
    const auto todos = list->rootTodos();
    EXPECT_EQ(todos.at(0)->text(), RichText("Bold red", bold));
    EXPECT_EQ(todos.at(1)->text().formatAt(0), underline);
    EXPECT_EQ(todos.at(1)->text().formatAt(5), format);
    // In "under link" the link starts at 6. That run is checked only for its address and the
    // missing colour; its other attributes are left open.
    EXPECT_EQ(todos.at(1)->text().formatAt(6).link, link.link);
    EXPECT_FALSE(todos.at(1)->text().formatAt(6).foreground.has_value());
    EXPECT_EQ(todos.at(2)->text(), RichText("struck", struck));
}

// Imported todos go after the todos the list already has, top level, in order.
TEST_F(TodoImportTest, ImportAppendsAtTheEndOfTheList)
{
    const auto list = tree.makeList("L", "A(B) C");
    const auto added = controller.importTasks(RichText("x\ny"), *list);
    EXPECT_EQ(describe(*list), QString("A(B) C x y"));
    EXPECT_EQ(shown(added), QString("x | y"));
    EXPECT_NE(added.at(0)->guid(), added.at(1)->guid());
    EXPECT_EQ(checkConsistency(*tree.db, *list), QString());
}

// Joining: with subtasks each topmost todo brings its descendants once; only visible leaves out
// what the list does not show; plain line feeds only between todos; formatting kept.
TEST_F(TodoImportTest, ExportJoinsTodoTexts)
{
    const auto list = tree.makeList("L", "A(B(C)) D(E) F G");
    tree["D"]->setIsCollapsed(true); // E hidden
    tree["F"]->setIsCompleted(true);
    list->setHideCompleted(true); // F hidden
    const struct {
        QStringList todos;
        bool withSubtasks;
        bool onlyVisible;
        // B, A, C with subtasks gives A, B, C once each, since B and C lie below A. A and D with
        // both flags stop at D, because E is hidden under the collapsed D. If nothing is left to
        // show, the result is an empty text without separators.
        QString text;
    } cases[] = {
        {{"A", "D", "G"}, false, false, "A\nD\nG"},
        {{"A", "D", "G"}, true, false, "A\nB\nC\nD\nE\nG"},
        {{"B", "A", "C"}, true, false, "A\nB\nC"},
        {{"D", "E", "F", "G"}, false, true, "D\nG"},
        {{"F", "G"}, false, true, "G"},
        {{"E", "F", "G"}, false, true, "G"},
        {{"A", "D"}, true, true, "A\nB\nC\nD"},
        {{"F"}, false, true, ""},
        {{}, true, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.todos.join(' ').toStdString() + (c.withSubtasks ? " with subtasks" : "")
                     + (c.onlyVisible ? " only visible" : ""));
        EXPECT_EQ(controller.exportTasks(tree.todos(c.todos), c.withSubtasks, c.onlyVisible).text(), c.text);
    }

    RichTextFormat bold;
    bold.bold = true;
    bold.foreground = QColor(Qt::red);
    tree["A"]->setText(RichText("A", bold));
    RichText expected("A", bold);
    // Appended without a format, so a separator that took on A's bold red would fail the
    // comparison.
    expected.append("\n");
    expected.append("G");
    EXPECT_EQ(controller.exportTasks(tree.todos({"A", "G"}), false, false), expected);
}

} // namespace
