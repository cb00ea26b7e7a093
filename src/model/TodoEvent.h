#pragma once

#include "platform/Guid.h"

#include <QDateTime>
#include <QString>

// One upcoming event in the reminder scheduler's queue.
class TodoEvent
{
public:
    enum Type : int {
        Reminder = 0,            // the reminder of a todo
        RepeatingOccurrence = 1, // the due occurrence of a repeating todo
        Rescan = 2,              // a rescan of all todos; no todo
    };

    int eventType() const { return m_eventType; }
    void setEventType(int type) { m_eventType = type; }
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date) { m_date = date; }
    QString todoGuid() const { return m_todoGuid.toString(); }
    void setTodoGuid(const QString &guid) { m_todoGuid = Guid(guid); }
    // The compact form, which the queue keeps: a large database plans thousands of events.
    const Guid &compactTodoGuid() const { return m_todoGuid; }
    void setTodoGuid(const Guid &guid) { m_todoGuid = guid; }

    QString description() const;

private:
    int m_eventType = 0;
    QDateTime m_date;
    Guid m_todoGuid;
};
