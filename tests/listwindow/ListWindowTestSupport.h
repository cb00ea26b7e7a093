#pragma once

// Lists of todos for the list-window tests, written as text (treelinks::appendTree).

#include "listwindow/TodoAnimatedButton.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoItemViewHost.h"
#include "listwindow/TodoWindowController.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Clock.h"

#include "TreeLinks.h"

#include <QFont>
#include <memory>
#include <vector>

// The resource initialiser must be called from the global namespace.
inline void loadListWindowResources()
{
    Q_INIT_RESOURCE(quilora);
}

namespace lwtest {

// A fixed font, so heights do not depend on the machine's default font.
inline QFont testFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10);
    return font;
}

struct ListFixture {
    ManualClock clock;
    TodoPreferences prefs;
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    std::shared_ptr<TodoListData> list;
    // For windows whose commands a test does not look at: it carries out none.
    TodoWindowController windowController;

    ListFixture()
    {
        loadListWindowResources();
        Clock::setCurrent(&clock);
        list = db->createTodoList(QStringLiteral("L"));
        list->setTitle(QStringLiteral("List"));
        list->setCustomFont(testFont());
        list->setBackgroundColor(0xFFF8C0);
        list->setFontColor(0x2B2B2B);
        list->setLastUsedFrame(QRectF(100, 100, 300, 300));
    }
    ~ListFixture() { Clock::setCurrent(nullptr); }

    void build(const QString &tree)
    {
        treelinks::appendTree(*db, list, tree);
    }

    std::shared_ptr<TodoData> operator[](const QString &name) const { return db->todoWithGuid(name); }
};

// A window stand-in for rows on their own.
struct FakeHost : TodoItemViewHost {
    bool whiteIcons = false;
    bool scroller = false;
    std::vector<TodoItemView *> rows;
    int layouts = 0;
    bool useWhiteIcons() const override { return whiteIcons; }
    bool scrollerNeeded() const override { return scroller; }
    qsizetype indexOfRow(const TodoItemView *row) const override
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == row)
                return qsizetype(i);
        return -1;
    }
    qsizetype rowCount() const override { return qsizetype(rows.size()); }
    void layoutItems() override { ++layouts; }
    void rowNeedsDisplay(TodoItemView *) override {}
    void hideAllTodoSettingsButtonsButOne(TodoAnimatedButton *) override {}
    bool isEditingRow(const TodoItemView *) const override { return false; }
};

} // namespace lwtest
