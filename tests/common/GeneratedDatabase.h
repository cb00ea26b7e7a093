// A database shaped like years of use: lists of 1,000 todos three levels deep (100 top-level
// todos, each with 3 sub-todos, each of those with 2), formatted texts with links, due dates,
// reminders, repeat rules, completed and urgent todos, comments. Everything in it is fixed (GUIDs
// and dates too), so the same call always gives the same database and the same file bytes.
#pragma once

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoRepeatRule.h"
#include "platform/RichText.h"
#include "TreeLinks.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>

namespace generated {

constexpr int kTopLevelTodos = 100;
constexpr int kTodosPerList = 1000;

// An upper-case GUID made from two numbers.
inline QString guid(quint32 kind, quint64 number)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(kind, 8, 16, QLatin1Char('0'))
        .arg(number, 12, 16, QLatin1Char('0'))
        .toUpper();
}

inline RichText formattedText(int list, int index)
{
    RichTextFormat plain;
    RichTextFormat bold = plain;
    bold.bold = true;
    RichTextFormat link = plain;
    link.link = QStringLiteral("https://example.org/lists/%1/items/%2").arg(list).arg(index);
    link.underline = true;
    RichTextFormat coloured = plain;
    coloured.foreground = QColor::fromRgb(0xCC2424);
    coloured.italic = true;
    coloured.fontFamily = QStringLiteral("Helvetica");
    coloured.fontSize = 13;

    RichText text;
    text.append(QStringLiteral("Item %1 of list %2: ").arg(index).arg(list), bold);
    text.append(QStringLiteral("call the plumber about the kitchen tap, then write down the quote "), plain);
    if (index % 3 == 0)
        text.append(QStringLiteral("see the booking page"), link);
    if (index % 4 == 1)
        text.append(QStringLiteral(" before Friday, caf\u00e9 receipts in the drawer"), coloured);
    return text;
}

inline void fillTodo(TodoData &todo, int list, int index, const QDateTime &base)
{
    todo.setText(formattedText(list, index));
    const QDateTime created = base.addSecs(qint64(list) * 86400 + index * 61);
    todo.setCreationDate(created);
    todo.setLastModified(created.addSecs(600));
    if (index % 5 == 0) {
        todo.setHasDueDate(true);
        todo.setDueDate(created.addDays(7));
    }
    if (index % 7 == 0) {
        todo.setIsReminderEnabled(true);
        todo.setReminderTime(created.addDays(6));
        todo.setReminderDaysBeforeDue(1);
    }
    if (index % 11 == 0) {
        todo.setIsRepeating(true);
        todo.setRepeatRule(TodoRepeatRule(index % 2 ? QStringLiteral("d7") : QStringLiteral("m1")));
        todo.setRepeatingStartDate(created);
        todo.setRepeatingCount(12);
    }
    if (index % 3 == 2) {
        todo.setIsCompleted(true);
        todo.setCompletionDate(created.addSecs(7200));
    }
    if (index % 13 == 0)
        todo.setPriority(10);
    if (index % 17 == 0)
        todo.setComments(RichText(QStringLiteral("Comment on item %1").arg(index)));
}

// Appends `lists` lists of 1,000 todos to the database; the first `visible` of them are shown,
// side by side in rows over a 1280 x 800 screen (y up), the others hidden.
inline void generate(QuiloraData &db, int lists, int visible = -1)
{
    const QDateTime base(QDate(2025, 1, 6), QTime(9, 0), Qt::UTC);
    for (int l = 0; l < lists; ++l) {
        auto list = db.createTodoList(guid(0x11570000u, quint64(l)));
        list->setTitle(QStringLiteral("List %1").arg(l));
        list->setLastUsedFrame(QRectF(20 + (l % 4) * 300, 400 - (l / 4 % 2) * 390, 260, 380));
        list->setBackgroundColor(0xFDF498);
        list->setIsVisible(visible < 0 || l < visible);
        int index = 0;
        const auto make = [&](const std::shared_ptr<TodoData> &parent) {
            auto todo = db.createTodo(guid(0x70D00000u + quint32(l), quint64(index)));
            fillTodo(*todo, l, index++, base);
            treelinks::append(todo, list, parent);
            return todo;
        };
        for (int t = 0; t < kTopLevelTodos; ++t) {
            auto top = make(nullptr);
            for (int s = 0; s < 3; ++s) {
                auto sub = make(top);
                for (int g = 0; g < 2; ++g)
                    make(sub);
            }
        }
    }
}

} // namespace generated
