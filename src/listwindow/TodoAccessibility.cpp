#include "TodoAccessibility.h"

#include "TodoItemTextView.h"
#include "TodoItemView.h"
#include "TodoItemsView.h"
#include "TodoWindow.h"
#include "TodoWindowController.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "platform/AccessibleFactories.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QWindow>

namespace TodoAccessibility {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TodoAccessibility", text);
}

TodoWindow *windowOf(const TodoItemView *row)
{
    return row ? dynamic_cast<TodoWindow *>(row->owningWindow()) : nullptr;
}

// One row of a list window: a tree item with its todo's text as its name.
class TodoItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit TodoItemAccessible(TodoItemView *row) : m_row(row) {}

    bool isValid() const override { return m_row && m_row->data() && view(); }
    QObject *object() const override { return m_row; }
    QWindow *window() const override
    {
        const TodoItemsView *items = view();
        // The handle is itself null until the top-level widget has a native window.
        return items ? items->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QString text(QAccessible::Text t) const override
    {
        const auto todo = m_row ? m_row->data() : nullptr;
        if (!todo)
            return {};
        switch (t) {
        case QAccessible::Name:
            return todo->textAsString();
        case QAccessible::Description: {
            Facts facts;
            facts.completed = todo->isCompleted();
            facts.level = todo->todoLevel() + 1;
            if (const auto parent = todo->parent())
                facts.parent = parent->textAsString();
            facts.urgent = todo->isUrgent();
            // Follows what the row displays: a due date the row does not show is not spoken
            // either.
            facts.dueDate = m_row->dueDateShown() ? m_row->dueDateText() : QString();
            facts.reminder = m_row->reminderSpokenText();
            facts.repeats = todo->isRepeating();
            return description(facts);
        }
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const TodoItemsView *items = view();
        if (!items)
            return {};
        // Rounds outward to whole pixels, so a row at a fractional position is still covered
        // completely, then moves from the view's coordinates to the screen's.
        const QRect local = items->rowRect(m_row).toAlignedRect();
        return QRect(items->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const auto todo = m_row ? m_row->data() : nullptr;
        const TodoItemsView *items = view();
        if (!todo || !items) {
            s.invalid = true;
            return s;
        }
        s.checkable = true;
        s.checked = todo->isCompleted();
        s.selectable = true;
        s.selected = m_row->selected();
        s.multiSelectable = true;
        s.focusable = true;
        const TodoWindow *window = windowOf(m_row);
        const TodoItemTextView *editor = window ? window->textEditor() : nullptr;
        // The row the keys act on, or the row whose text is being typed.
        s.focused = (window && window->hasFocus() && window->selectedView() == m_row)
            || (editor && editor->row() == m_row && editor->hasFocus());
        s.expandable = !todo->subtodos().isEmpty();
        s.expanded = s.expandable && !todo->isCollapsed();
        s.collapsed = s.expandable && todo->isCollapsed();
        // Rows scrolled out of the window are there, just not on screen.
        const QRect shown = items->visibleRegion().boundingRect();
        // A hidden view counts as off screen too. Both rectangles are in the view's coordinates,
        // so they can be compared directly.
        s.offscreen = !items->isVisible() || !shown.intersects(items->rowRect(m_row).toAlignedRect());
        s.invisible = !items->isVisible();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result is a void pointer: with two base classes, the action
        // part lies at a different address from the object's start, and Qt uses the pointer as
        // exactly that part.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        // Toggle and edit are offered for each row; of expand and collapse, only the one that
        // would change the present state is added.
        QStringList names{toggleAction(), EditAction};
        const auto todo = m_row ? m_row->data() : nullptr;
        if (todo && !todo->subtodos().isEmpty())
            names << (todo->isCollapsed() ? ExpandAction : CollapseAction);
        return names;
    }
    QString localizedActionName(const QString &action) const override
    {
        if (action == EditAction)
            return tr("Edit");
        if (action == ExpandAction)
            return tr("Expand");
        if (action == CollapseAction)
            return tr("Collapse");
        // The toggle action is one of Qt's predefined ones, so Qt supplies its translated name.
        return QAccessibleActionInterface::localizedActionName(action);
    }
    QString localizedActionDescription(const QString &action) const override
    {
        if (action == EditAction)
            return tr("Edits the to-do's text");
        if (action == ExpandAction)
            return tr("Shows the sub-to-dos");
        if (action == CollapseAction)
            return tr("Hides the sub-to-dos");
        if (action == toggleAction())
            return tr("Marks the to-do as completed or not completed");
        return {};
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &action) override
    {
        // Looked up again here, since the row may have gone between the listing of its actions and
        // the request to run one.
        TodoWindow *window = windowOf(m_row);
        const auto todo = m_row ? m_row->data() : nullptr;
        if (!window || !todo)
            return;
        // As the row's check box and a click on a selected row do.
        if (action == toggleAction()) {
            window->controller().userCompleteTodos({todo}, !todo->isCompleted());
        } else if (action == EditAction) {
            window->selectSingleItem(m_row);
            window->focusTask(m_row);
        } else if (action == ExpandAction || action == CollapseAction) {
            window->setTodosCollapsed({todo}, action == CollapseAction);
        }
    }

private:
    TodoItemsView *view() const
    {
        // A row its window no longer lists counts as having no view, even while the row object
        // still exists. The parent, rectangle, state and validity all go through here and so agree
        // that such a row is gone.
        const TodoWindow *window = windowOf(m_row);
        return window && window->hasRow(m_row) ? window->itemsView() : nullptr;
    }

    // Clears itself when the row is destroyed, which is why each method tests it before use.
    QPointer<TodoItemView> m_row;
};

// The rows' view: a tree of the rows, followed by its child widgets on screen (the editor while a
// row's text is edited).
class TodoItemsViewAccessible final : public QAccessibleWidget
{
public:
    explicit TodoItemsViewAccessible(TodoItemsView *view)
        : QAccessibleWidget(view, QAccessible::Tree)
    {
    }

    // The rows that were not there at the last call, which assistive technology has not been told of.
    QList<TodoItemView *> takeNewRows()
    {
        const TodoWindow *window = owner();
        const QList<TodoItemView *> rows = window ? window->todoViews() : QList<TodoItemView *>();
        QSet<const TodoItemView *> now;
        QList<TodoItemView *> added;
        for (TodoItemView *row : rows) {
            now.insert(row);
            if (!m_known.contains(row))
                added.append(row);
        }
        // Replaced rather than added to, so a row that leaves and later returns is announced
        // again.
        m_known = std::move(now);
        return added;
    }

    QString text(QAccessible::Text t) const override
    {
        // The tree is named by its list's title, and by an empty text when there is no list; other
        // texts come from the plain widget interface.
        if (t == QAccessible::Name) {
            const TodoWindow *window = owner();
            const auto list = window ? window->data() : nullptr;
            return list ? list->title() : QString();
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return rowCount() + int(shownWidgets().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int rows = rowCount();
        if (index < 0)
            return nullptr;
        // A row count above zero means owner() was found, so it needs no null check here.
        if (index < rows)
            return QAccessible::queryAccessibleInterface(owner()->todoViews().at(index));
        const QList<QWidget *> widgets = shownWidgets();
        // Indexes past the rows continue into the widgets: with 5 rows, index 6 is the second
        // widget. Anything beyond the last widget gives null.
        return index - rows < widgets.size() ? QAccessible::queryAccessibleInterface(widgets.at(index - rows)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // The inverse of child(): a row answers with its index in the window, a widget with its
        // place after the rows. The two methods must keep the same order, or a child's index would
        // lead back to a different child.
        if (auto *row = qobject_cast<TodoItemView *>(child->object())) {
            const TodoWindow *window = owner();
            return window ? int(window->indexOfRow(row)) : -1;
        }
        // The list holds no null pointers, so an object that is not a widget is simply not found.
        const qsizetype index = shownWidgets().indexOf(qobject_cast<QWidget *>(child->object()));
        return index < 0 ? -1 : rowCount() + int(index);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        auto *view = static_cast<TodoItemsView *>(widget());
        // Qt asks in screen coordinates, while the view's hit tests take its own.
        const QPoint local = view->mapFromGlobal(QPoint(x, y));
        if (!view->rect().contains(local))
            return nullptr;
        // Child widgets are tried before rows because they lie on top of the painted rows; the
        // other way round, the row beneath the editor would be found instead.
        if (QWidget *editor = view->childAt(local))
            return QAccessible::queryAccessibleInterface(editor);
        TodoItemView *row = view->rowAt(local);
        return row ? QAccessible::queryAccessibleInterface(row) : nullptr;
    }

private:
    // Null while the view sits in some other kind of window.
    TodoWindow *owner() const { return qobject_cast<TodoWindow *>(widget()->window()); }
    // The child widgets on screen: the editor while it edits; the drop marker during a drag.
    QList<QWidget *> shownWidgets() const
    {
        QList<QWidget *> shown;
        // isHidden() asks for the child's own flag, so the number of children stays the same when
        // the window as a whole is hidden.
        for (QObject *child : widget()->children())
            if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow() && !w->isHidden())
                shown.append(w);
        return shown;
    }
    int rowCount() const
    {
        const TodoWindow *window = owner();
        return window ? int(window->rowCount()) : 0;
    }

    // Compared by address only: a row deleted since may share its address with a new one, which
    // then goes unannounced, as a row that moved does.
    QSet<const TodoItemView *> m_known;
};

// Chooses by class name, which is what makes the static casts valid. Null leaves the object to
// other factories.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TodoItemsView") && object && object->isWidgetType())
        return new TodoItemsViewAccessible(static_cast<TodoItemsView *>(object));
    if (className == QLatin1String("TodoItemView"))
        return new TodoItemAccessible(static_cast<TodoItemView *>(object));
    return nullptr;
}

} // namespace

void install()
{
    AccessibleFactories::installOnce(factory);
}

QString description(const Facts &facts)
{
    QStringList parts{facts.completed ? tr("completed") : tr("not completed")};
    // The parent's text is filled in last, so a "%1" typed in it is not taken for a placeholder.
    if (facts.level > 1)
        parts << tr("level %1 under %2").arg(facts.level).arg(facts.parent);
    if (facts.urgent)
        parts << tr("urgent");
    if (!facts.dueDate.isEmpty())
        parts << tr("due %1").arg(facts.dueDate);
    if (!facts.reminder.isEmpty())
        parts << tr("reminder %1").arg(facts.reminder);
    if (facts.repeats)
        parts << tr("repeats");
    return parts.join(QStringLiteral(", "));
}

void rowsChanged(TodoItemsView *view)
{
    // Returning before takeNewRows() leaves the known rows as they were, so rows added while
    // nobody listens are announced by the first call after accessibility becomes active.
    if (!view || !QAccessible::isActive())
        return;
    // One creation event per new row: Qt's AT-SPI bridge sends the reorder event with an argument
    // of the wrong type, which AT-SPI clients reject.
    auto *tree = dynamic_cast<TodoItemsViewAccessible *>(QAccessible::queryAccessibleInterface(view));
    if (!tree)
        return;
    for (TodoItemView *row : tree->takeNewRows()) {
        QAccessibleEvent event(row, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&event);
    }
}

// The two flags say which states changed, not their new values.
void rowStateChanged(TodoItemView *row, bool checked, bool selected)
{
    if (!row || !QAccessible::isActive() || !windowOf(row) || !windowOf(row)->hasRow(row))
        return;
    if (checked) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(row, changed);
        QAccessible::updateAccessibility(&event);
    }
    // The bridge passes on a selection event, not a state change of "selected".
    if (selected) {
        // The row must already have its new selection when this runs, since that decides between
        // adding and removing.
        QAccessibleEvent event(row, row->selected() ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&event);
    }
}

void rowFocused(TodoItemView *row)
{
    // A null row gives a null window, so the test below covers both. Requiring the window's focus
    // keeps a selection made in a background window from being announced as focus.
    TodoWindow *window = windowOf(row);
    if (!QAccessible::isActive() || !window || !window->hasRow(row) || !window->hasFocus())
        return;
    QAccessibleEvent event(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void rowTextChanged(TodoItemView *row)
{
    if (!row || !QAccessible::isActive() || !windowOf(row) || !windowOf(row)->hasRow(row))
        return;
    // The row's text is its accessible name, hence a name change.
    QAccessibleEvent event(row, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace TodoAccessibility
