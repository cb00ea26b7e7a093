#pragma once

#include <QAccessible>

namespace AccessibleFactories {

// Qt keeps every factory it is given and asks each in turn for every object, so one given
// twice would answer twice: each is installed once however often its users ask.
void installOnce(QAccessible::InterfaceFactory factory);

} // namespace AccessibleFactories
