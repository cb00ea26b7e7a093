// Every way a todo comes to be gives its text its list's font, on real list windows: the saved RTF
// names the font and its size; a text saved without a font reads in its list's font, and no font
// is written into it until it is edited.
#include "ShellTestSupport.h"

#include "app/ListCommands.h"
#include "app/TodoSyncApplicationSide.h"
#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoItemsView.h"
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowBottomPanel.h"
#include "platform/Rtf.h"
#include "platform/UndoManager.h"
#include "sync/TodoSyncLocalApplier.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QToolButton>
#include <QUuid>

using namespace shelltest;

namespace {

const QString OwnFontList = QStringLiteral("Own font");
const QString DefaultFontList = QStringLiteral("Default font");
const QString Typed = QStringLiteral("Newone");

// The list's own font, and the built-in default font the other list shows (no user font is set).
QFont ownFont()
{
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSizeF(15);
    return font;
}
QFont builtInDefaultFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(12);
    return font;
}

// Two lists with one todo each: "Own font" with a custom font, "Default font" (the default list)
// without one, whose todo was saved by an earlier version with no font at all.
QByteArray twoListsDatabase()
{
    auto db = std::make_shared<QuiloraData>();
    const auto own = db->createNewTodoList();
    own->setTitle(OwnFontList);
    own->setLastUsedFrame(QRectF(40, 300, 260, 320));
    own->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("First"));
    own->setCustomFont(ownFont());
    const auto plain = db->createNewTodoList();
    plain->setTitle(DefaultFontList);
    plain->setLastUsedFrame(QRectF(320, 300, 260, 320));
    plain->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("First"));
    db->setDefaultList(plain);
    return plist::writeBinary(db->saveToDictionary());
}

class NewTodoFontFixture : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ui->setWindowFactory([this](const std::shared_ptr<TodoListData> &list) {
            return std::unique_ptr<TodoListWindow>(std::make_unique<TodoWindow>(list, *ui));
        });
        QDir().mkpath(data->dataFolder());
        ASSERT_TRUE(writeFile(databasePath(), twoListsDatabase()));
        start();
        ASSERT_EQ(ui->listWindowCount(), 2);
        ASSERT_NE(TodoPreferences::prefs(), nullptr);
        ASSERT_FALSE(TodoPreferences::prefs()->userDefinedDefaultFont().has_value());
        TodoPreferences::prefs()->setReturnKeyAddsTodo(true);
    }

    TodoWindow *windowOf(const QString &title) const
    {
        for (TodoListWindow *window : ui->listWindows())
            if (window->data() && window->data()->title() == title)
                return dynamic_cast<TodoWindow *>(window);
        return nullptr;
    }
    QSet<const TodoData *> allTodos() const
    {
        QSet<const TodoData *> todos;
        for (const auto &list : data->database()->lists())
            for (const auto &todo : list->allTodos())
                todos.insert(todo.get());
        return todos;
    }

