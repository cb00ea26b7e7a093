/*
 * Cuts a list's GUID order into pieces and reuses equal pieces of the order taken before.
 * fromGuids() closes a piece at an end mark or at the size limit, looks it up in the shared Pieces
 * and finally hands over its own pieces for the next call. guids() joins them again.
 */
#include "TodoOrder.h"

namespace {

constexpr size_t kBoundaryMask = 31; // a piece ends after about one GUID in 32

bool endsPiece(const Guid &guid)
{
    return (qHash(guid) & kBoundaryMask) == 0;
}

size_t pieceHash(const QList<Guid> &guids)
{
    // Each step is seeded with the last hash, so the order of the GUIDs counts.
    size_t hash = 0;
    for (const Guid &guid : guids)
        hash = qHashMulti(hash, guid);
    return hash;
}

} // namespace

TodoOrder::PiecePtr TodoOrder::Pieces::find(const QList<Guid> &guids, size_t hash) const
{
    const PiecePtr found = m_byHash.value(hash);
    // Two pieces can have the same hash; comparing the GUIDs prevents sharing the wrong one.
    return found && found->guids == guids ? found : PiecePtr();
}

void TodoOrder::Pieces::keep(const QList<PiecePtr> &pieces)
{
    m_byHash.clear();
    for (const PiecePtr &piece : pieces)
        m_byHash.insert(piece->hash, piece);
}

TodoOrder TodoOrder::fromGuids(const QStringList &guids, Pieces *shared)
{
    TodoOrder order;
    QList<Guid> current;
    const auto close = [&] {
        if (current.isEmpty())
            return;
        const size_t hash = pieceHash(current);
        PiecePtr piece = shared ? shared->find(current, hash) : PiecePtr();
        if (!piece) {
            auto *made = new Piece;
            made->guids = std::move(current);
            made->guids.squeeze();
            made->hash = hash;
            piece = PiecePtr(made);
            order.m_madeBytes += qsizetype(sizeof(Piece)) + made->guids.size() * qsizetype(sizeof(Guid));
        }
        order.m_pieces.append(piece);
        current = QList<Guid>();
    };
    for (const QString &text : guids) {
        current.append(Guid(text));
        if (endsPiece(current.last()) || current.size() >= kMaximumPieceSize)
            close();
    }
    // The last GUIDs seldom end in a mark, so the rest is closed here.
    close();
    order.m_pieces.squeeze();
    // Done after the last look-up, because keep() drops the earlier pieces.
    if (shared)
        shared->keep(order.m_pieces);
    return order;
}

QStringList TodoOrder::guids() const
{
    QStringList result;
    result.reserve(size());
    for (const PiecePtr &piece : m_pieces)
        for (const Guid &guid : piece->guids)
            result.append(guid.toString());
    return result;
}

qsizetype TodoOrder::size() const
{
    qsizetype count = 0;
    for (const PiecePtr &piece : m_pieces)
        count += piece->guids.size();
    return count;
}

qsizetype TodoOrder::approximateBytes() const
{
    return qsizetype(sizeof(TodoOrder)) + m_pieces.size() * qsizetype(sizeof(PiecePtr)) + m_madeBytes;
}
