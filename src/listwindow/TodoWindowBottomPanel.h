#pragma once

#include <QColor>
#include <QLineEdit>
#include <QWidget>

class QToolButton;
class TodoWindow;

// The bar's search field: frameless, with a magnifier and a placeholder tinted for the list's
// background. It remembers the query before the last change, so that the window can tell a
// longer query from a shorter one. It takes the keys only when clicked or asked to (the window's
// find key): a note that becomes active gives them to its rows. Escape gives them back.
class TodoSearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TodoSearchField(QWidget *parent);

    QString previousStringValue() const { return m_previousStringValue; }
    void setPreviousStringValue(const QString &value) { m_previousStringValue = value; }
    // Light text on a dark list.
    void setLightAppearance(bool light);
    // The placeholder's and the magnifier's colour on a dark list and on a light one.
    static QColor placeholderColor(bool light);

Q_SIGNALS:
    // Escape: the search is to end and the rows to have the keys again.
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_previousStringValue;
    QAction *m_magnifier;
    bool m_light = false;
};

// The 25-point bar at the bottom of a list window: the add button, the search field and the
// list-settings button. A click on its empty part clears the selection (the window's frame
// handling delivers it). The frame paints the bar's background.
class TodoWindowBottomPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TodoWindowBottomPanel(TodoWindow *window);

    QToolButton *buttonAddItem() const { return m_buttonAddItem; }
    QToolButton *buttonSettings() const { return m_buttonSettings; }
    TodoSearchField *searchField() const { return m_searchField; }
    bool useWhiteIcons() const { return m_useWhiteIcons; }
    void setUseWhiteIcons(bool white);
    void setAllIcons();
    void layout();
    // A press released without a drag, the count-th click of a series.
    void clicked(int clickCount);
    // Opens the list-settings menu at the settings button's lower right corner.
    void settingsButtonClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Keys the search field leaves (Return among them) stop here, not in the window's key table.
    void keyPressEvent(QKeyEvent *event) override;

private:
    TodoWindow *m_window;
    QToolButton *m_buttonAddItem;
    QToolButton *m_buttonSettings;
    TodoSearchField *m_searchField;
    bool m_useWhiteIcons = false;
};
