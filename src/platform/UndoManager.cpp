/*
 * Keeps closures that reverse changes, gathered in groups, and runs one whole group per undo or
 * redo. registerUndo adds to the open group; when the outermost level ends, the group moves to the
 * stack that destinationStack picks by the current mode. So what the actions register during an
 * undo becomes the redo step, and the other way round. With grouping by event, a registration
 * outside any group opens one for the turn, which a queued call, the next user input or an undo or
 * redo closes.
 */
#include "UndoManager.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// A new user input event starts a new turn even when the event loop delivers several input events
// before it gets to posted calls (two quick key presses must stay two undo steps).
bool startsUserAction(const QEvent *event)
{
    switch (event->type()) {
    // Qt sends this ahead of the key press, before a shortcut is triggered, so the earlier group
    // is closed before the shortcut's own changes are registered.
    case QEvent::ShortcutOverride:
        return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Only events from the window system count; a key or click sent by the program itself
        // stays in the current group.
        return event->spontaneous();
    default:
        return false;
    }
}

} // namespace

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
{
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

UndoManager::~UndoManager()
{
    // The members are destroyed before QObject's own destructor drops the connections. A target
    // that dies in between would otherwise run the lambda of watch on members that are gone.
    for (QObject *target : std::as_const(m_watched))
        disconnect(target, nullptr, this, nullptr);
}

void UndoManager::registerUndo(QObject *target, std::function<void()> action, qsizetype cost)
{
    if (!action)
        return;
    if (m_level == 0) {
        if (!m_groupsByEvent) {
            qWarning("UndoManager: registration outside an undo group ignored");
            return;
        }
        beginUndoGrouping();
        // Must follow beginUndoGrouping, which resets the flag at the outermost level.
        m_turnGroup = true;
        // One queued call is enough. If user input closes the group early and a new one opens, the
        // call still waiting closes the new one.
        if (!m_closePending) {
            m_closePending = true;
            QMetaObject::invokeMethod(this, &UndoManager::closeTurnGroup, Qt::QueuedConnection);
        }
    }
    // A new change makes the redo steps obsolete. While undoing or redoing the stack must stay, or
    // a redo would wipe out the steps that follow it.
    if (m_mode == Mode::Normal)
        m_redoStack.clear();
    m_open->actions.append({target, std::move(action), qMax<qsizetype>(0, cost)});
    watch(target);
    emit stateChanged();
}

void UndoManager::beginUndoGrouping()
{
    if (m_level == 0) {
        // Only the outermost level makes a group; inner levels merely count, and their actions end
        // up in the same undo step.
        m_open = Group{};
        m_turnGroup = false;
    }
    ++m_level;
}

void UndoManager::endUndoGrouping()
{
    if (m_level == 0) {
        qWarning("UndoManager: endUndoGrouping without a matching beginUndoGrouping");
        return;
    }
    if (--m_level > 0)
        return;
    // Moved out and reset before the push and the signal, so a slot that asks for the state sees
    // the group on its stack and none open.
    Group group = std::move(*m_open);
    m_open.reset();
    m_turnGroup = false;
    // A group without actions leaves no step, so an undo never appears to do nothing because of
    // it.
    if (!group.actions.isEmpty()) {
        push(destinationStack(), std::move(group));
        emit stateChanged();
    }
}

void UndoManager::closeTurnGroup()
{
    m_closePending = false;
    // The turn's group may have been closed meanwhile, and an explicit group must be left to its
    // own end call.
    if (m_turnGroup && m_level == 1)
        endUndoGrouping();
}

bool UndoManager::eventFilter(QObject *watched, QEvent *event)
{
    // Runs before the event reaches its receiver, so what the receiver registers falls into a new
    // group. The event itself is passed on.
    if (m_turnGroup && m_level == 1 && startsUserAction(event))
        endUndoGrouping();
    return QObject::eventFilter(watched, event);
}

void UndoManager::setActionName(const QString &name)
{
    if (m_open) {
        // The last name given wins for the whole group. Without an open group, the newest finished
        // step is renamed instead.
        m_open->name = name;
    } else {
        QList<Group> &stack = destinationStack();
        if (stack.isEmpty())
            return;
        stack.last().name = name;
    }
    emit stateChanged();
}

QString UndoManager::undoActionName() const
{
    // An open group with actions is already the next thing to undo, though it is on no stack yet.
    // During an undo it is bound for the redo stack, so redoActionName and canRedo count it there.
    if (m_mode != Mode::Undoing && m_open && !m_open->actions.isEmpty())
        return m_open->name;
    return m_undoStack.isEmpty() ? QString() : m_undoStack.last().name;
}

QString UndoManager::redoActionName() const
{
    if (m_mode == Mode::Undoing && m_open && !m_open->actions.isEmpty())
        return m_open->name;
    return m_redoStack.isEmpty() ? QString() : m_redoStack.last().name;
}

QString UndoManager::undoMenuTitleForActionName(const QString &name)
{
    return name.isEmpty() ? tr("Undo") : tr("Undo %1").arg(name);
}

QString UndoManager::redoMenuTitleForActionName(const QString &name)
{
    return name.isEmpty() ? tr("Redo") : tr("Redo %1").arg(name);
}

QString UndoManager::undoMenuItemTitle() const
{
    return undoMenuTitleForActionName(undoActionName());
}

QString UndoManager::redoMenuItemTitle() const
{
    return redoMenuTitleForActionName(redoActionName());
}

bool UndoManager::canUndo() const
{
    if (m_mode != Mode::Undoing && m_open && !m_open->actions.isEmpty())
        return true;
    return !m_undoStack.isEmpty();
}

bool UndoManager::canRedo() const
{
    if (m_mode == Mode::Undoing && m_open && !m_open->actions.isEmpty())
        return true;
    return !m_redoStack.isEmpty();
}

void UndoManager::undo()
{
    if (m_mode != Mode::Normal) {
        qWarning("UndoManager: undo requested while undoing or redoing; ignored");
        return;
    }
    // A nested level means that some caller is still in the middle of its changes, and undoing now
    // would split its group.
    if (m_level > 1) {
        qWarning("UndoManager: undo requested inside a nested undo group; ignored");
        return;
    }
    // Closes the open group first, so the newest changes are what gets undone.
    if (m_level == 1)
        endUndoGrouping();
    replay(m_undoStack, Mode::Undoing);
}

void UndoManager::redo()
{
    if (m_mode != Mode::Normal) {
        qWarning("UndoManager: redo requested while undoing or redoing; ignored");
        return;
    }
    if (m_level > 1) {
        qWarning("UndoManager: redo requested inside a nested undo group; ignored");
        return;
    }
    // Closing a group that has actions is not what empties the redo stack; registering them
    // already did.
    if (m_level == 1)
        endUndoGrouping();
    replay(m_redoStack, Mode::Redoing);
}

void UndoManager::replay(QList<Group> &from, Mode mode)
{
    if (from.isEmpty())
        return;
    m_replaying = from.takeLast();
    // Set before any action runs: registerUndo and destinationStack both depend on it.
    m_mode = mode;
    // What the actions register forms one group on the opposite stack, named like the group
    // being replayed unless an action names it.
    beginUndoGrouping();
    m_open->name = m_replaying->name;
    // Backwards, because later changes build on earlier ones: actions registered as A, B, C run as
    // C, B, A.
    for (qsizetype i = m_replaying->actions.size() - 1; i >= 0; --i) {
        // Taken out before running: an action may remove actions of this group meanwhile.
        std::function<void()> run = std::move(m_replaying->actions[i].run);
        if (run)
            run();
    }
    m_replaying.reset();
    if (m_level != 1) {
        qWarning("UndoManager: an undo action left %d undo group(s) open", m_level - 1);
        m_level = 1;
    }
    // Must come before the mode returns to normal, since the mode chooses the stack that receives
    // the group.
    endUndoGrouping();
    m_mode = Mode::Normal;
    emit stateChanged();
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    if (m_open)
        m_open->actions.clear();
    if (m_replaying)
        m_replaying->actions.clear();
    emit stateChanged();
}

void UndoManager::removeAllActionsWithTarget(QObject *target)
{
    // Actions registered without a target cannot be removed this way.
    if (!target)
        return;
    const auto ofTarget = [target](const Action &action) { return action.target == target; };
    for (QList<Group> *stack : {&m_undoStack, &m_redoStack}) {
        for (Group &group : *stack)
            group.actions.removeIf(ofTarget);
        // Groups emptied here are dropped, or they would remain as steps that do nothing.
        stack->removeIf([](const Group &group) { return group.actions.isEmpty(); });
    }
    if (m_open)
        m_open->actions.removeIf(ofTarget);
    if (m_replaying) {
        for (Action &action : m_replaying->actions) {
            // Emptied rather than removed, so the positions that replay is counting down through
            // stay valid; it skips empty functions.
            if (action.target == target)
                action.run = nullptr;
        }
    }
    emit stateChanged();
}

void UndoManager::setLevelsOfUndo(int levels)
{
    // Zero means no limit, and negative values are taken as zero. A lower limit shortens both
    // stacks at once.
    m_levelsOfUndo = qMax(0, levels);
    trim(m_undoStack);
    trim(m_redoStack);
    emit stateChanged();
}

void UndoManager::setCostLimit(qsizetype cost)
{
    m_costLimit = qMax<qsizetype>(0, cost);
    trim(m_undoStack);
    trim(m_redoStack);
    emit stateChanged();
}

qsizetype UndoManager::Group::cost() const
{
    qsizetype total = 0;
    for (const Action &action : actions)
        total += action.cost;
    return total;
}

qsizetype UndoManager::costOf(const QList<Group> &stack)
{
    qsizetype total = 0;
    for (const Group &group : stack)
        total += group.cost();
    return total;
}

QList<UndoManager::Group> &UndoManager::destinationStack()
{
    return m_mode == Mode::Undoing ? m_redoStack : m_undoStack;
}

void UndoManager::push(QList<Group> &stack, Group group)
{
    stack.append(std::move(group));
    trim(stack);
}

void UndoManager::trim(QList<Group> &stack) const
{
    // The oldest steps stand at the front: with a limit of 3 and 5 groups, the first 2 go.
    if (m_levelsOfUndo > 0 && stack.size() > m_levelsOfUndo)
        stack.remove(0, stack.size() - m_levelsOfUndo);
    if (m_costLimit <= 0)
        return;
    qsizetype total = costOf(stack);
    qsizetype dropped = 0;
    // The newest group stays even when it alone exceeds the limit. With costs 40, 50, 30 and a
    // limit of 100, the total of 120 falls to 80 after dropping the first, and the loop stops.
    while (total > m_costLimit && stack.size() - dropped > 1)
        total -= stack.at(dropped++).cost();
    stack.remove(0, dropped);
}

void UndoManager::watch(QObject *target)
{
    // One connection per target is enough, however many actions it has.
    if (!target || target == this || m_watched.contains(target))
        return;
    m_watched.insert(target);
    // The closures may use the target, so they must go when it does. By then only its address is
    // used, for comparison.
    connect(target, &QObject::destroyed, this, [this, target] {
        m_watched.remove(target);
        removeAllActionsWithTarget(target);
    });
}
