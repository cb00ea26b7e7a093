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

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endTitleEditing(bool keep);

    TodoWindow *m_window;
    QLabel *m_label;
    QLineEdit *m_titleField;
    bool m_useWhiteIcons = false;
};
