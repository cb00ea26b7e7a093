// Every user command the menus, keys, drag and drop, the options panel, the list settings and the
// preferences reach, as the property test draws them: each picks its targets from what the
// windows show at the time, the way a person would.

#include "UndoPropertySupport.h"

#include "app/ListCommands.h"
#include "app/TodoCommands.h"
#include "listwindow/TodoItemRow.h"
#include "model/TodoDates.h"

namespace undoproperty {

namespace {

// Counted in seconds for QDateTime::addSecs, and 64 bits wide so that the products below are
// computed as qint64.
constexpr qint64 kDay = 86400;

// Makes clipboard data in one of four formats and puts the format's name into what, for the step's
// description. The caller owns the returned object; Paste holds it in a unique_ptr.
QMimeData *pasteData(Random &r, QString &what)
{
    auto *data = new QMimeData;
    switch (r.below(4)) {
    case 0:
        what = QStringLiteral("plain text");
        data->setText(QStringLiteral("pasted %1").arg(r.below(1000)));
        break;
    case 1: {
        what = QStringLiteral("RTF");
        // Only text/rtf is set, with no plain text beside it, so the paste has to read the RTF
        // itself.
        data->setData(QStringLiteral("text/rtf"), rtf::write(World::someText(r, QStringLiteral("rich"))));
        break;
    }
    case 2:
        what = QStringLiteral("a URL");
        // The uri-list format ends each line with CR LF, also when there is a single address.
        data->setData(QStringLiteral("text/uri-list"), QByteArrayLiteral("https://example.org/page\r\n"));
        break;
    default:
        what = QStringLiteral("a contact card");
        data->setData(QStringLiteral("text/vcard"),
                      QByteArrayLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\n"
                                        "EMAIL:jane@example.org\r\nEND:VCARD\r\n"));
        break;
    }
    return data;
}

// Where a new row may go in a window: after a row (or at the top), under that row's parent or as
// the first child of that row.
struct Place {
    // Null means that no row comes before the new one: it goes to the top.
    std::shared_ptr<TodoData> after;
    std::shared_ptr<TodoData> parent;
};

Place somePlace(TodoListWindow *window, Random &r)
{
    // About a quarter of the draws skip the pick. A null row, whichever way it came about, gives
    // an empty Place, which is a valid position and not a failure: the top of the list at root
    // level.
    const auto row = r.chance(25) ? nullptr : r.pick(World::rows(window));
    if (!row)
        return {};
    if (r.chance(30) && !row->isRepeating())
        return {row, row}; // the first sub-todo of the row
    return {row, row->parent()};
}

// The text editor's step: the todo is snapshotted when editing begins, every change is written
// into it at once, and when editing ends a text that differs is one step.
QString editText(World &w, const std::shared_ptr<TodoData> &todo, const std::function<void(RichText &)> &change)
{
    // This snapshot is what changedSinceLastState and the patch compare with, so it has to be
    // taken before setText. Taken later, it would already hold the new text and no step would be
    // registered.
    todo->saveCurrentState();
    RichText text = todo->text();
    change(text);
    todo->setText(text);
    w.controller().markTodoChanged(*todo);
    if (todo->changedSinceLastState()) {
        const auto patch = QuiloraPatch::patchForTodoModification(*todo, QuiloraPatch::TodoTextChange);
        patch->setTitle(QStringLiteral("To-do Text Change"));
        w.controller().registerUndoWithPatch(patch);
    }
    return World::name(todo);
}

// The options panel: a few of its controls changed, then Apply.
QString applyOptions(World &w, Random &r)
{
    const auto [window, todo] = w.someRow(r);
    if (!todo)
        return {};
    TodoItemSettingsState s;
    s.setupForData(todo);
    const QDateTime now = w.now();
    QStringList did;
    // Comments are not part of the settings state. They are kept beside it and handed to apply
    // separately, unchanged unless case 5 is drawn.
    RichText comments = todo->comments();
    // One to four changes. The same control can be drawn twice and later rounds start from what
    // earlier ones left: urgent drawn twice ends where it began, with both clicks in the
    // description.
    for (int i = 0, n = 1 + r.below(4); i < n; ++i) {
        switch (r.below(12)) {
        case 0:
            s.setUrgent(!s.newIsUrgent);
            did << QStringLiteral("urgent %1").arg(s.newIsUrgent);
            break;
        case 1:
            s.setCompleted(!s.newIsCompleted);
            did << QStringLiteral("completed %1").arg(s.newIsCompleted);
            break;
        case 2:
            s.setHasDueDate(r.chance(70));
            // 4 to 23 days plus 0 to 9 hours ahead. The date is set even if the line above has
            // just switched the due date off, so the state can hold a date that is not in use.
            s.setDueDate(now.addSecs(kDay * (4 + r.below(20)) + 3600 * r.below(10)));
            did << QStringLiteral("due date %1").arg(s.newHasDueDate);
            break;
        case 3:
            s.setShowBeforeDue(r.below(4));
            did << QStringLiteral("show %1 days before due").arg(s.newShowBeforeDue);
            break;
        case 4:
            s.setReminderOn(r.chance(70));
            if (s.newIsReminderOn) {
                // Counting back from the due date is tried only when there is a due date.
                // Otherwise the reminder gets a time of its own, 3 to 102 hours from now.
                s.setReminderDaysBeforeDueMode(s.newHasDueDate && r.chance(40));
                if (s.newIsReminderDaysBeforeDue)
                    s.setReminderDaysBeforeDue(r.below(3));
                else
                    s.setReminderTime(now.addSecs(3600 * (3 + r.below(100))));
            }
            did << QStringLiteral("reminder %1").arg(s.newIsReminderOn);
            break;
        case 5:
            // Replaces the earlier comments as a whole rather than adding to them.
            comments = RichText(QStringLiteral("comment %1").arg(r.below(100)));
            did << QStringLiteral("comments");
            break;
        case 6: {
            // A refusal ends this round without an entry in did. If that happens in every round,
            // the state is still applied and the description has nothing after the colon.
            if (!s.makeRepeating())
                break;
            s.setRepeatBase(r.below(4));
            // Every 1 to 3 units of the base drawn above; zero is left out.
            s.setRepeatUnits(1 + r.below(3));
            // Now or in the past makes occurrences at once.
            s.setRepeatStart(now.addSecs(kDay * (r.below(5) - 2)));
            // Reads the start back from the state, so the description shows what the state kept.
            // The division drops the fraction: 36 hours ahead is logged as 1 day, and anything
            // under a day either way as 0.
            did << QStringLiteral("make repeating from %1 days").arg((s.anewRepeatStart.toSecsSinceEpoch() - now.toSecsSinceEpoch()) / kDay);
            break;
        }
        case 7:
            s.stopRepeating();
            did << QStringLiteral("stop repeating");
            break;
        case 8: {
            // Separate statements fix the order of these draws; inside one argument list C++ may
            // evaluate them in any order. Both can come out true or both false, and
            // clickRepeatEnds settles what that means.
            const bool byDate = r.chance(50);
            const bool byCount = r.chance(50);
            s.clickRepeatEnds(byDate, byCount, r.chance(50));
            // Looks at what the state made of the clicks, not at the draws, and fills in only the
            // value that goes with it: a count of 1 to 5, or an end 10 to 59 days ahead. Repeating
            // forever needs neither.
            if (!s.newRepeatForever && s.newRepeatEndsByOccurences)
                s.setRepeatCount(1 + r.below(5));
            else if (!s.newRepeatForever)
                s.setRepeatEnd(now.addSecs(kDay * (10 + r.below(50))));
            did << QStringLiteral("repetition ends (forever %1, by count %2)").arg(s.newRepeatForever).arg(s.newRepeatEndsByOccurences);
            break;
        }
        case 9:
            s.setRepeatUnits(1 + r.below(3));
            s.setRepeatBase(r.below(4));
            did << QStringLiteral("rule %1").arg(s.newRepeatRule.saveToString());
            break;
        case 10:
            // The repeating controls share newHasDueDate with the plain due date of case 2, which
            // is why the description reads that field.
            s.setRepeatHasDueDate(r.chance(50));
            s.setRepeatShowBeforeDue(r.below(3));
            did << QStringLiteral("repeating due date %1").arg(s.newHasDueDate);
            break;
        default:
            s.setRepeatingReminderOn(r.chance(50));
            // A lead of 0 or 1 days, set only if the reminder is on after the click above.
            if (s.newIsReminderOn)
                s.setRepeatReminderDaysBeforeDue(r.below(2));
            did << QStringLiteral("repeating reminder %1").arg(s.newIsReminderOn);
            break;
        }
    }
    // A reminder that falls due at once rings, and the alarm is a step of its own that cannot be
    // undone: reminders stay in the future, also those of occurrences made at once.
    if (s.newIsReminderOn && s.newIsRepeating)
        s.setRepeatingReminderOn(false);
    if (s.newIsReminderOn && !(s.calculateReminderTime() > now)) {
        s.setReminderDaysBeforeDueMode(false);
        s.setReminderTime(now.addSecs(3 * kDay));
    }
    // The only place where the panel's choices leave the working state. It has to follow the
    // reminder correction above, or the alarm could become a step of its own.
    s.apply(w.panels(), comments);
    return World::name(todo) + QStringLiteral(": ") + did.join(QLatin1String(", "));
}

// Draws one colour from a short list and sets it as either the background or the text colour,
// which lets two table entries share the code. The drawn colour may be the one the list already
// has.
QString changeColours(World &w, Random &r, bool background)
{
    TodoListWindow *window = w.someWindow(r);
    if (!window)
        return {};
    const ColorInt colour = r.pick(QList<ColorInt>{0xFDF498, 0x262626, 0xC7E6F9, 0xFFFFFF, 0x2B2B2B, 0xCC2424});
    if (background)
        w.controller().listCommands().userChangeTodoListBackgroundColor(window, colour);
    else
        w.controller().listCommands().userChangeTodoListTextColor(window, colour);
    // Written as six hexadecimal digits, padded with zeros on the left.
    return QStringLiteral("%1 to %2").arg(World::name(window)).arg(colour, 6, 16, QLatin1Char('0'));
}

// The two flags cover four table entries: up or down, by one step or right to the end.
QString moveAmongSiblings(World &w, Random &r, bool up, bool toEnd)
{
    const auto [window, row] = w.someRow(r);
    if (!row)
        return {};
    const TodoData::List todos = World::someRows(window, r, 2);
    if (up)
        w.controller().todoCommands().userMoveTodosUp(todos, toEnd);
    else
        w.controller().todoCommands().userMoveTodosDown(todos, toEnd);
    return World::names(todos);
}

// Runs any ListCommands method that takes just a window, so the table entries using it differ only
// in the member pointer they pass.
QString switchList(World &w, Random &r, void (ListCommands::*command)(TodoListWindow *))
{
    TodoListWindow *window = w.someWindow(r);
    if (!window)
        return {};
    const QString what = World::name(window); // before: deleting the list deletes its window
    (w.controller().listCommands().*command)(window);
    return what;
}

} // namespace

