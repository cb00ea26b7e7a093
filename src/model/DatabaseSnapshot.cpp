#include "DatabaseSnapshot.h"

#include "QuiloraData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

std::shared_ptr<DatabaseSnapshot> DatabaseSnapshot::take(const QuiloraData &database)
{
    std::shared_ptr<DatabaseSnapshot> snapshot(new DatabaseSnapshot);
    snapshot->m_entries = database.saveEntriesWithoutLists();
    snapshot->m_lists.reserve(database.lists().size());
    for (const auto &list : database.lists())
        snapshot->m_lists.push_back(list->stored());
    return snapshot;
}

plist::DeferredDictionary DatabaseSnapshot::dictionary() const
{
    plist::DeferredDictionary d;
    const auto self = shared_from_this();
    for (size_t i = 0; i < m_lists.size(); ++i) {
        d.insertDeferredParts(QuiloraData::listEntryKey(qsizetype(i)),
                              [self, list = m_lists[i]]() -> std::optional<plist::DeferredDictionary> {
                                  if (self->isCancelled())
                                      return std::nullopt;
                                  return TodoListData::dictionaryOf(list, &self->m_cancelled, &self->m_madeRtf);
                              });
    }
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        d.insert(it.key(), it.value());
    return d;
}

void DatabaseSnapshot::handBackRtf() const
{
    // Written: the todos' blocks are let go first, so that a todo keeping RTF need not copy its
    // block when no one else holds it.
    m_lists.clear();
    handBackSlice();
}

void DatabaseSnapshot::handBackSlice() const
{
    constexpr qint64 SliceNs = 4 * 1000 * 1000;
    QElapsedTimer clock;
    clock.start();
    QCoreApplication *app = QCoreApplication::instance();
    while (m_handedBack < m_madeRtf.size()) {
        // Let go as it is handed back: freeing them all at the end would be a long stretch of its own.
        const TodoData::MadeRtf made = std::move(m_madeRtf[m_handedBack++]);
        if (const auto todo = made.todo.lock())
            todo->keepMadeRtf(made);
        if (app && m_handedBack % 64 == 0 && clock.nsecsElapsed() >= SliceNs) {
            QTimer::singleShot(0, app, [self = shared_from_this()] { self->handBackSlice(); });
            return;
        }
    }
    m_madeRtf.clear();
    m_madeRtf.shrink_to_fit();
}
