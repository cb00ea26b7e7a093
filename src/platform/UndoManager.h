#pragma once

#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The program's undo manager. Actions are grouped: every registration made during one turn of the
// event loop falls into one group, which closes by itself when the turn ends (or when the next user
// input event starts); explicit groups nest and are flattened into the outermost one. Undoing a
// group runs its actions newest first; whatever they register meanwhile becomes one redo group (and
// while redoing, one undo group). A registration outside undo and redo clears the redo stack.
// Actions whose target is destroyed are dropped with it.
class UndoManager : public QObject
{
    Q_OBJECT
public:
    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    // Adds an action to the open group, opening one for this turn when none is open.
    // The target only identifies the action for removeAllActionsWithTarget; it may be null. The
    // cost is what keeping the action costs (bytes, about), counted against costLimit().
    void registerUndo(QObject *target, std::function<void()> action, qsizetype cost = 0);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_level; }
    // On by default; off means every registration needs an explicit group.
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }

    // Names the open group or, without one, the group last pushed where registrations go now.
    void setActionName(const QString &name);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo %1" / "Redo %1", or plain "Undo" / "Redo" when the name is empty.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;
    static QString undoMenuTitleForActionName(const QString &name);
    static QString redoMenuTitleForActionName(const QString &name);

    bool canUndo() const;
    bool canRedo() const;
    // Closes a group this turn opened, then undoes the newest group. Refused while a nested
    // explicit group is open or while undoing or redoing.
    void undo();
    void redo();
    bool isUndoing() const { return m_mode == Mode::Undoing; }
    // Closed top-level groups on each stack.
    qsizetype undoCount() const { return m_undoStack.size(); }
    qsizetype redoCount() const { return m_redoStack.size(); }
    bool isRedoing() const { return m_mode == Mode::Redoing; }

    void removeAllActions();
    void removeAllActionsWithTarget(QObject *target);

    // Top-level groups kept on each stack; 0 = unlimited.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);
    // The cost the groups of each stack may have together; 0 = unlimited. Past either bound the
    // oldest groups are dropped first; the newest group is always kept.
    qsizetype costLimit() const { return m_costLimit; }
    void setCostLimit(qsizetype cost);
    qsizetype undoCost() const { return costOf(m_undoStack); }
    qsizetype redoCost() const { return costOf(m_redoStack); }

    // What the event loop does at the end of a turn: closes the group it opened automatically.
    void closeTurnGroup();

signals:
    // Anything the Undo and Redo menu items show may have changed.
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Mode { Normal, Undoing, Redoing };
    struct Action {
        QObject *target = nullptr;
        std::function<void()> run;
        qsizetype cost = 0;
    };
    struct Group {
        QList<Action> actions;
        QString name;
        qsizetype cost() const;
    };
    static qsizetype costOf(const QList<Group> &stack);

    void replay(QList<Group> &from, Mode mode);
    QList<Group> &destinationStack();
    void push(QList<Group> &stack, Group group);
    void trim(QList<Group> &stack) const;
    void watch(QObject *target);

    QList<Group> m_undoStack;
    QList<Group> m_redoStack;
    std::optional<Group> m_open;
    std::optional<Group> m_replaying; // the group undo or redo is running
    int m_level = 0;
    bool m_groupsByEvent = true;
    bool m_turnGroup = false;      // the open group was opened by a registration, not explicitly
    bool m_closePending = false;
    Mode m_mode = Mode::Normal;
    int m_levelsOfUndo = 0;
    qsizetype m_costLimit = 0;
    QSet<QObject *> m_watched;
};