// The table is built on the first call and then shared, so the reference stays valid between
// calls. Each entry pairs a name with a function that draws its targets, runs the command and
// returns a description. If no fitting target is found, the function returns an empty string
// before it changes anything. The lambdas spell out QString() because their return type is deduced
// and {} would give none.
const QList<Command> &commands()
{
    static const QList<Command> all{
        {"AddTodo",
         [](World &w, Random &r) {
             TodoListWindow *window = w.someWindow(r);
             if (!window)
                 return QString();
             const Place place = somePlace(window, r);
             w.controller().userAddNewTodoAfterItem(window, place.after, place.parent);
             return QStringLiteral("%1 after %2 under %3").arg(World::name(window), World::name(place.after), World::name(place.parent));
         }},
        {"AddTodoBefore",
         [](World &w, Random &r) {
             const auto [window, row] = w.someRow(r);
             if (!row)
                 return QString();
             w.controller().userAddNewTodoBeforeItem(window, row, row->parent());
             return QStringLiteral("before %1").arg(World::name(row));
         }},
        {"TypeText",
         [](World &w, Random &r) {
             const auto [window, todo] = w.someRow(r);
             if (!todo)
                 return QString();
             // Drawn before editText takes its snapshot; the edit then either appends this text or
             // puts it in place of the old one.
             const RichText typed = World::someText(r, QString());
             return editText(w, todo, [&](RichText &text) {
                 if (r.chance(50))
                     text.append(typed);
                 else
                     text = typed;
             });
         }},
        {"TodoFontChange",
         [](World &w, Random &r) {
             const auto [window, todo] = w.someRow(r);
             // An empty text has no character to format, and the start below could not be drawn
             // from a range of zero.
             if (!todo || todo->text().isEmpty())
                 return QString();
             const QString family = r.pick(QStringList{QStringLiteral("Courier"), QStringLiteral("Times"), QStringLiteral("Helvetica")});
             const double size = r.pick(QList<double>{11, 14, 18});
             const qsizetype start = r.below(todo->text().length());
             // At least one character and no further than the end of the text: with 5 characters
             // and start 3, the length is 1 or 2.
             const qsizetype length = 1 + r.below(todo->text().length() - start);
             return editText(w, todo, [&](RichText &text) {
                        text.modifyFormat(start, length, [&](RichTextFormat &f) {
                            f.fontFamily = family;
                            f.fontSize = size;
                        });
                    })
                 + QStringLiteral(" %1 %2 pt").arg(family).arg(size);
         }},
        {"Delete",
         [](World &w, Random &r) {
             const auto [window, row] = w.someRow(r);
             if (!row)
                 return QString();
             w.controller().userDeleteTodo(row);
             return World::name(row);
         }},
        {"DeleteSelected",
         [](World &w, Random &r) {
             const auto [window, row] = w.someRow(r);
             auto *rows = w.rowsOf(window);
             if (!row || !rows)
                 return QString();
             rows->selection = World::someRows(window, r);
             w.controller().userDeleteSelectedTodos(window);
             const QString what = World::names(rows->selection);
             rows->selection.clear();
             return what;
         }},
        {"Complete",
         [](World &w, Random &r) {
             const auto [window, row] = w.someRow(r);
             if (!row)
                 return QString();
             const TodoData::List todos = World::someRows(window, r);
             w.controller().userCompleteTodos(todos, true);
             return World::names(todos);
         }},
        {"Reopen",
         [](World &w, Random &r) {
             const auto [window, row] = w.someRow(r);
             if (!row)
                 return QString();
             const TodoData::List todos = World::someRows(window, r);
             w.controller().userCompleteTodos(todos, false);
             return World::names(todos);
         }},
        {"MoveUp", [](World &w, Random &r) { return moveAmongSiblings(w, r, true, false); }},
        {"MoveDown", [](World &w, Random &r) { return moveAmongSiblings(w, r, false, false); }},
        {"MoveToTop", [](World &w, Random &r) { return moveAmongSiblings(w, r, true, true); }},
        {"MoveToBottom", [](World &w, Random &r) { return moveAmongSiblings(w, r, false, true); }},
        {"Indent",
         [](World &w, Random &r) {
             // Dragged right below and under the sibling before it.
             const auto [window, row] = w.someRow(r);
             if (!row)
                 return QString();
             // The array that holds the row itself, so the index below counts siblings and not the
             // window's visible rows. It may be null, which is treated as not found.
             const auto *siblings = TodoListData::owningArrayOfTodo(*row);
             const qsizetype index = siblings ? TodoData::indexIn(*siblings, row.get()) : -1;
             // Index 0 has no sibling before it to go under, and -1 means the row was not found.
             if (index <= 0)
                 return QString();
             const auto previous = siblings->at(index - 1);
             // As a drag offers it: never under a repeating template.
             if (previous->isRepeating())
                 return QString();
             const TodoData::List below = previous->todoWithSubtodos();
             w.controller().moveTodos({row}, below.last(), previous, true);
             return QStringLiteral("%1 under %2").arg(World::name(row), World::name(previous));
         }},
        {"Outdent",
         [](World &w, Random &r) {
             const auto [window, row] = w.someRow(r);
             const auto parent = row ? row->parent() : nullptr;
             // Covers both a missing row and a row at root level, which has no parent to leave.
             if (!parent)
                 return QString();
             // Placed behind the parent's whole subtree and given the grandparent, the row becomes
             // the parent's next sibling. If P holds C1 and C2, moving C1 out puts it after C2 on
             // P's level. A null grandparent means root level.
             w.controller().moveTodos({row}, parent->todoWithSubtodos().last(), parent->parent(), true);
             return QStringLiteral("%1 out of %2").arg(World::name(row), World::name(parent));
         }},
        {"DragWithinList",
         [](World &w, Random &r) {
             const auto [window, row] = w.someRow(r);
             if (!row)
                 return QString();
             const TodoData::List dragged = TodoListData::rootTodosFromArray(World::someRows(window, r, 2));
             const TodoData::List rows = World::rows(window);
             const auto after = r.chance(15) ? nullptr : r.pick(rows);
             const TodoData::List parents = w.controller().possibleParentsForTodos(dragged, after);
             if (parents.isEmpty())
                 return QString();
             const auto parent = r.pick(parents);
             w.controller().moveTodos(dragged, after, parent, true);
             return QStringLiteral("%1 after %2 under %3").arg(World::names(dragged), World::name(after), World::name(parent));
         }},
        {"DropOnAnotherList",
         [](World &w, Random &r) {
             const auto [source, row] = w.someRow(r);
             TodoListWindow *target = w.someWindow(r);
             // Both windows are drawn independently and can be the same one; moves inside a list
             // are left to DragWithinList.
             if (!row || !target || target == source)
                 return QString();
             // Unlike in DragWithinList, the rows are not reduced by rootTodosFromArray first;
             // userDropTodos gets them as drawn.
             const TodoData::List dragged = World::someRows(source, r, 2);
             const auto after = r.chance(20) ? nullptr : r.pick(World::rows(target));
             const TodoData::List parents = w.controller().possibleParentsForTodos(dragged, after);
             if (parents.isEmpty())
                 return QString();
             // Only a parent the controller offers for this place is used, as in a real drag.
             const auto parent = r.pick(parents);
             const bool copy = r.chance(40);
             w.controller().userDropTodos(dragged, target, after, parent, copy);
             return QStringLiteral("%1 %2 to %3 after %4 under %5")
                 .arg(World::names(dragged), copy ? QStringLiteral("copied") : QStringLiteral("moved"),
                      World::name(target), World::name(after), World::name(parent));
         }},
        {"Paste",
         [](World &w, Random &r) {
             TodoListWindow *window = w.someWindow(r);
             if (!window)
                 return QString();
             const Place place = somePlace(window, r);
             QString what;
             // Owns the data until the end of the step, as the paste only gets a reference. The
             // call also fills what, which is used in the description.
             const std::unique_ptr<QMimeData> data(pasteData(r, what));
             w.controller().userPasteTasks(*data, window, place.after, place.parent);
             return QStringLiteral("%1 into %2 after %3").arg(what, World::name(window), World::name(place.after));
         }},
        {"HandOver",
         [](World &w, Random &r) {
             const QString text = QStringLiteral("handed over %1").arg(r.below(1000));
             w.appDelegate().addTaskFromString(text);
             return text;
         }},
        {"QuickAdd",
         [](World &w, Random &) {
             // The add-a-todo shortcut: an empty todo at the top of the default list.
             w.appDelegate().quickAddTodoTriggered(nullptr);
             return QStringLiteral("default list");
         }},
        {"TodoColour",
         [](World &w, Random &r) {
             const auto [window, row] = w.someRow(r);
             if (!row)
                 return QString();
             const TodoData::List todos = World::someRows(window, r);
             // kColorNotSet is among the draws, so going back to no colour is tried as well as
             // setting one.
             const ColorInt colour = r.pick(QList<ColorInt>{kColorNotSet, 0xFC0D1B, 0x0B24FB, 0x2B2B2B});
             w.controller().todoCommands().userChangeTodosColor(todos, colour);
             return World::names(todos);
         }},
        {"Urgent",
         [](World &w, Random &r) {
             const auto [window, row] = w.someRow(r);
             if (!row)
                 return QString();
             const TodoData::List todos = World::someRows(window, r);
             const bool urgent = TodoListData::shouldMarkTodosUrgent(todos);
             w.controller().todoCommands().userChangeTodosPriority(todos, urgent);
             return World::names(todos) + (urgent ? QStringLiteral(" urgent") : QStringLiteral(" not urgent"));
         }},
        {"ListFont",
         [](World &w, Random &r) {
             TodoListWindow *window = w.someWindow(r);
             if (!window)
                 return QString();
             // nullopt stands for no font of the list's own, described below as the default font.
             const auto font = r.pick(QList<std::optional<QFont>>{std::nullopt, QFont(QStringLiteral("Courier"), 15),
                                                                  QFont(QStringLiteral("Times"), 13)});
             w.controller().userChangeFont(font, window);
             return World::name(window) + QLatin1Char(' ') + (font ? font->family() : QStringLiteral("default font"));
         }},
        {"FontForAllLists",
         [](World &w, Random &) {
             // The preferences' "Apply to All Lists" of the default font.
             w.preferencesHost().applyFontToAllLists();
             // Part of the same command: the save is requested after the font has been applied, so
             // it follows the change it is meant to store.
             w.preferencesHost().saveDatabaseDelayed();
             return QStringLiteral("every list");
         }},
        {"OptionsPanelApply", applyOptions},
        {"ListBackground", [](World &w, Random &r) { return changeColours(w, r, true); }},
        {"ListTextColour", [](World &w, Random &r) { return changeColours(w, r, false); }},
        {"HideCompleted", [](World &w, Random &r) { return switchList(w, r, &ListCommands::switchHideCompletedForList); }},
        {"ShowRepeating", [](World &w, Random &r) { return switchList(w, r, &ListCommands::switchShowRepeatingForList); }},
        {"Floating", [](World &w, Random &r) { return switchList(w, r, &ListCommands::switchFloatingForList); }},
        {"Translucent", [](World &w, Random &r) { return switchList(w, r, &ListCommands::switchTranslucentForList); }},
        {"SortByTitle", [](World &w, Random &r) { return switchList(w, r, &ListCommands::userSortListByTitle); }},
        {"SortAutomatically", [](World &w, Random &r) { return switchList(w, r, &ListCommands::userSortListAutomatically); }},
        {"CloseList", [](World &w, Random &r) { return switchList(w, r, &ListCommands::userCloseTodoList); }},
        {"HideList", [](World &w, Random &r) { return switchList(w, r, &ListCommands::userHideTodoList); }},
        {"RemoveCompleted",
         [](World &w, Random &r) {
             TodoListWindow *window = w.someWindow(r);
             if (!window)
                 return QString();
             // The next call takes no window and works on the current one, so without this line it
             // could clean up a different list from the one named in the description.
             w.controller().setCurrentWindow(window);
             w.appDelegate().removeCompletedTasksInCurrentWindow();
             return World::name(window);
         }},
        {"DeleteList", [](World &w, Random &r) { return switchList(w, r, &ListCommands::userDeleteTodoList); }},
        {"DuplicateList",
         [](World &w, Random &r) {
             TodoListWindow *window = w.someWindow(r);
             if (!window)
                 return QString();
             // Read before the command runs, so the description names the source list as it was
             // then.
             const QString what = World::name(window);
             w.controller().listCommands().userDuplicateList(window);
             return what;
         }},
        {"NewList",
         [](World &w, Random &) {
             // Needs no existing window, so it can still act when no list is on screen and the
             // window-based commands return early.
             w.controller().listCommands().userAddNewList();
             return QStringLiteral("new list");
         }},
    };
    return all;
}

} // namespace undoproperty