public:
    // ---- The ways a todo comes to be; each returns the new todo.

    // Types into the todo the editor took over, as a person does after adding one.
    std::shared_ptr<TodoData> typeIntoNewTodo(TodoWindow &window)
    {
        TodoItemTextView *editor = window.textEditor();
        if (!editor->isEditing() || !editor->row())
            return nullptr;
        const auto todo = editor->row()->data();
        QTest::keyClicks(editor, Typed);
        window.endEditing();
        return todo;
    }
    std::shared_ptr<TodoData> returnInTheList(TodoWindow &window)
    {
        window.show();
        QTest::keyClick(&window, Qt::Key_Return);
        return typeIntoNewTodo(window);
    }
    std::shared_ptr<TodoData> addButton(TodoWindow &window)
    {
        window.show();
        window.bottomPanel()->buttonAddItem()->click();
        return typeIntoNewTodo(window);
    }
    std::shared_ptr<TodoData> newTodoCommand(TodoWindow &window)
    {
        ui->setCurrentWindow(&window);
        delegate->addTaskTriggered(nullptr); // Ctrl+N
        return typeIntoNewTodo(window);
    }
    std::shared_ptr<TodoData> addShortcut(TodoWindow &window)
    {
        data->database()->setDefaultList(window.data());
        delegate->quickAddTodoTriggered(nullptr); // what the global shortcut does
        return typeIntoNewTodo(window);
    }
    // Return or Shift+Return at the end of the list's todo being edited.
    std::shared_ptr<TodoData> keyInTheEditor(TodoWindow &window, Qt::KeyboardModifiers modifiers)
    {
        window.show();
        window.focusTodo(window.data()->rootTodos().first());
        QTest::keyClick(window.textEditor(), Qt::Key_Return, modifiers);
        return typeIntoNewTodo(window);
    }
    std::shared_ptr<TodoData> returnInTheEditor(TodoWindow &window) { return keyInTheEditor(window, Qt::NoModifier); }
    std::shared_ptr<TodoData> shiftReturnInTheEditor(TodoWindow &window)
    {
        return keyInTheEditor(window, Qt::ShiftModifier);
    }
    std::shared_ptr<TodoData> newList(TodoWindow &)
    {
        TodoListWindow *made = ui->listCommands().userAddNewList();
        auto *window = dynamic_cast<TodoWindow *>(made);
        return window ? typeIntoNewTodo(*window) : nullptr;
    }
    std::shared_ptr<TodoData> handedOver(TodoWindow &window)
    {
        data->database()->setDefaultList(window.data());
        delegate->handleRequest({SingleInstance::Request::Kind::AddTask, Typed}); // quilora --add-task
        return newestOf(window);
    }
    std::shared_ptr<TodoData> pasteOf(TodoWindow &window, QMimeData *content)
    {
        QGuiApplication::clipboard()->setMimeData(content);
        ui->setCurrentWindow(&window);
        delegate->pasteTodosTriggered(nullptr);
        return newestOf(window);
    }
    std::shared_ptr<TodoData> pastedPlainText(TodoWindow &window)
    {
        auto *content = new QMimeData;
        content->setText(Typed);
        return pasteOf(window, content);
    }
    // RTF of its own: a pasted text keeps only its links, so it too takes the list's font.
    std::shared_ptr<TodoData> pastedRtf(TodoWindow &window)
    {
        auto *content = new QMimeData;
        content->setData(QStringLiteral("text/rtf"),
                         "{\\rtf1\\ansi{\\fonttbl\\f0\\fmodern Courier New;}\\f0\\fs40 Newone}");
        return pasteOf(window, content);
    }
    std::shared_ptr<TodoData> droppedPlainText(TodoWindow &window)
    {
        window.show();
        window.layoutItems();
        QMimeData content;
        content.setText(Typed);
        TodoItemsView *view = window.itemsView();
        const QPoint below(view->width() / 2, view->height() - 2); // under the last row
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(below, actions, &content, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        QDragMoveEvent move(below, actions, &content, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QDropEvent drop(QPointF(below), actions, &content, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &drop);
        return newestOf(window);
    }
    std::shared_ptr<TodoData> importedTextFile(TodoWindow &)
    {
        const QString file = path(QStringLiteral("imported.txt"));
        if (!writeFile(file, Typed.toUtf8() + '\n'))
            return nullptr;
        const auto list = data->importListFromFile(file);
        return list && !list->rootTodos().isEmpty() ? list->rootTodos().first() : nullptr;
    }
    // The repeating todo was saved by an earlier version: its text names no font.
    std::shared_ptr<TodoData> repeatingOccurrence(TodoWindow &window)
    {
        const auto repeating = window.data()->addNewSubtodo(nullptr, nullptr);
        repeating->setTextAsString(Typed);
        repeating->setIsRepeating(true);
        return data->database()->createRepeatingCopy(*repeating, clock.now().addDays(1));
    }
    // Another computer's record of a todo made by an earlier version: no font.
    std::shared_ptr<TodoData> createdBySync(TodoWindow &window)
    {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        TodoData theirs;
        theirs.setGuid(guid);
        theirs.setTextAsString(Typed);
        QVariantMap record = theirs.saveToDictionary();
        record.insert(QStringLiteral("listGuid"), window.data()->guid());
        TodoSyncApplicationSide side(ui.get(), data.get(), delegate->undoManager());
        TodoSyncLocalOperation create;
        create.kind = TodoSyncLocalOperation::CreateTodo;
        create.guid = guid;
        create.data = record;
        TodoSyncLocalApplier(side).apply({create});
        return data->database()->todoWithGuid(guid);
    }

private:
    // The todo added last to the window's list: the one with the typed text that is new.
    std::shared_ptr<TodoData> newestOf(TodoWindow &window)
    {
        for (const auto &todo : window.data()->allTodos())
            if (todo->textAsString() == Typed)
                return todo;
        return nullptr;
    }
};

struct WayCase {
    std::string name;
    std::shared_ptr<TodoData> (NewTodoFontFixture::*make)(TodoWindow &);
    QString list;     // the list whose window the way works in
    bool intoThatList; // the new todo lands in that list (an import makes a list of its own)
    QFont expected;
};

class NewTodoFontTest : public NewTodoFontFixture, public ::testing::WithParamInterface<WayCase>
{
};

TEST_P(NewTodoFontTest, SavedRtfNamesTheListsFontAndSize)
{
    const WayCase &c = GetParam();
    TodoWindow *window = windowOf(c.list);
    ASSERT_NE(window, nullptr);
    const QSet<const TodoData *> before = allTodos();

    const auto todo = (this->*c.make)(*window);
    ASSERT_NE(todo, nullptr);
    EXPECT_FALSE(before.contains(todo.get())) << "a todo that was not there before";
    EXPECT_EQ(todo->textAsString(), Typed);
    if (c.intoThatList) {
        EXPECT_EQ(todo->list(), window->data());
    }
    ASSERT_TRUE(data->saveSynchronously());

    const QByteArray rtf = programtest::savedTodoRtf(databasePath(), todo->guid());
    ASSERT_FALSE(rtf.isEmpty());
    const QByteArray size = "\\fs" + QByteArray::number(qRound(c.expected.pointSizeF() * 2));
    EXPECT_TRUE(rtf.contains(size)) << rtf.constData();
    EXPECT_TRUE(rtf.contains(c.expected.family().toUtf8())) << rtf.constData();
    const auto text = rtf::read(rtf);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->text(), Typed);
    for (const RichText::Run &run : text->runs()) {
        EXPECT_EQ(run.format.fontFamily, c.expected.family()) << rtf.constData();
        EXPECT_EQ(run.format.fontSize, c.expected.pointSizeF()) << rtf.constData();
    }
}

