#include "TodoEvent.h"

QString TodoEvent::description() const
{
    return QStringLiteral("TodoEvent %1x\ntodoGuid = %2\neventType = %3\ndate = %4")
        .arg(QString::asprintf("%p", static_cast<const void *>(this)), todoGuid())
        .arg(m_eventType)
        .arg(m_date.toString(Qt::ISODate));
}
