#pragma once

#include "model/ColorInt.h"

#include <QFont>
#include <QList>
#include <optional>

class TodoListData;

// What the list settings panel needs of the application: the list commands, each one undo step
// and saved, and the colours it offers.
class TodoListSettingsHost
{
public:
    virtual ~TodoListSettingsHost() = default;

    virtual void changeBackgroundColor(TodoListData &list, ColorInt color) = 0;
    virtual void changeTextColor(TodoListData &list, ColorInt color) = 0;
    // None gives the list the default font again.
    virtual void changeFont(TodoListData &list, const std::optional<QFont> &font) = 0;
    virtual void switchHideCompleted(TodoListData &list) = 0;
    virtual void switchShowRepeating(TodoListData &list) = 0;
    virtual void switchFloating(TodoListData &list) = 0;
    virtual void switchTranslucent(TodoListData &list) = 0;

    virtual QList<ColorInt> backgroundColorSamples() const = 0;
    virtual QList<ColorInt> textColorSamples() const = 0;
};
