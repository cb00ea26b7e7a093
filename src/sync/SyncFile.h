#pragma once

#include "SyncState.h"
#include "platform/Plist.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>

// A computer's file in the sync folder (and the record of its last pass): the state in the
// database file's form, every list, todo and the preferences with a "syncStamps" entry of its
// stamps, and a "syncState" entry naming the computer and holding the tombstones. Any such file
// opens as a backup; a reader that keeps no stamps sees a database.
namespace SyncFile {

inline const QString StampsKey = QStringLiteral("syncStamps");
inline const QString StateKey = QStringLiteral("syncState");

// The bytes of the state as this computer's file. Empty when a todo's fields are not at hand.
QByteArray encode(const SyncState &state, const QString &computer, qint64 writtenMs);

// Reads such a file, or one of the older single-file form (everything in it then counts as held
// before stamps were kept), without making a dictionary of the objects it is not asked for.
class Reader
{
public:
    struct Entry
    {
        SyncFields::Kind kind = SyncFields::Kind::Todo;
        Guid guid;
        SyncStamps stamps;
        quint64 digest = 0;
        Guid list;   // a todo's
        Guid parent; // a todo's
    };
    // Says whether to read the entry's fields.
    using Wanted = std::function<bool(const Entry &)>;
    using Take = std::function<void(const Entry &, const QVariantMap &fields)>;

    Reader();
    ~Reader();
    // False, with the reason, when the bytes are no property list with a dictionary at its root.
    bool open(const QByteArray &bytes, QString *error = nullptr);
    // Written by a computer that keeps stamps.
    bool hasState() const { return m_hasState; }
    QString computer() const { return m_computer; }
    // When the computer wrote it (ms since 1970), 0 when it does not say.
    qint64 writtenMs() const { return m_writtenMs; }
    const QHash<Guid, SyncTombstone> &tombstones() const { return m_tombstones; }
    // What its computer had seen of each computer (SyncState::seen); none from a writer that did
    // not say.
    const std::optional<QHash<QString, qint64>> &seen() const { return m_seen; }
    // What its computer knew of the objects whose last decision waits (SyncState::unsettled).
    const QHash<Guid, QHash<QString, qint64>> &unsettled() const { return m_unsettled; }
    // The lists in the file's order, and the todos of each in the order written (once visited).
    const QList<Guid> &lists() const { return m_lists; }
    const QHash<Guid, QList<Guid>> &todoOrders() const { return m_todoOrders; }
    // Visits every object (lists after their todos, the preferences last). Damaged objects are
    // passed over; damaged() tells how many.
    void visit(const Wanted &wanted, const Take &take);
    int damaged() const { return m_damaged; }

private:
    std::unique_ptr<plist::DeferredReader> m_reader;
    QStringList m_computers;
    QHash<Guid, SyncTombstone> m_tombstones;
    std::optional<QHash<QString, qint64>> m_seen;
    QHash<Guid, QHash<QString, qint64>> m_unsettled;
    QList<Guid> m_lists;
    QHash<Guid, QList<Guid>> m_todoOrders;
    QString m_computer;
    qint64 m_writtenMs = 0;
    bool m_hasState = false;
    int m_damaged = 0;
};

// The state a file holds (a record read back), its todos' fields left in the file (they are read
// when a pass needs them); the clock sees every stamp. False when the file keeps no stamps.
bool loadState(Reader &reader, SyncState &state, SyncClock &clock);

// Gives the state's todos whose fields are not at hand their fields from a record.
void fillMissingTodos(SyncState &state, Reader &record);

// The bytes of stamps with their digest, and back.
QByteArray stampsData(const SyncStamps &stamps, quint64 digest, QStringList &computers);
bool readStampsData(const QByteArray &data, const QStringList &computers, SyncStamps &stamps, quint64 &digest);

} // namespace SyncFile
