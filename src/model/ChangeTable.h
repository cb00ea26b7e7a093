#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <utility>
#include <vector>

// How an object takes a dictionary of changed keys, as a sync pass brings them: one table of key
// and the entry that reads that key's value into the object's field. An entry reads from the whole
// dictionary (a few keys are read together) and says whether it took the key; a key without an
// entry is not taken. State is what one application shares between its keys: a group of keys
// read once, work left for the end.
template <class Owner, class State>
class ChangeTable
{
public:
    using Apply = std::function<bool(Owner &, State &, const QVariantMap &changes, const QString &key)>;

    // The entry of one key.
    ChangeTable &add(const QString &key, Apply apply)
    {
        m_keys.insert(key, std::move(apply));
        return *this;
    }
    // The entry of every key that begins with prefix and has no entry of its own.
    ChangeTable &addPrefix(const QString &prefix, Apply apply)
    {
        m_prefixes.emplace_back(prefix, std::move(apply));
        return *this;
    }

    // Applies every key of changes, in the dictionary's order; false when one was not taken.
    bool apply(Owner &owner, State &state, const QVariantMap &changes) const
    {
        bool allTaken = true;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            const Apply *entry = find(it.key());
            if (!entry || !(*entry)(owner, state, changes, it.key()))
                allTaken = false;
        }
        return allTaken;
    }

private:
    const Apply *find(const QString &key) const
    {
        if (const auto it = m_keys.constFind(key); it != m_keys.cend())
            return &*it;
        for (const auto &[prefix, apply] : m_prefixes)
            if (key.startsWith(prefix))
                return &apply;
        return nullptr;
    }

    QHash<QString, Apply> m_keys;
    std::vector<std::pair<QString, Apply>> m_prefixes;
};
