/*
 * Registers accessibility factories with Qt, keeping a process-wide list of those already passed
 * on so that a repeated call returns early.
 */
#include "AccessibleFactories.h"

#include <QList>

namespace AccessibleFactories {

void installOnce(QAccessible::InterfaceFactory factory)
{
    static QList<QAccessible::InterfaceFactory> installed;
    if (installed.contains(factory))
        return;
    installed.append(factory);
    QAccessible::installFactory(factory);
}

} // namespace AccessibleFactories
