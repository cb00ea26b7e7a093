#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class TodoWindow;

// The 22-point bar at the top of a list window: the list's title, which can be edited in place.
// The frame paints the bar's background.
class TodoWindowTopPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TodoWindowTopPanel(TodoWindow *window);

    void setTitle(const QString &title);
    QString title() const;
    bool useWhiteIcons() const { return m_useWhiteIcons; }
    void setUseWhiteIcons(bool white);
    void setupAllIcons() {}
    void setupFontColor();
    void setShowsTooltips(bool show);
    // Places the label (or the title field) for the bar's width.
    void layout();

    // Starts renaming the list: the title field replaces the label and takes the keyboard.
    void makeTitleEditable();
    bool isEditingTitle() const;
    // Ends renaming, with the typed title or back to the list's own.
    void endTitleEditing(bool keep);
    // While set, a press on the title does not start renaming (the press that activated the
    // window); the first press clears it.
    bool ignoreFirstMouseDown() const { return m_ignoreFirstMouseDown; }
    void setIgnoreFirstMouseDown(bool ignore) { m_ignoreFirstMouseDown = ignore; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    TodoWindow *m_window;
    QLabel *m_label;
    QLineEdit *m_titleField;
    bool m_useWhiteIcons = false;
    bool m_ignoreFirstMouseDown = false;
};
