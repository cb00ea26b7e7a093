/*
 * Picks the first unused numbered title and a matching pair of colours for a list, and writes them
 * straight into the list object.
 */
#include "TodoListNaming.h"

#include "model/QuiloraData.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoListData.h"

#include <QCoreApplication>
#include <QSet>

QString TodoListNaming::newListTitle(const QStringList &takenTitles)
{
    const QSet<QString> taken(takenTitles.cbegin(), takenTitles.cend());
    const QString pattern = QCoreApplication::translate("TodoUIController", "To-do List #%1");
    // Each title takes at most one number, so the search ends within size() + 1 steps.
    for (qint64 n = 1;; ++n) {
        // With "#1" and "#3" taken, n = 1 is refused and n = 2 is returned, so gaps are filled
        // first. The pattern is translated, so only titles worded as in the current language can
        // collide.
        const QString candidate = pattern.arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

void TodoListNaming::nameAndColourNewList(TodoListData &list, const QuiloraData &database, const TodoPreferences *prefs)
{
    QStringList titles;
    for (const auto &existing : database.lists())
        titles.append(existing->title());
    list.setTitle(newListTitle(titles));
    const ColorInt background = TodoDefaultAppearance::colorForNewList(prefs);
    list.setBackgroundColor(background);
    list.setFontColor(TodoDefaultAppearance::textColorForBackground(background));
}
