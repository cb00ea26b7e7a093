#include "TodoListNaming.h"

#include <QCoreApplication>
#include <QSet>

QString TodoListNaming::newListTitle(const QStringList &takenTitles)
{
    const QSet<QString> taken(takenTitles.cbegin(), takenTitles.cend());
    const QString pattern = QCoreApplication::translate("TodoUIController", "To-do List #%1");
    // Each title takes at most one number, so the search ends within size() + 1 steps.
    for (qint64 n = 1;; ++n) {
        const QString candidate = pattern.arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}
