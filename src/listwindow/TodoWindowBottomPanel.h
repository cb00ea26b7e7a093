#pragma once

#include <QWidget>

class QToolButton;
class TodoWindow;

// The 25-point bar at the bottom of a list window with the button that adds a todo. The frame
// paints the bar's background.
class TodoWindowBottomPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TodoWindowBottomPanel(TodoWindow *window);

    QToolButton *buttonAddItem() const { return m_buttonAddItem; }
    bool useWhiteIcons() const { return m_useWhiteIcons; }
    void setUseWhiteIcons(bool white);
    void setAllIcons();
    void layout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_buttonAddItem;
    bool m_useWhiteIcons = false;
};
