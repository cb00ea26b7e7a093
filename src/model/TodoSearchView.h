#pragma once

#include <QString>

// What a list's search asks of its window and rows, beside TodoGUIObject. A view that shows
// search results implements it too; the model reaches it with dynamic_cast, so a view without it
// simply shows no highlight.
class TodoSearchView
{
public:
    virtual ~TodoSearchView() = default;

    // A todo's row.
    virtual void clearSearchHighlight() {}
    virtual void highlightSearchString(const QString &query) { Q_UNUSED(query); }
    virtual void greyOutForSearch() {} // shown only because a descendant matched

    // A list's window.
    virtual bool shouldBeepIfNothingFound() const { return false; }
    virtual void beep() {} // the system beep (the model has no widgets)
};
