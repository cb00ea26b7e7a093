#pragma once

#include "ShellTestSupport.h"

#include "app/MainInterface.h"
#include "app/MenuAreas.h"

#include "listwindow/TodoWindowRows.h"
#include "model/QuiloraPatch.h"
#include "model/TodoAttributedString.h"
#include "model/TodoHelpers.h"
#include "platform/UndoManager.h"

#include <QHash>

namespace commandtest {

// A fake list window that also shows rows: its list's visible todos, a selection the test sets,
// and a record of what the commands asked of it.
class RowsListWindow : public shelltest::FakeListWindow, public TodoWindowRows
{
public:
    using FakeListWindow::FakeListWindow;

    // Worked out from the list on each call, so the rows follow the database without a refresh. A
    // window whose list is gone has no rows.
    TodoData::List todosOfRows() const override
    {
        const auto list = data();
        return list ? list->visibleTodos() : TodoData::List();
    }
    TodoData::List selectedTodos() const override { return selection; }
    TodoData::List selectedParentTodos() const override
    {
        TodoData::List roots;
        for (const auto &todo : selection)
            if (!todo->parent() || !selection.contains(todo->parent()))
                roots.append(todo);
        return roots;
    }
    void focusTodo(const std::shared_ptr<TodoData> &todo) override
    {
        focused = todo;
        ++focuses;
    }
    void commitEditedText() override { ++commits; }

    // The setup calls change nothing here; they are counted so a test can see which parts a
    // command refreshed.
    void setupFloating() override { ++floatings; }
    void setupRolledUp() override { ++rollUps; }
    void setupFontColor() override { ++fontColors; }
    void setupBackgroundColor() override { ++backgroundColors; }
    void setupTitle() override { ++titles; }

