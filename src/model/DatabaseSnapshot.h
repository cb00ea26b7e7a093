#pragma once

#include "TodoData.h"
#include "TodoListData.h"
#include "platform/Plist.h"

#include <QVariantMap>
#include <atomic>
#include <memory>
#include <vector>

class QuiloraData;

// What the database file holds, copied from the model so that the file can be made and written
// on another thread while the model goes on changing. Taking it shares each todo's block of stored
// fields (a todo copies its block before changing it while shared), which is far cheaper than
// making the records; the records are made from it only as the writer reaches them.
class DatabaseSnapshot : public std::enable_shared_from_this<DatabaseSnapshot>
{
public:
    // Main thread.
    static std::shared_ptr<DatabaseSnapshot> take(const QuiloraData &database);

    // The database's dictionary (the bytes QuiloraData::saveToDeferredDictionary() gives), for
    // one writer on any thread. Once cancelled, its parts can no longer be made, so writing it fails.
    plist::DeferredDictionary dictionary() const;
    // Any thread.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // Main thread, once written: the todos keep the RTF made for their texts while writing, so the
    // next save need not make it again. A few milliseconds of it now, the rest a slice per turn of
    // the event loop: a large database's texts would otherwise hold up the notes.
    void handBackRtf() const;

private:
    DatabaseSnapshot() = default;

    QVariantMap m_entries; // everything but the lists
    mutable std::vector<std::shared_ptr<const TodoListData::Stored>> m_lists; // let go once written
    std::atomic_bool m_cancelled = false;
    mutable std::vector<TodoData::MadeRtf> m_madeRtf; // by the writing thread
    mutable size_t m_handedBack = 0;

    void handBackSlice() const;
};
