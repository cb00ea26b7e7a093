#pragma once

#include "TodoToolWindow.h"

#include <QList>
#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class TodoListData;
class TodoListSettingsHost;

// The settings panel of one list: background colour (with a colour of the user's own), text
// colour, font, and the hide-completed, show-repeating, floating and translucent switches. Each
// change is one list command, undoable and saved; the panel shows the list's state again after it.
class TodoListSettingsWindow : public TodoToolWindow
{
    Q_OBJECT
public:
    explicit TodoListSettingsWindow(QWidget *parent = nullptr);
    ~TodoListSettingsWindow() override;

    void setHost(TodoListSettingsHost *host) { m_host = host; }
    // Shows the list's settings.
    void setupForList(const std::shared_ptr<TodoListData> &list);
    std::shared_ptr<TodoListData> list() const { return m_list.lock(); }
    // Reads the list again (after a command, an undo...).
    void refresh();

    // What the controls do (also for tests).
    void chooseBackgroundColor(ColorInt color);
    void chooseTextColor(ColorInt color);
    void chooseFont(const std::optional<QFont> &font);

    QCheckBox *checkboxHideCompleted() const { return m_hideCompleted; }
    QCheckBox *checkboxShowRepeating() const { return m_showRepeating; }
    QCheckBox *checkboxFloating() const { return m_floating; }
    QCheckBox *checkboxTranslucent() const { return m_translucent; }
    const QList<QToolButton *> &backgroundSwatches() const { return m_backgroundSwatches; }
    const QList<QToolButton *> &textSwatches() const { return m_textSwatches; }
    QLabel *fontLabel() const { return m_fontLabel; }

protected:
    void aboutToPopup() override;

private:
    void rebuildSwatches();
    QToolButton *swatch(ColorInt color, bool background);
    void switchClicked(QCheckBox *box);

    TodoListSettingsHost *m_host = nullptr;
    std::weak_ptr<TodoListData> m_list;
    bool m_refreshing = false;
    QWidget *m_content;
    QWidget *m_backgroundRow;
    QWidget *m_textRow;
    QList<QToolButton *> m_backgroundSwatches;
    QList<QToolButton *> m_textSwatches;
    QPushButton *m_customBackground;
    QPushButton *m_customText;
    QLabel *m_fontLabel;
    QPushButton *m_changeFont;
    QPushButton *m_defaultFont;
    QCheckBox *m_hideCompleted;
    QCheckBox *m_showRepeating;
    QCheckBox *m_floating;
    QCheckBox *m_translucent;
};
