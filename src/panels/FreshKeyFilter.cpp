#include "FreshKeyFilter.h"

#include <QKeyEvent>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcKeys, "quilora.alarm.keys", QtWarningMsg)
} // namespace

FreshKeyFilter::FreshKeyFilter(QObject *parent)
    : QObject(parent)
{
}

bool FreshKeyFilter::admits(bool press, int key, bool autoRepeat, quint64 timestamp)
{
    if (!press) {
        m_lastRelease.key = key;
        m_lastRelease.timestamp = timestamp;
        // A release is the end of a press seen here, or of one from before: only the first counts.
        return !autoRepeat && m_pressed.remove(key);
    }
    const bool repeated = autoRepeat || m_pressed.contains(key)
        || (m_lastRelease.key == key && m_lastRelease.timestamp == timestamp);
    if (repeated)
        return false;
    m_pressed.insert(key);
    return true;
}

bool FreshKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool press = event->type() == QEvent::KeyPress;
    // A key event goes to the focused widget, then to its parents: each sees the same event, and
    // the first look decides.
    const Decided seen{int(event->type()), key->key(), key->timestamp(), false};
    if (seen.type != m_last.type || seen.key != m_last.key || seen.timestamp != m_last.timestamp) {
        m_last = seen;
        m_last.admitted = admits(press, key->key(), key->isAutoRepeat(), key->timestamp());
        if (!m_last.admitted)
            qCDebug(lcKeys, "key %s 0x%x%s swallowed: held from before the window appeared",
                    press ? "press" : "release", unsigned(key->key()), key->isAutoRepeat() ? " (repeated)" : "");
    }
    return m_last.admitted ? QObject::eventFilter(watched, event) : true;
}
