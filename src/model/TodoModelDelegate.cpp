#include "TodoModelDelegate.h"

#include "ColorInt.h"
#include "TodoData.h"
#include "TodoListData.h"

namespace {
TodoModelDelegate *installedDelegate = nullptr;
}

QColor TodoModelDelegate::defaultTextColorForTodo(const TodoData &todo) const
{
    if (todo.fontColor() != kColorNotSet)
        return colorFromInt(todo.fontColor());
    if (const auto list = todo.list(); list && list->fontColor() != kColorNotSet)
        return colorFromInt(list->fontColor());
    return QColor(Qt::black);
}

TodoModelDelegate &TodoModelDelegate::current()
{
    static TodoModelDelegate defaultDelegate;
    return installedDelegate ? *installedDelegate : defaultDelegate;
}

void TodoModelDelegate::setCurrent(TodoModelDelegate *delegate)
{
    installedDelegate = delegate;
}
