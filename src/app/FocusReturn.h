#pragma once

#include <QPointer>
#include <QWidget>

// Without a window manager nobody gives the keyboard back when a modal dialog closes: X leaves it
// on the root window and the notes' keys do nothing until a click. Held around a dialog, this
// gives the keys back to the window that had them, or, when that note has gone meanwhile (the
// dialog asked to delete it), to another shown note.
class FocusReturn
{
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

    // The window to give the keys back to: the remembered one while shown, else a shown note;
    // none when a shown window of the program has the keys already.
    static QWidget *windowToActivate(QWidget *remembered);

private:
    QPointer<QWidget> m_window;
};