std::vector<WayCase> wayCases()
{
    using F = NewTodoFontFixture;
    struct Way {
        const char *name;
        std::shared_ptr<TodoData> (F::*make)(TodoWindow &);
        bool intoThatList;
    };
    const Way ways[] = {
        {"ReturnInTheList", &F::returnInTheList, true},
        {"AddButton", &F::addButton, true},
        {"NewTodoCommand", &F::newTodoCommand, true},
        {"AddShortcut", &F::addShortcut, true},
        {"ReturnInTheEditor", &F::returnInTheEditor, true},
        {"ShiftReturnInTheEditor", &F::shiftReturnInTheEditor, true},
        {"HandedOverAddTask", &F::handedOver, true},
        {"PastedPlainText", &F::pastedPlainText, true},
        {"PastedRtfWithAFontOfItsOwn", &F::pastedRtf, true},
        {"DroppedPlainText", &F::droppedPlainText, true},
        {"RepeatingOccurrence", &F::repeatingOccurrence, true},
        {"CreatedBySync", &F::createdBySync, true},
    };
    std::vector<WayCase> cases;
    for (const Way &way : ways) {
        cases.push_back({std::string(way.name) + "_ListWithItsOwnFont", way.make, OwnFontList, way.intoThatList, ownFont()});
        cases.push_back({std::string(way.name) + "_ListInTheDefaultFont", way.make, DefaultFontList, way.intoThatList,
                         builtInDefaultFont()});
    }
    // Lists made by the program have no font of their own.
    cases.push_back({"FirstTodoOfANewList", &F::newList, DefaultFontList, false, builtInDefaultFont()});
    cases.push_back({"ImportedTextFile", &F::importedTextFile, DefaultFontList, false, builtInDefaultFont()});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ways, NewTodoFontTest, ::testing::ValuesIn(wayCases()),
                         [](const ::testing::TestParamInfo<WayCase> &info) { return info.param.name; });

// A todo saved without a font by an earlier version shows in its list's font, as high as a todo
// saved in it; no font is written into it until it is edited, and then what is typed takes the font.
TEST_F(NewTodoFontFixture, TodoSavedWithoutAFontReadsInItsListsFont)
{
    TodoWindow *window = windowOf(DefaultFontList);
    ASSERT_NE(window, nullptr);
    window->show();
    const auto old = window->data()->rootTodos().first();
    ASSERT_TRUE(old->text().formatAt(0).fontFamily.isEmpty()) << "saved without a font";

    // Beside it, a todo in the list's font: the two rows are the same height.
    ui->setCurrentWindow(window);
    ASSERT_NE(pastedPlainText(*window), nullptr);
    window->layoutItems();
    const auto *oldRow = qobject_cast<TodoItemView *>(old->guiObject());
    ASSERT_NE(oldRow, nullptr);
    EXPECT_EQ(oldRow->textFont().family(), builtInDefaultFont().family());
    EXPECT_EQ(oldRow->textFont().pointSizeF(), builtInDefaultFont().pointSizeF());
    for (const TodoItemView *row : window->todoViews())
        EXPECT_EQ(row->frame().height(), oldRow->frame().height()) << qPrintable(row->data()->textAsString());

    // Shown and saved, never edited: its text still names no font (showing it gives the text its
    // colour, as every shown todo's).
    ASSERT_TRUE(data->saveSynchronously());
    const auto saved = rtf::read(programtest::savedTodoRtf(databasePath(), old->guid()));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->text(), QStringLiteral("First"));
    for (const RichText::Run &run : saved->runs()) {
        EXPECT_TRUE(run.format.fontFamily.isEmpty());
        EXPECT_EQ(run.format.fontSize, 0);
    }

    // Typing at its end: the typed characters carry the list's font.
    window->focusTodo(old);
    ASSERT_TRUE(window->textEditor()->isEditing());
    QTest::keyClicks(window->textEditor(), QStringLiteral(" more"));
    window->endEditing();
    EXPECT_EQ(old->textAsString(), QStringLiteral("First more"));
    const RichTextFormat typed = old->text().formatAt(old->text().length() - 1);
    EXPECT_EQ(typed.fontFamily, builtInDefaultFont().family());
    EXPECT_EQ(typed.fontSize, 12);
}

} // namespace
