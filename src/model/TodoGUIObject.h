#pragma once

#include <QColor>
#include <QFont>
#include <optional>

// What the model asks of the view that shows one of its objects: a list's window or a todo's
// row. Model objects hold their view weakly (a QPointer<QObject>) and reach this interface with
// dynamic_cast, so a view that went away simply reads as none. Every operation is optional; a
// view overrides those that concern it.
class TodoGUIObject
{
public:
    virtual ~TodoGUIObject() = default;

    // Both kinds.
    virtual void setupFromData() {}                    // refresh everything from the model
    // No font means the text keeps its fonts.
    virtual void changeFontTo(const std::optional<QFont> &font) { Q_UNUSED(font); }

    // A todo's row.
    virtual void setIgnoreTextChanges(bool ignore) { Q_UNUSED(ignore); } // suspend write-back
    // Gives the editor's whole text one colour and re-derives its display-only attributes.
    virtual void recolorText(const QColor &color) { Q_UNUSED(color); }
    virtual void setupTodoText() {}
    virtual void setupComments() {}
    virtual void setupReminder() {}
    virtual void setupDueDate() {}
    virtual void setupRepeating() {}
    virtual void layout() {}

    // A list's window.
    virtual void setupTitle() {}
    virtual void setupFloating() {}
    virtual void setupOpacity() {}
    virtual void setupRolledUp() {}
    virtual void setupFontColor() {}
    virtual void setupBackgroundColor() {}
    virtual void setupBackgroundImage() {}
    virtual void pickupPosition() {}                   // place the window from the list's frames
    virtual void show() {}
    virtual void hide() {}
    virtual void reloadTodoData() {}
    virtual void layoutItems() {}
};
