#pragma once

#include "platform/Guid.h"

#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QStringList>

// The order of a list's todos (their GUIDs in pre-order) as an undo record keeps it: held in
// pieces that the orders kept of one list share. A piece ends after a GUID whose hash ends in five
// zero bits (or after 128 GUIDs), so where a piece ends depends only on the GUIDs around it:
// inserting, deleting or moving a few todos makes new only the pieces around them. A long session
// of additions to a large list then keeps, step after step, what each step changed rather than the
// whole order again. Immutable once made.
class TodoOrder
{
public:
    struct Piece : QSharedData
    {
        QList<Guid> guids;
        size_t hash = 0;
    };
    using PiecePtr = QExplicitlySharedDataPointer<const Piece>;

    // The pieces of the order taken last of one list, for the next one to share.
    class Pieces
    {
    public:
        PiecePtr find(const QList<Guid> &guids, size_t hash) const;
        void keep(const QList<PiecePtr> &pieces);
        void clear() { m_byHash.clear(); }

    private:
        QHash<size_t, PiecePtr> m_byHash;
    };

    static constexpr qsizetype kMaximumPieceSize = 128;

    TodoOrder() = default;
    // The order of the GUIDs; pieces equal to those in `shared` are shared with them, and `shared`
    // then holds this order's pieces.
    static TodoOrder fromGuids(const QStringList &guids, Pieces *shared = nullptr);

    QStringList guids() const;
    qsizetype size() const;
    const QList<PiecePtr> &pieces() const { return m_pieces; }
    // Bytes the order holds, about: the pieces made for it, not those it shares with the order
    // kept before it.
    qsizetype approximateBytes() const;

    friend bool operator==(const TodoOrder &a, const TodoOrder &b) { return a.guids() == b.guids(); }

private:
    QList<PiecePtr> m_pieces;
    qsizetype m_madeBytes = 0;
};

Q_DECLARE_METATYPE(TodoOrder)
