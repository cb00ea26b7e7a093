#pragma once

#include "listwindow/TodoListWindow.h"

#include <QWidget>
#include <memory>

// A plain stand-in for the list window: a frameless window at the list's stored frame that paints
// the list's title and its todos' text. Enough to see the program run and to test the shell.
class PlaceholderListWindow : public QWidget, public TodoListWindow
{
    Q_OBJECT
public:
    explicit PlaceholderListWindow(const std::shared_ptr<TodoListData> &list);
    ~PlaceholderListWindow() override;

    // TodoListWindow
    QObject *object() override { return this; }
    std::shared_ptr<TodoListData> data() const override { return m_list.lock(); }
    void setData(const std::shared_ptr<TodoListData> &list) override;
    void closeWindow() override;
    bool isKeyWindow() const override;
    void makeKeyAndOrderFront() override;
    using QWidget::activateWindow;
    void activateWindow(bool unroll) override;
    void display() override { update(); }
    qsizetype rowCount() const override;

    // TodoGUIObject
    void setupFromData() override;
    void setupTitle() override;
    void setupOpacity() override;
    void pickupPosition() override;
    void show() override;
    void hide() override;
    void reloadTodoData() override { update(); }
    void layoutItems() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::weak_ptr<TodoListData> m_list;
};
