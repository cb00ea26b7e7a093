#pragma once

#include "TrayIconClicks.h"
#include "TrayIconImage.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

class QMenu;

// The tray icon: draws the note with the badge count and turns clicks into actions through
// TrayIconClicks. The actions and the values it reads come from its owner.
class TrayIconView : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<TrayIconClicks::Preferences()> preferences;
        std::function<bool()> coloredIcon;
        std::function<int()> badgeNumber;
        std::function<bool()> listsOnScreen;
        std::function<void(TrayIconClicks::LeftAction)> leftClick;
        std::function<void(TrayIconClicks::DoubleAction)> doubleClick;
        // A line the tool tip shows under the program's name (what keeps syncing from working).
        std::function<QString()> note;
    };

    TrayIconView(Hooks hooks, QMenu *menu, QObject *parent = nullptr);
    ~TrayIconView() override;

    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu);
    // The tool tip again, with the note as it is now.
    void refreshToolTip();
    bool isHighlighted() const { return m_clicked; }
    // Paints the icon again (badge count, colour preference, light or dark panel). A switch of the
    // desktop between light and dark themes repaints it by itself.
    void redraw();
    // The variant the icon was last painted in.
    const TrayIconImage::Look &shownLook() const { return m_look; }
    // The press and release the tray reported, with the keys held then.
    void handleClick(TrayIconClicks::Modifiers modifiers, int clickCount);
    bool hasPendingAction() const { return m_pending.isActive(); }
    // Runs what waits for the double-click interval now (tests).
    void firePendingAction();

    static bool isDarkMode();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void apply(const TrayIconClicks::Outcomes &outcomes);
    void leftClickAction();
    void doubleClickAction();
    void rightClickAction();

    Hooks m_hooks;
    QSystemTrayIcon *m_tray;
    QPointer<QMenu> m_menu;
    QTimer m_pending;
    std::function<void()> m_pendingAction;
    TrayIconClicks::Modifiers m_modifiers;
    bool m_clicked = false;
    TrayIconImage::Look m_look;
};
