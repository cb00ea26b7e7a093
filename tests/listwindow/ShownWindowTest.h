#pragma once

// A list window on screen over the controller double, with its rows named as in the tree.
#include "ListWindowTestSupport.h"
#include "WindowControllerDouble.h"

#include "listwindow/TodoItemView.h"
#include "listwindow/TodoWindow.h"

#include <QStringList>

namespace lwtest {

class ShownWindowTest : public WindowDoubleTest
{
protected:
    // Shown: the keys go to a window on screen.
    TodoWindow &open(const QString &tree)
    {
        WindowDoubleTest::open(tree).show();
        return *window;
    }
    TodoItemView *rowOf(const QString &name) const { return qobject_cast<TodoItemView *>(f[name]->guiObject()); }
    QString selection() const
    {
        QStringList names;
        for (const TodoItemView *row : window->todoViews())
            if (row->selected())
                names << row->dataGuid();
        return names.join(u',');
    }
    void select(const QString &names)
    {
        window->selectSingleItem(nullptr);
        for (const QString &name : names.split(u',', Qt::SkipEmptyParts))
            rowOf(name)->setSelected(true);
        if (!names.isEmpty())
            window->setLastSelectedIndex(window->indexOfRow(rowOf(names.split(u',').first())));
    }
};

} // namespace lwtest
