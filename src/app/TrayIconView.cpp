/*
 * Shows the tray icon and carries out what TrayIconClicks decides. An activation runs through
 * onActivated and handleClick to apply, which acts at once or leaves one action waiting for the
 * double-click interval. The picture, the tool tip and the click preferences are pulled through
 * hooks, so the owner calls redraw or refreshToolTip after its values change.
 */
#include "TrayIconView.h"

#include "QuiloraVersion.h"
#include "TrayIconImage.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QPixmap>

TrayIconView::TrayIconView(Hooks hooks, QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_tray(new QSystemTrayIcon(this))
    , m_menu(menu)
{
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, [this] {
        // The action is taken out before it runs, so it cannot run twice and may itself schedule
        // another one.
        if (auto action = std::exchange(m_pendingAction, {}))
            action();
    });
    connect(m_tray, &QSystemTrayIcon::activated, this, &TrayIconView::onActivated);
    // The tray shows the menu on a right click by itself, on every kind of tray.
    m_tray->setContextMenu(menu);
    if (menu)
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // Closing the menu ends the highlight that the click switched on.
            m_clicked = false;
            redraw();
        });
    refreshToolTip();
    // A theme switch arrives as a new application palette.
    qApp->installEventFilter(this);
    // The icon is set before show, because a QSystemTrayIcon needs one to be visible.
    redraw();
    m_tray->show();
}

TrayIconView::~TrayIconView()
{
    m_tray->hide();
}

void TrayIconView::setMenu(QMenu *menu)
{
    m_menu = menu;
    m_tray->setContextMenu(menu);
}

void TrayIconView::refreshToolTip()
{
    QString tip = QStringLiteral("Quilora %1").arg(quiloraVersion());
    // Each hook may be unset and is tested before it is called.
    const QString note = m_hooks.note ? m_hooks.note() : QString();
    if (!note.isEmpty())
        tip += QLatin1Char('\n') + note;
    m_tray->setToolTip(tip);
}

bool TrayIconView::isDarkMode()
{
    // Judges by the application's window colour: a lightness of 32 counts as dark, 240 as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void TrayIconView::redraw()
{
    const bool colored = m_hooks.coloredIcon && m_hooks.coloredIcon();
    // Without the hook the count is -1, which draws no number.
    const int count = m_hooks.badgeNumber ? m_hooks.badgeNumber() : -1;
    m_look = TrayIconImage::lookFor(colored, isDarkMode(), m_clicked);
    QIcon icon;
    // Several sizes are painted so that the desktop can take a fitting one instead of scaling a
    // single picture.
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(TrayIconImage::paint(m_look, count, size)));
    m_tray->setIcon(icon);
}

bool TrayIconView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        redraw();
    // The event is passed on, so the palette change still reaches the application.
    return QObject::eventFilter(watched, event);
}

void TrayIconView::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The activated signal carries no key state, so the keys are asked for here.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    TrayIconClicks::Modifiers modifiers;
    modifiers.ctrl = keys.testFlag(Qt::ControlModifier);
    modifiers.meta = keys.testFlag(Qt::MetaModifier);
    switch (reason) {
    case QSystemTrayIcon::Trigger: handleClick(modifiers, 1); break;
    case QSystemTrayIcon::DoubleClick: handleClick(modifiers, 2); break;
    case QSystemTrayIcon::Context: // the tray opened the menu itself
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown: break;
    }
}

void TrayIconView::handleClick(TrayIconClicks::Modifiers modifiers, int clickCount)
{
    // Kept because a delayed left click runs after the interval, when the keys may already be
    // released.
    m_modifiers = modifiers;
    const auto prefs = m_hooks.preferences ? m_hooks.preferences() : TrayIconClicks::Preferences();
    const bool onScreen = m_hooks.listsOnScreen && m_hooks.listsOnScreen();
    apply(TrayIconClicks::click(prefs, modifiers, clickCount, onScreen));
}

void TrayIconView::apply(const TrayIconClicks::Outcomes &outcomes)
{
    using Outcome = TrayIconClicks::Outcome;
    for (const Outcome outcome : outcomes) {
        switch (outcome) {
        case Outcome::Highlight: m_clicked = true; redraw(); break;
        case Outcome::Unhighlight: m_clicked = false; redraw(); break;
        case Outcome::LeftClick: leftClickAction(); break;
        case Outcome::DoubleClick: doubleClickAction(); break;
        case Outcome::ShowMenu: rightClickAction(); break;
        case Outcome::CancelPending:
            // The timer is stopped along with clearing the action, so nothing is left to fire.
            m_pending.stop();
            m_pendingAction = {};
            break;
        case Outcome::LeftClickAfterInterval:
            // Only one action can wait: a new one replaces the old, and start begins the interval
            // afresh.
            m_pendingAction = [this] { leftClickAction(); };
            m_pending.start(QApplication::doubleClickInterval());
            break;
        case Outcome::ShowMenuAfterInterval:
            m_pendingAction = [this] { rightClickAction(); };
            m_pending.start(QApplication::doubleClickInterval());
            break;
        }
    }
}

// Runs the waiting action now instead of at the timeout. Does nothing when the timer is not
// running, and stops it first so that the timeout does not follow.
void TrayIconView::firePendingAction()
{
    if (!m_pending.isActive())
        return;
    m_pending.stop();
    if (auto action = std::exchange(m_pendingAction, {}))
        action();
}

void TrayIconView::leftClickAction()
{
    m_clicked = false;
    redraw();
    // Asked again rather than taken from the click, since the lists may have been shown or hidden
    // during the interval.
    const bool onScreen = m_hooks.listsOnScreen && m_hooks.listsOnScreen();
    if (m_hooks.leftClick)
        m_hooks.leftClick(TrayIconClicks::leftClickAction(m_modifiers, onScreen));
}

void TrayIconView::doubleClickAction()
{
    m_clicked = false;
    redraw();
    const auto prefs = m_hooks.preferences ? m_hooks.preferences() : TrayIconClicks::Preferences();
    if (m_hooks.doubleClick)
        m_hooks.doubleClick(TrayIconClicks::doubleClickAction(prefs));
}

void TrayIconView::rightClickAction()
{
    // A menu that is already open stays where it is.
    if (m_menu && !m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}
