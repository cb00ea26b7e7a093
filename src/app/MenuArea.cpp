/*
 * Keeps a table of command names and handlers, and builds menu items that run them. A command has
 * to be defined before an item is made for it, because connectItem looks the handler up by name at
 * that moment. The static helpers need no area and work on any menu.
 */
#include "MenuArea.h"

#include <QCoreApplication>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

const char *const kCommandProperty = "menuCommand";

void setTag(QAction *item, int tag)
{
    if (tag != 0)
        item->setData(tag);
}

} // namespace

MenuArea::MenuArea(const char *title, Binder binder)
    : m_title(title)
    , m_binder(std::move(binder))
{
}

MenuArea::~MenuArea() = default;

MenuArea::ItemOptions MenuArea::tagged(int tag, bool checkable)
{
    ItemOptions options;
    options.tag = tag;
    options.checkable = checkable;
    return options;
}

MenuArea::ItemOptions MenuArea::keyed(const QKeySequence &key, int tag, bool checkable)
{
    ItemOptions options = tagged(tag, checkable);
    options.keys = {key};
    return options;
}

void MenuArea::define(const char *command, Method method)
{
    const QByteArray name(command);
    Q_ASSERT(!m_handlers.contains(name));
    // Without a binder the command is still known, so its items stay enabled but do nothing.
    // m_order keeps the order of definition, which the hash does not.
    m_handlers.insert(name, m_binder ? m_binder(command, method) : Handler());
    m_order.append(name);
}

QMenu *MenuArea::addMenuTo(QMenu *mainMenu)
{
    // Allowed once per area. The virtual fill is called here, not in the constructor, where the
    // subclass's version could not be reached; m_menu is already set when it runs.
    Q_ASSERT(!m_menu);
    m_menu = addSubmenu(mainMenu, m_title);
    fill(m_menu);
    return m_menu;
}

bool MenuArea::hasCommand(const char *command) const
{
    return m_handlers.contains(QByteArray(command));
}

void MenuArea::connectItem(QAction *item, const char *command) const
{
    const auto found = m_handlers.constFind(QByteArray(command));
    if (found == m_handlers.constEnd()) {
        qWarning("Warning! The menu %s has no command %s", m_title, command);
        item->setEnabled(false);
        return;
    }
    item->setProperty(kCommandProperty, QByteArray(command));
    // The item gets its own copy of the handler, so a click does not go back to the table. Connect
    // an item only once: a second call would add a handler, not replace the first.
    const Handler handler = found.value();
    QObject::connect(item, &QAction::triggered, item, [handler, item] {
        if (handler)
            handler(item);
    });
}

QAction *MenuArea::addItem(QMenu *menu, const char *command, const char *title, const ItemOptions &options) const
{
    QAction *item = menu->addAction(localized(title));
    connectItem(item, command);
    setTag(item, options.tag);
    item->setCheckable(options.checkable);
    if (!options.keys.isEmpty()) {
        item->setShortcuts(options.keys);
        // Shortcuts work in every window of the program, as a main menu's do.
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    return item;
}

QWidgetAction *MenuArea::addViewItem(QMenu *menu, const char *command, const char *title, int tag) const
{
    // The view (the swatch grid) lives in a host that stays in the menu, so the grid can be
    // replaced while the menu keeps the item.
    // The grid shows no title of its own: a heading above it says what its colours are for.
    QAction *heading = menu->addAction(localized(title));
    heading->setEnabled(false);
    // The menu owns the item as its parent, and the item takes ownership of the host through
    // setDefaultWidget.
    auto *item = new QWidgetAction(menu);
    item->setText(localized(title));
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    item->setDefaultWidget(host);
    connectItem(item, command);
    setTag(item, tag);
    menu->addAction(item);
    return item;
}

QString MenuArea::commandOf(const QAction *item)
{
    // A null item and one that was never connected both give an empty string.
    return item ? QString::fromLatin1(item->property(kCommandProperty).toByteArray()) : QString();
}

QString MenuArea::localized(const char *english)
{
    return QCoreApplication::translate("Quilora", english);
}

QAction *MenuArea::addSeparator(QMenu *menu, int tag)
{
    QAction *separator = menu->addSeparator();
    setTag(separator, tag);
    return separator;
}

// With S for a separator and A, B for shown items, S A S S B S ends as A S B: the first has no
// item before it, the second waits until B shows it, the third finds one already waiting, and the
// last has no item after it. Hidden items count as absent.
void MenuArea::hideRedundantSeparators(QMenu *menu)
{
    QAction *waiting = nullptr; // the first separator after an item, shown once an item follows
    bool itemBefore = false;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            // Hiding each one first makes the result independent of earlier calls, so this can run
            // again after entries change.
            action->setVisible(false);
            if (itemBefore && !waiting)
                waiting = action;
        } else if (action->isVisible()) {
            if (waiting)
                waiting->setVisible(true);
            waiting = nullptr;
            itemBefore = true;
        }
    }
}

QMenu *MenuArea::addSubmenu(QMenu *parent, const char *title, int tag)
{
    auto *submenu = new QMenu(localized(title), parent);
    parent->addMenu(submenu);
    // The parent lists the submenu by its menu action, so the tag has to sit there to be found
    // among the parent's actions.
    setTag(submenu->menuAction(), tag);
    return submenu;
}