    TodoData::List selection;
    std::shared_ptr<TodoData> focused;
    int focuses = 0, commits = 0, floatings = 0, rollUps = 0, fontColors = 0, backgroundColors = 0, titles = 0;
};

// The shell started on an empty data folder, with windows that show rows, and a small database:
//
//   Home (default)                      Work                      Errands
//     Call mum            (urgent)        Report                    Post office
//     Groceries                             Review                  Bank
//       Milk                                Draft
//         Oat milk                        Email
//       Bread             (completed)     Plan   (completed)
//     Water plants                          Book (completed)
//     Pay rent
//     Old task            (completed)
//
// Every text is in the default font, so re-fonting a list changes nothing that undo cannot give
// back. Nesting is allowed three levels deep.
class CommandTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Set before start(), because the first start may already create windows.
        ui->setWindowFactory([this](const std::shared_ptr<TodoListData> &list) {
            auto window = std::make_unique<RowsListWindow>(list);
            // The plain pointer is noted before ownership passes to the caller.
            made.append(window.get());
            return std::unique_ptr<TodoListWindow>(std::move(window));
        });
        start();
        ASSERT_NE(delegate->undoManager(), nullptr);
        prefs()->setMaximumTodoLevel(3);
        // buildFixture dereferences this font, so it has to be set by then.
        prefs()->setUserDefinedDefaultFont(QFont(QStringLiteral("Helvetica"), 12));
    }

    TodoPreferences *prefs() const { return data->preferences(); }
    std::shared_ptr<QuiloraData> db() const { return data->database(); }
    UndoManager *undo() const { return delegate->undoManager(); }

    std::shared_ptr<TodoData> add(const std::shared_ptr<TodoListData> &list, const QString &text,
                                  const std::shared_ptr<TodoData> &parent = nullptr)
    {
        // Appended: after the parent's last child (or the last top-level todo).
        const auto &siblings = parent ? parent->subtodos() : list->rootTodos();
        const auto todo = list->addNewSubtodo(parent, siblings.isEmpty() ? parent : siblings.last());
        todo->setText(RichText(text));
        todos.insert(text, todo);
        return todo;
    }
    std::shared_ptr<TodoListData> addList(const QString &title)
    {
        const auto list = db()->createNewTodoList();
        list->setTitle(title);
        list->setBackgroundColor(0xFDF498);
        list->setFontColor(0x2B2B2B);
        // The size is read before this list is inserted, which puts the windows side by side: x is
        // 40 for Home, 300 for Work and 560 for Errands, each 250 wide.
        list->setLastUsedFrame(QRectF(40 + 260 * lists.size(), 300, 250, 320));
        lists.insert(title, list);
        return list;
    }
    void complete(const QString &text)
    {
        todo(text)->setIsCompleted(true);
        todo(text)->setCompletionDate(clock.now());
    }

    void buildFixture()
    {
        ui->clearListWindows(); // whatever the first start made
        const auto home = addList(QStringLiteral("Home"));
        add(home, QStringLiteral("Call mum"))->setIsUrgent(true);
        const auto groceries = add(home, QStringLiteral("Groceries"));
        const auto milk = add(home, QStringLiteral("Milk"), groceries);
        add(home, QStringLiteral("Oat milk"), milk);
        add(home, QStringLiteral("Bread"), groceries);
        complete(QStringLiteral("Bread"));
        add(home, QStringLiteral("Water plants"));
        add(home, QStringLiteral("Pay rent"));
        add(home, QStringLiteral("Old task"));
        complete(QStringLiteral("Old task"));

        const auto work = addList(QStringLiteral("Work"));
        const auto report = add(work, QStringLiteral("Report"));
        add(work, QStringLiteral("Review"), report);
        add(work, QStringLiteral("Draft"), report);
        add(work, QStringLiteral("Email"));
        const auto plan = add(work, QStringLiteral("Plan"));
        add(work, QStringLiteral("Book"), plan);
        complete(QStringLiteral("Book"));
        complete(QStringLiteral("Plan"));

        const auto errands = addList(QStringLiteral("Errands"));
        add(errands, QStringLiteral("Post office"));
        add(errands, QStringLiteral("Bank"));

        db()->setDefaultList(home);
        const QFont font = *prefs()->userDefinedDefaultFont();
        for (const auto &list : db()->lists()) {
            // Fonts and sorting are settled before the windows open and the undo history is
            // cleared, so they belong to the starting state.
            list->updateAllTodosFontTo(font);
            db()->autoSortTodosInList(*list);
            ui->createListWindow(list)->show();
        }
        // The first undo in a test then reverts the test's own command and not a step of the
        // setup. Saving puts the same starting state on disk.
        undo()->removeAllActions();
        data->saveSynchronously();
    }

    // An unknown text gives a null pointer, so a misspelt name fails where the result is used.
    std::shared_ptr<TodoData> todo(const QString &text) const { return todos.value(text); }
    std::shared_ptr<TodoListData> list(const QString &title) const { return lists.value(title); }
    // Null when the title is unknown, when the list has no window, or when the window is not a
    // RowsListWindow.
    RowsListWindow *window(const QString &title) const
    {
        const auto l = list(title);
        return l ? dynamic_cast<RowsListWindow *>(windowOf(*l)) : nullptr;
    }
    TodoListWindow *windowOf(const TodoListData &l) const
    {
        // Lists are matched by address, so two lists with the same title are not confused.
        for (TodoListWindow *w : ui->listWindows())
            if (w->data().get() == &l)
                return w;
        return nullptr;
    }
    // Texts of a list's todos in pre-order, sub-todos indented by two spaces per level.
    QStringList outline(const QString &title) const
    {
        QStringList lines;
        for (const auto &t : list(title)->allTodos())
            lines.append(QString(t->todoLevel() * 2, QLatin1Char(' ')) + t->textAsString());
        return lines;
    }

    // Covers the whole saved form of the database, so equal digests before a command and after its
    // undo show that everything came back.
    QByteArray digest() const { return propertyListDigest(db()->saveToDictionary()); }

    // Where two dictionaries differ, one path per line (for failure messages).
    static QString differences(const QVariant &a, const QVariant &b, const QString &path = QString())
    {
        // Only dictionaries are descended into; a list that differs is reported as one value under
        // its own path.
        if (a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap) {
            const QVariantMap ma = a.toMap();
            const QVariantMap mb = b.toMap();
            // Keys of both sides are joined, so an entry present on one side only is compared with
            // an invalid value and reported.
            QStringList keys = ma.keys() + mb.keys();
            keys.removeDuplicates();
            QString out;
            for (const QString &key : std::as_const(keys))
                out += differences(ma.value(key), mb.value(key), path + QLatin1Char('/') + key);
            return out;
        }
        // The digest takes a dictionary, so each value is wrapped in one with a single key. A
        // difference then reads like "/preferences/ShowUrgentOnly: true <> false".
        if (propertyListDigest(QVariantMap{{QStringLiteral("v"), a}})
            == propertyListDigest(QVariantMap{{QStringLiteral("v"), b}}))
            return {};
        return QStringLiteral("%1: %2 <> %3\n").arg(path, a.toString(), b.toString());
    }

    // Every list's tree agrees with the registries and with its window; no todo is lost or doubled.
    void expectConsistent() const
    {
        QSet<const TodoData *> seen;
        qsizetype windows = 0;
        for (const auto &l : db()->lists()) {
            EXPECT_EQ(db()->todoListWithGuid(l->guid()), l);
            if (TodoListWindow *w = windowOf(*l)) {
                ++windows;
                EXPECT_EQ(l->guiObject(), w->object());
            } else {
                ADD_FAILURE() << "no window for list " << l->title().toStdString();
            }
            for (const auto &t : l->allTodos()) {
                EXPECT_FALSE(seen.contains(t.get())) << "todo twice: " << t->textAsString().toStdString();
                seen.insert(t.get());
                EXPECT_EQ(db()->todoWithGuid(t->guid()), t) << "unregistered: " << t->textAsString().toStdString();
                EXPECT_EQ(t->list(), l);
                // The link is checked in both directions: the parent lists the child, and the
                // child names the parent by pointer and by guid.
                for (const auto &sub : t->subtodos()) {
                    EXPECT_EQ(sub->parent(), t);
                    EXPECT_EQ(sub->parentGuid(), t->guid());
                }
                if (!t->parent()) {
                    EXPECT_TRUE(t->parentGuid().isEmpty()) << t->textAsString().toStdString();
                }
            }
        }
        // Each list has added at most one window, so a higher count in the shell means a window
        // left over from a list that is gone.
        EXPECT_EQ(windows, ui->listWindowCount());
        EXPECT_EQ(db()->todos().size(), seen.size());
    }

    QHash<QString, std::shared_ptr<TodoData>> todos;
    QHash<QString, std::shared_ptr<TodoListData>> lists;
};

// The main menus built from the menu areas, bound to the delegate, over the command fixture.
class MenuTest : public CommandTest
{
protected:
    // The menus are attached before the fixture is built, so its windows open with the menus
    // already in place.
    void SetUp() override
    {
        CommandTest::SetUp();
        areas = std::make_unique<MenuAreas>(MenuAreas::delegateBinder(delegate.get()));
        mainInterface = std::make_unique<MainInterface>(*areas, delegate.get());
        delegate->setMainInterface(mainInterface.get());
        delegate->setupMenuImages();
        buildFixture();
    }
    void TearDown() override
    {
        mainInterface.reset(); // before the areas and the delegate
        areas.reset();
        CommandTest::TearDown();
    }

    // Declared before mainInterface, which refers to it: members are destroyed in reverse order,
    // so the order stays right even without TearDown.
    std::unique_ptr<MenuAreas> areas;
    std::unique_ptr<MainInterface> mainInterface;
};

} // namespace commandtest
