#pragma once

#include "TodoToolWindow.h"

#include <QList>
#include <memory>

class ColorSelectMenuItemView;
class QCheckBox;
class QLabel;
class QPushButton;
class TodoListData;
class TodoListSettingsHost;

// The settings panel of one list: background colour (with a colour of the user's own), text
// colour, font, and the hide-completed, show-repeating, floating and translucent switches. Each
// change is one list command, undoable and saved; the panel shows the list's state again after it.
// The colours are swatch grids at the menus' sizes (22-point swatches, 30 points apart).
class TodoListSettingsWindow : public TodoToolWindow
{
    Q_OBJECT
public:
    // Background colours ten to a row; text colours in the menus' grid of four by three.
    static constexpr int kBackgroundColumns = 10;
    static constexpr int kTextColumns = 4;
    static constexpr int kTextRows = 3;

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
    ColorSelectMenuItemView *backgroundGrid() const { return m_backgroundGrid; }
    ColorSelectMenuItemView *textGrid() const { return m_textGrid; }
    QLabel *fontLabel() const { return m_fontLabel; }
    QPushButton *buttonDefaultFont() const { return m_defaultFont; }
    // "Liberation Sans, 14": the family and the size in whole points.
    static QString fontText(const QFont &font);

protected:
    void aboutToPopup() override;

private:
    void rebuildSwatches();
    void switchClicked(QCheckBox *box);

    TodoListSettingsHost *m_host = nullptr;
    std::weak_ptr<TodoListData> m_list;
    bool m_refreshing = false;
    QWidget *m_content;
    ColorSelectMenuItemView *m_backgroundGrid = nullptr;
    ColorSelectMenuItemView *m_textGrid = nullptr;
    QList<ColorInt> m_backgroundColors;
    QList<ColorInt> m_textColors;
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
