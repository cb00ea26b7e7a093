#include "TodoWindowAppearance.h"

#include "TodoItemView.h"
#include "TodoItemsArea.h"
#include "TodoWindow.h"
#include "TodoWindowBottomPanel.h"
#include "TodoWindowFrame.h"
#include "TodoWindowTopPanel.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/AllWorkspaces.h"

#include <QWindow>

// The two cases are not symmetric: any dark text on a dark background is replaced, but on a light
// background only exactly 0xFFFFFF is, so 0xFFFFFE would stay.
std::optional<ColorInt> TodoWindowAppearance::forcedFontColor(ColorInt background, ColorInt text)
{
    if (isColorDark(background) && isColorDark(text))
        return 0xFFFFFF;
    if (!isColorDark(background) && text == 0xFFFFFF)
        return 0x2B2B2B;
    return std::nullopt;
}

double TodoWindowAppearance::opacity(const TodoPreferences &prefs, bool active, bool translucent)
{
    if (active)
        return translucent ? prefs.translucentWindowOpacity() : prefs.activeWindowOpacity();
    return translucent ? prefs.inactiveTranslucentWindowOpacity() : prefs.inactiveWindowOpacity();
}

TodoWindowAppearance::TodoWindowAppearance(TodoWindow &window) : m_window(window) {}

void TodoWindowAppearance::setupTitle()
{
    const auto list = m_window.data();
    const QString title = list ? list->title() : QString();
    m_window.setWindowTitle(title);
    m_window.topPanel()->setTitle(title);
}

void TodoWindowAppearance::setupFontColor()
{
    m_window.topPanel()->setupFontColor();
    for (TodoItemView *row : m_window.todoViews())
        row->setupFontColor();
}

void TodoWindowAppearance::setupBackgroundColor()
{
    const auto list = m_window.data();
    if (!list)
        return;
    const ColorInt background = list->backgroundColor();
    // The forced colour goes into the list itself, not just the display. A dark text colour taken
    // to a dark background and back to a light one becomes 0xFFFFFF and then 0x2B2B2B, not what it
    // was.
    if (const auto forced = forcedFontColor(background, list->fontColor())) {
        list->setFontColor(*forced);
        setupFontColor();
    }
    setupAllIcons();
    for (TodoItemView *row : m_window.todoViews())
        if (const auto todo = row->data(); todo && todo->isUrgent())
            todo->setupFontColor();
    m_window.todoArea()->setBackground(colorFromInt(background), isColorDark(background));
    redrawBackground();
}

void TodoWindowAppearance::setupBackgroundImage()
{
    // Cleared first, so that a list without an image does not keep showing the previous one. A
    // failed load also leaves a null image, and the repaint still follows.
    m_backgroundImage = QImage();
    const auto list = m_window.data();
    if (list && list->backgroundImage()) {
        const QString path = *list->backgroundImage();
        m_backgroundImage = QImage(path);
        if (m_backgroundImage.isNull())
            qWarning("Warning! Failed to load background image for window %s, image path = %s",
                     qUtf8Printable(m_window.windowTitle()), qUtf8Printable(path));
    }
    redrawBackground();
}

void TodoWindowAppearance::redrawBackground()
{
    m_window.frameView()->update();
}

void TodoWindowAppearance::setupFloating()
{
    const auto list = m_window.data();
    const bool floating = list && list->isFloating();
    const Qt::WindowFlags current = m_window.windowFlags();
    // Flags are touched only when they differ, since setWindowFlags hides a window that is
    // showing.
    if (bool(current & Qt::WindowStaysOnTopHint) != floating) {
        const Qt::WindowFlags flags = floating ? current | Qt::WindowStaysOnTopHint : current & ~Qt::WindowStaysOnTopHint;
        if (QWindow *native = m_window.windowHandle()) {
            // Told to the window the desktop already has: made again, the note would leave the
            // screen for a moment, lose the keyboard and close the panels opened from it.
            m_window.overrideWindowFlags(flags);
            // overrideWindowFlags only records the flags in the widget, so the native window has
            // to be told separately.
            native->setFlags(flags);
        } else {
            m_window.setWindowFlags(flags);
        }
    }
    setupShowOnAllWorkspaces();
}

void TodoWindowAppearance::setupShowOnAllWorkspaces()
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    AllWorkspaces::apply(m_window.windowHandle(), prefs && prefs->showListsOnAllWorkspaces());
}

void TodoWindowAppearance::setupOpacity()
{
    const auto list = m_window.data();
    const TodoPreferences *prefs = TodoPreferences::prefs();
    if (!list || !prefs)
        return;
    // The active state is read at this moment, so a change of activation needs another call.
    m_window.setWindowOpacity(opacity(*prefs, m_window.isActiveWindow(), list->isTranslucent()));
}

bool TodoWindowAppearance::useWhiteIcons() const
{
    const auto list = m_window.data();
    return list && isColorDark(list->backgroundColor());
}

void TodoWindowAppearance::setupAllIcons()
{
    const bool white = useWhiteIcons();
    m_window.topPanel()->setUseWhiteIcons(white);
    m_window.bottomPanel()->setUseWhiteIcons(white);
    // The rows get no colour passed in, unlike the two panels.
    for (TodoItemView *row : m_window.todoViews())
        row->setupAllIcons();
}
