#pragma once

#include "TodoAnimatedButton.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class TodoWindow;

// The 22-point bar at the top of a list window: the hide button, the list's title and the
// list-options button. A click on the title renames the list in place after a short delay, a
// double click rolls the list up or down, a drag moves the window (the window's frame handling
// runs it and hands back presses and clicks), and resting the pointer on a rolled-up bar unrolls
// the list for a moment. The frame paints the bar's background.
class TodoWindowTopPanel : public QWidget, public TodoAnimatedButtonDelegate
{
    Q_OBJECT
public:
    // How long a click waits for a second one before renaming starts, and how long the pointer
    // rests on a rolled-up bar before it unrolls.
    static constexpr int kRenameDelayMs = 200;
    static constexpr int kHoverUnrollDelayMs = 700;

    explicit TodoWindowTopPanel(TodoWindow *window);

    void setTitle(const QString &title);
    QString title() const;
    bool useWhiteIcons() const { return m_useWhiteIcons; }
    void setUseWhiteIcons(bool white);
    void setupAllIcons();
    void setupFontColor();
    void setShowsTooltips(bool show);
    // Places the buttons and the label (or the title field) for the bar's width.
    void layout();
    QToolButton *closeButton() const { return m_closeButton; }
    QToolButton *settingsButtonWidget() const { return m_settingsWidget; }
    TodoAnimatedButton *settingsButton() { return &m_settingsButton; }
    // The rectangle of the title (label and field), in the bar's coordinates.
    QRect titleRect() const;

    // Starts renaming the list: the title field replaces the label and takes the keyboard.
    void makeTitleEditable();
    bool isEditingTitle() const;
    // Ends renaming, with the typed title or back to the list's own.
    void endTitleEditing(bool keep);
    // While set, a press on the title does not start renaming (the press that activated the
    // window); the first press clears it.
    bool ignoreFirstMouseDown() const { return m_ignoreFirstMouseDown; }
    void setIgnoreFirstMouseDown(bool ignore) { m_ignoreFirstMouseDown = ignore; }

    // The window's frame handling reports a press on the bar (the count-th of a series, at a
    // point of the bar); true when it toggles the roll-up instead of starting a drag.
    bool pressed(const QPoint &at, int clickCount);
    // A press released without a drag.
    void clicked(const QPoint &at, int clickCount);
    // The press turned into a drag of the window.
    void dragged();
    bool renamePending() const;
    // A key typed while renaming is pending starts it at once, so that the key reaches the title
    // and not the list (where it would replace a selected todo's text).
    void startPendingRename();
    void cancelPendingRename();

    // TodoAnimatedButtonDelegate: the options button shows while the pointer is over the window.
    bool shouldDisplayButton() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Keys the title field leaves (Return among them) stop here, not in the window's key table.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void activateTitleEditing(const QPoint &at);
    void settingsButtonPressed();

    TodoWindow *m_window;
    QLabel *m_label;
    QLineEdit *m_titleField;
    QToolButton *m_closeButton;
    QToolButton *m_settingsWidget;
    TodoAnimatedButton m_settingsButton;
    bool m_useWhiteIcons = false;
    bool m_ignoreFirstMouseDown = false;
    bool m_mouseDownOnTitle = false;
    QPoint m_renameAt; // where the click that renames was released
};
