#include "QuiloraData.h"

#include "DatabaseSnapshot.h"
#include "TodoData.h"
#include "TodoHelpers.h"
#include "TodoListData.h"
#include "TodoNumberedKeys.h"
#include "TodoPreferences.h"
#include "TodoCustomDictionary.h"
#include "TodoAttributedString.h"
#include "TodoDates.h"
#include "TodoModelDelegate.h"
#include "TodoSorter.h"
#include "platform/Clock.h"
#include "platform/WallTime.h"

#include <QCoreApplication>
#include <QSet>
#include <QUuid>
#include <QtDebug>
#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace TCD = TodoCustomDictionary;

namespace {

namespace Key {
const QString version = QStringLiteral("Quilora_version");
const QString windowCount = QStringLiteral("window_count");
const QString defaultWindow = QStringLiteral("defaultWindow");
const QString windowPrefix = QStringLiteral("window_");
const QString preferences = QStringLiteral("preferences");
const QString guid = QStringLiteral("guid");
} // namespace Key

const QString kVersion = QStringLiteral("2.0.3");

void warn(const QString &message)
{
    qWarning("%s", qUtf8Printable(message));
}

// A duplicate's window frame: the original's, unrolled when the original is rolled up (so the
// copy, which is not, gets a whole window with the same top edge), moved 22 points right and
// 22 points down in y-up coordinates.
QRectF duplicatedFrame(const QRectF &frame, bool rolledUp, const QSizeF &unrolledSize)
{
    QRectF r = frame;
    // In y-up coordinates the top edge is y plus height. A rolled-up frame at y 500, 20 high, with
    // an unrolled height of 300 gives y 500 + 20 - 300 = 220, so the top stays at 520 before the
    // shift.
    if (rolledUp)
        r = QRectF(frame.x(), frame.y() + frame.height() - unrolledSize.height(), unrolledSize.width(),
                   unrolledSize.height());
    return r.translated(22, -22);
}

// The integer at the start of the text after leading spaces, as a scanner reads it; saturated.
std::optional<qint64> scanInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        // Held at 2147483648 after each digit, so a long run of digits cannot overflow. That is
        // one more than the largest int, which lets the smallest int come out exactly once
        // negated; the clamp at the end brings a positive value back into range.
        value = std::min<qint64>(value * 10 + (text[i].unicode() - '0'), std::numeric_limits<int>::max() + qint64(1));
        ++i;
    }
    // A sign or spaces without a digit after them count as no number, not as 0.
    if (i == digitsStart)
        return std::nullopt;
    value = negative ? -value : value;
    return std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

} // namespace

std::shared_ptr<TodoData> QuiloraData::createTodo(const QString &text)
{
    // A GUID the file still holds is its todo's: the file's todos are registered first, and so are
    // a packed list's.
    readAllLists();
    const Guid guid(text);
    todoOfPackedList(guid);
    auto todo = std::make_shared<TodoData>();
    todo->setGuid(guid);
    m_todosHash.insert(guid, todo);
    return todo;
}

std::shared_ptr<TodoData> QuiloraData::createTodoUnlessRegistered(const Guid &guid, const plist::ReadRecord &record)
{
    // One look-up of the GUID, which counts when a database of many todos is read.
    std::shared_ptr<TodoData> &registered = m_todosHash[guid];
    if (registered)
        return nullptr;
    auto todo = TodoData::fromRecord(guid, record);
    registered = todo;
    return todo;
}

std::shared_ptr<TodoData> QuiloraData::createNewTodo()
{
    return createTodo(newGuidString());
}

std::shared_ptr<TodoData> QuiloraData::todoWithGuid(const QString &guid) const
{
    return todoWithGuid(Guid(guid));
}

std::shared_ptr<TodoData> QuiloraData::todoWithGuid(const Guid &guid) const
{
    // Which waiting list holds the GUID is not known, so all of them are read. While a list is
    // being read this does nothing, and the look-up sees what is registered so far and the packed
    // lists.
    readAllLists();
    if (auto found = m_todosHash.value(guid))
        return found;
    return todoOfPackedList(guid);
}

void QuiloraData::deleteTodo(const TodoData &todo)
{
    // A damaged file can hold two todos under one GUID; deleting one must not unregister the other.
    const auto it = m_todosHash.constFind(todo.compactGuid());
    if (it != m_todosHash.cend() && it->get() == &todo)
        m_todosHash.erase(it);
}

std::shared_ptr<TodoListData> QuiloraData::createTodoList(const QString &guid)
{
    auto list = std::make_shared<TodoListData>();
    list->setDatabase(weak_from_this());
    // Set before addToDatabase(), which files the list under the GUID it has at that moment.
    list->setGuid(guid);
    addToDatabase(list);
    return list;
}

std::shared_ptr<TodoListData> QuiloraData::createNewTodoList()
{
    return createTodoList(newGuidString());
}

void QuiloraData::addToDatabase(const std::shared_ptr<TodoListData> &list)
{
    if (!list)
        return;
    // A second list with the same GUID would replace the first in the hash while both stay in
    // m_lists; load() hands out a new GUID to prevent that.
    m_listsHash.insert(list->guid(), list);
    m_lists.append(list);
    if (!defaultList())
        m_defaultList = list;
}

std::shared_ptr<TodoListData> QuiloraData::todoListWithGuid(const QString &guid) const
{
    return m_listsHash.value(guid);
}

void QuiloraData::deleteTodoList(TodoListData &list)
{
    // The hash and m_lists may hold the last references, and the list is still used after it has
    // left the hash.
    const auto keepAlive = list.shared_from_this();
    for (const auto &todo : list.allTodos())
        deleteTodo(*todo);
    if (defaultList().get() == &list)
        m_defaultList.reset();
    const auto it = m_listsHash.constFind(list.guid());
    if (it != m_listsHash.cend() && it->get() == &list)
        m_listsHash.erase(it);
    m_lists.removeIf([&list](const std::shared_ptr<TodoListData> &l) { return l.get() == &list; });
    if (!defaultList() && !m_lists.isEmpty())
        m_defaultList = m_lists.first();
}

void QuiloraData::linkRepeatingParentsNamed(const QSet<Guid> &guids)
{
    if (guids.isEmpty())
        return;
    for (const auto &list : m_lists)
        for (const auto &todo : list->allTodos())
            if (const Guid &named = todo->compactRepeatingParentGuid(); !named.isEmpty() && guids.contains(named))
                todo->setRepeatingParent(todoWithGuid(named));
}

void QuiloraData::moveList(const TodoListData &list, qsizetype index)
{
    const auto it = std::find_if(m_lists.cbegin(), m_lists.cend(), [&list](const auto &l) { return l.get() == &list; });
    if (it == m_lists.cend())
        return;
    const qsizetype from = it - m_lists.cbegin();
    // An index outside the range goes to the nearest end: among four lists, 9 means the last place
    // and -1 the first.
    m_lists.move(from, std::clamp<qsizetype>(index, 0, m_lists.size() - 1));
}

// ---- The whole-database dictionary

QVariantMap QuiloraData::allListsDictionary() const
{
    QVariantMap d;
    for (qsizetype i = 0; i < m_lists.size(); ++i) {
        const auto &list = m_lists[i];
        try {
            // A list that throws is left out and the others keep their numbers, so the result may
            // hold window_0 and window_2 without window_1.
            d.insert(Key::windowPrefix + QString::number(i), list->saveToDictionary());
        } catch (const std::exception &) {
            warn(QStringLiteral("Error saving list %1!").arg(list->title()));
        }
    }
    return d;
}

QVariantMap QuiloraData::saveToDictionary() const
{
    return saveToDeferredDictionary().toMap();
}

plist::DeferredDictionary QuiloraData::saveToDeferredDictionary() const
{
    // A save on the spot takes the same way as one written on another thread, so both give the
    // same content.
    return DatabaseSnapshot::take(*this)->dictionary();
}

QVariantMap QuiloraData::saveEntriesWithoutLists() const
{
    QVariantMap d;
    d.insert(Key::version, kVersion);
    d.insert(Key::windowCount, QVariant(qint64(m_lists.size())));
    const auto defaultOne = defaultList();
    // load() finds the default list again by this GUID and falls back on the first list when none
    // matches.
    d.insert(Key::defaultWindow, defaultOne ? defaultOne->guid() : QStringLiteral(""));
    if (const TodoPreferences *prefs = TodoPreferences::prefs())
        d.insert(Key::preferences, prefs->saveToDictionary());
    return d;
}

QString QuiloraData::listEntryKey(qsizetype index)
{
    return Key::windowPrefix + QString::number(index);
}

bool QuiloraData::loadFromDictionary(const QVariantMap &d)
{
    plist::DeferredReader reader;
    reader.open(d);
    load(reader);
    return true;
}

bool QuiloraData::loadFromDeferredReader(plist::DeferredReader &reader)
{
    load(reader);
    return !reader.failed();
}

bool QuiloraData::loadInSteps(std::unique_ptr<plist::DeferredReader> &reader, const ReadAtOnce &readAtOnce,
                              const AllRead &allRead)
{
    load(*reader, &readAtOnce);
    // Asked before the reader may be moved away. It covers what was read so far; damage met in the
    // lists read later is for allRead to find in the reader it is given.
    const bool read = !reader->failed();
    if (!m_listsToRead.empty()) {
        m_reader = std::move(reader);
        m_allRead = allRead;
    }
    return read;
}

void QuiloraData::readTodosOf(const TodoListData &list) const
{
    // Unpacking is allowed even while another list is being read, since it works from records in
    // memory. Reading a list of the file is not, hence the order of these two tests.
    if (list.m_packed) {
        unpackList(const_cast<TodoListData &>(list));
        return;
    }
    if (m_readingList)
        return;
    const auto found = std::find_if(m_listsToRead.cbegin(), m_listsToRead.cend(),
                                    [&list](const ListToRead &left) { return left.list.lock().get() == &list; });
    if (found != m_listsToRead.cend())
        const_cast<QuiloraData *>(this)->readListAt(size_t(found - m_listsToRead.cbegin()));
}

bool QuiloraData::readNextList() const
{
    // False means either that nothing is left or that a read is under way. The loop in
    // readAllLists() ends in both cases, and otherwise each turn takes one entry out.
    if (m_readingList || m_listsToRead.empty())
        return false;
    const_cast<QuiloraData *>(this)->readListAt(0);
    return true;
}

void QuiloraData::readAllLists() const
{
    while (readNextList()) {
    }
}

std::shared_ptr<TodoListData> QuiloraData::nextListToRead() const
{
    // Null does not prove that nothing is left: the front entry's list may have been deleted, or a
    // read may be under way.
    return m_readingList || m_listsToRead.empty() ? nullptr : m_listsToRead.front().list.lock();
}

bool QuiloraData::packList(TodoListData &list)
{
    if (list.m_todosToRead || list.m_packed || list.guiObject() || list.lastState() || m_readingList)
        return false;
    const TodoList todos = list.allTodos();
    QSet<Guid> own;
    own.reserve(todos.size());
    for (const auto &todo : todos) {
        // Undo records and rows work on the todo objects themselves.
        if (todo->hasLastState() || todo->guiObject())
            return false;
        own.insert(todo->compactGuid());
    }
    // A todo's link to its repeating todo is to the object, which packing would end.
    for (const auto &other : std::as_const(m_lists)) {
        if (other.get() == &list || other->m_todosToRead)
            continue;
        for (const auto &todo : other->allTodos()) {
            const Guid &repeating = todo->compactRepeatingParentGuid();
            if (!repeating.isEmpty() && own.contains(repeating))
                return false;
        }
    }
    auto packed = std::make_shared<TodoListData::Packed>();
    packed->records = TodoListData::packedRecords(list.stored());
    if (packed->records.isEmpty())
        return false;
    packed->guids.reserve(size_t(todos.size()));
    for (const auto &todo : todos) {
        packed->guids.push_back(todo->compactGuid());
        if (!todo->isCompleted() && !todo->isRepeating()) {
            ++packed->openTodos;
            packed->openUrgentTodos += todo->isUrgent();
        }
        // Copies, because the originals are let go; scheduledTodos() returns them without
        // unpacking the list.
        if (todo->isRepeating() || todo->isReminderEnabled())
            packed->scheduled.append(todo->copyForSchedule());
    }
    // Ordered by hash, not by the GUID itself: a binary search in this vector has to compare the
    // same way and allow for equal hashes.
    std::sort(packed->guids.begin(), packed->guids.end(),
              [](const Guid &a, const Guid &b) { return qHash(a) < qHash(b); });
    for (const auto &todo : todos)
        deleteTodo(*todo);
    list.m_rootTodos.clear();
    list.m_todosToRead = true;
    list.m_packed = std::move(packed);
    return true;
}

QuiloraData::TodoList QuiloraData::scheduledTodos(const TodoListData &list)
{
    if (const TodoListData::Packed *packed = list.packed())
        return packed->scheduled;
    return list.allTodos();
}

void QuiloraData::unpackList(TodoListData &list) const
{
    const auto packed = std::exchange(list.m_packed, nullptr);
    // Reading it may read another packed list (a repeating todo there), never a list of the file.
    const bool reading = std::exchange(m_readingList, true);
    const bool read = list.loadPackedTodos(*packed);
    if (read) {
        // As when it was read from the file.
        auto *self = const_cast<QuiloraData *>(this);
        self->limitParentsInListIfNeeded(list);
        self->autoSortTodosInList(list);
    }
    // The earlier value is put back rather than false, since the unpacking may have begun inside
    // another read. It is put back only after limiting and sorting, whose look-ups by GUID would
    // otherwise read every waiting list.
    m_readingList = reading;
    if (!read) {
        // Its own bytes in memory: only a fault gets here. The todos stay packed, so that the
        // file is still written with them.
        warn(QStringLiteral("Warning! The todos of list %1 could not be read back.").arg(list.title()));
        list.m_todosToRead = false;
        for (const auto &todo : list.allTodos())
            const_cast<QuiloraData *>(this)->deleteTodo(*todo);
        list.m_rootTodos.clear();
        list.m_todosToRead = true;
        list.m_packed = packed;
    }
}

std::shared_ptr<TodoData> QuiloraData::todoOfPackedList(const Guid &guid) const
{
    if (guid.isEmpty())
        return nullptr;
    for (const auto &list : m_lists) {
        // holds() is asked before anything is unpacked, so only the list that has the GUID pays
        // for it. The look-up afterwards still gives null when its records could not be read back.
        if (const TodoListData::Packed *packed = list->packed(); packed && packed->holds(guid)) {
            unpackList(*list);
            return m_todosHash.value(guid);
        }
    }
    return nullptr;
}

void QuiloraData::readListAt(size_t index)
{
    // Moved out and erased before the reading starts, so that the entry cannot be picked a second
    // time and each call shortens the queue, whatever the reading does.
    ListToRead left = std::move(m_listsToRead[index]);
    m_listsToRead.erase(m_listsToRead.begin() + qsizetype(index));
    // A list deleted in the meantime, or one no longer marked as unread, has its entry dropped
    // without being loaded.
    if (const auto list = left.list.lock(); list && list->m_todosToRead) {
        m_readingList = true;
        list->loadTodosFromRecords(left.entry);
        // As the start does with every list before its window is made.
        limitParentsInListIfNeeded(*list);
        autoSortTodosInList(*list);
        m_readingList = false;
    }
    if (!m_listsToRead.empty())
        return;
    // The file is let go first: whoever is told may well read another.
    const auto reader = std::move(m_reader);
    // Emptied before the call, so that it runs once and may itself start a load that sets a new
    // m_allRead and m_reader. The local reader lives until the call returns.
    const AllRead allRead = std::exchange(m_allRead, {});
    if (allRead && reader)
        allRead(*reader);
}

void QuiloraData::load(plist::DeferredReader &reader, const ReadAtOnce *readAtOnce)
{
    deleteAllQuilora();

    // A missing entry is passed on as an empty dictionary, not skipped.
    if (TodoPreferences *prefs = TodoPreferences::prefs())
        prefs->loadFromDictionary(reader.dictionaryAt(Key::preferences).value_or(QVariantMap()));

    const QVariantMap &d = reader.entries();
    const int count = TCD::intForKey(d, Key::windowCount, 0);
    for (const auto &[number, key] : numberedEntryKeys(d, Key::windowPrefix, count)) {
        // An entry that cannot be had is passed over and the rest still load. The lists close up:
        // window_0 and window_2 become positions 0 and 1, and the next save numbers them so.
        auto entry = reader.dictionaryWithRecordsAt(key, TodoListData::todoKeyPrefix());
        if (!entry)
            continue;
        QString guid = TCD::stringForKey(entry->values(), Key::guid, QStringLiteral(""));
        if (m_listsHash.contains(guid)) {
            // A second list under one GUID would push the first out of the registry.
            const QString fresh = newGuidString();
            warn(QStringLiteral("Warning! Internal inconsistency: duplicate GUID %1 of list %2. Given the new GUID %3.")
                     .arg(guid, TCD::stringForKey(entry->values(), QStringLiteral("title"), QStringLiteral("")), fresh));
            guid = fresh;
        }
        const auto list = createTodoList(guid);
        if (!readAtOnce) {
            list->loadFromRecords(*entry);
        } else {
            list->loadSettingsFromRecords(*entry);
            m_listsToRead.push_back({list, std::move(*entry)});
        }
    }

    // Replaces the default that addToDatabase() set when the first list was created; that first
    // list comes back only when the stored GUID matches none.
    m_defaultList = todoListWithGuid(TCD::stringForKey(d, Key::defaultWindow, QStringLiteral("")));
    if (!defaultList() && !m_lists.isEmpty())
        m_defaultList = m_lists.first();

    // The lists chosen are read now, in database order; the others when their time comes.
    if (readAtOnce) {
        // The index moves on only past a list that stays, since erasing shifts the next one into
        // its place. With A, B and C waiting and A and C chosen, A is read at 0, B is passed at 0,
        // C is read at 1, and B remains.
        for (size_t i = 0; i < m_listsToRead.size();) {
            const auto list = m_listsToRead[i].list.lock();
            if (!list || !(*readAtOnce)(*this, *list)) {
                ++i;
                continue;
            }
            ListToRead now = std::move(m_listsToRead[i]);
            m_listsToRead.erase(m_listsToRead.begin() + qsizetype(i));
            m_readingList = true;
            list->loadTodosFromRecords(now.entry);
            m_readingList = false;
        }
    }
}

// ---- Lists and todos

void QuiloraData::deleteAllQuilora()
{
    // Lists still in the file are read before they go: damage in them is the file's all the same,
    // and whoever waits for the last of them is told.
    readAllLists();
    // As deleteTodoList for each list, with one pass over each registry rather than a look-up of
    // every todo's GUID: a large database is cleared before another is loaded.
    QSet<const TodoData *> todosInLists;
    todosInLists.reserve(m_todosHash.size());
    QSet<const TodoListData *> lists;
    for (const auto &list : std::as_const(m_lists)) {
        lists.insert(list.get());
        // A packed list's todos are in no registry.
        if (list->packed())
            continue;
        for (const auto &todo : list->allTodos())
            todosInLists.insert(todo.get());
    }
    // Usually every registered todo is in a list: the registry is dropped whole and the others
    // registered again, rather than erased entry by entry.
    const auto registered = std::exchange(m_todosHash, {});
    for (auto it = registered.cbegin(); it != registered.cend(); ++it) {
        if (!todosInLists.contains(it.value().get()))
            m_todosHash.insert(it.key(), it.value());
    }
    m_listsHash.removeIf([&lists](const auto &entry) { return lists.contains(entry.value().get()); });
    m_defaultList.reset();
    m_lists.clear();
}

QuiloraData::TodoList QuiloraData::todos() const
{
    TodoList result;
    for (const auto &list : m_lists)
        result.append(list->allTodos());
    return result;
}

QuiloraData::Object QuiloraData::objectWithGUID(const QString &guid) const
{
    if (auto list = todoListWithGuid(guid))
        return {list, nullptr};
    return {nullptr, todoWithGuid(guid)};
}

// ---- Duplication

QString QuiloraData::newTitleForDuplicatedListTitle(const QString &title)
{
    const QString word = QCoreApplication::translate("Quilora", "copy");
    const QString marker = QStringLiteral(" (") + word;
    const qsizetype p = title.indexOf(marker);
    if (p < 0)
        return QStringLiteral("%1 (%2)").arg(title, word);
    const QString prefix = title.left(p);
    // Skips the character after the word, a space or the closing bracket. "Work" becomes "Work
    // (copy)"; from that nothing is left to scan, which gives "Work (copy 2)"; there the scan
    // finds 2 and gives "Work (copy 3)". Whatever follows the number is dropped.
    const qsizetype start = p + marker.size() + 1;
    const auto n = start <= title.size() ? scanInteger(QStringView(title).mid(start)) : std::nullopt;
    if (n)
        return QStringLiteral("%1 (%2 %3)").arg(prefix, word).arg(*n + 1);
    return QStringLiteral("%1 (%2 2)").arg(prefix, word);
}

std::shared_ptr<TodoListData> QuiloraData::duplicateList(TodoListData &list)
{
    auto copy = list.copy();
    copy->setGuiObject(nullptr); // the caller gives the copy a window of its own

    const QRectF frame = duplicatedFrame(list.lastUsedFrame(), list.isRolledUp(), list.unrolledSize());
    copy->setLastUsedFrame(frame);
    // The copy is not rolled up, so its unrolled size is simply the size of its frame.
    copy->setUnrolledSize(frame.size());

    // The window records its rectangle relative to its screen, so the entry of the screen moves
    // by the same offset; without an entry the global frame stands in.
    const QString screen = copy->lastUsedScreen();
    const QVariantMap existing = copy->knownScreenFrames().value(screen).toMap();
    QVariantMap entry;
    TCD::setRect(entry, TCD::rectForBaseKey(existing, QStringLiteral("screen")), QStringLiteral("screen"));
    const QRectF window = existing.isEmpty()
        ? frame
        : duplicatedFrame(TCD::rectForBaseKey(existing, QStringLiteral("window")), list.isRolledUp(), list.unrolledSize());
    TCD::setRect(entry, window, QStringLiteral("window"));
    copy->mutableKnownScreenFrames().insert(screen, entry);

    copy->setTitle(newTitleForDuplicatedListTitle(list.title()));
    // Has to come before addToDatabase(); under the original's GUID the copy would take the
    // original's place in the hash.
    copy->setGuid(newGuidString());
    copy->setCreationDate(Clock::current().now());
    copy->setIsSearching(false);
    copy->setIsRolledUp(false);

    addToDatabase(copy);
    setupTodosForDuplicatedList(*copy);
    return copy;
}

void QuiloraData::setupTodosForDuplicatedList(TodoListData &copy)
{
    const TodoList todos = copy.allTodos();
    QHash<QString, QString> newGuids;
    for (const auto &todo : todos)
        if (!newGuids.contains(todo->guid()))
            newGuids.insert(todo->guid(), newGuidString());
    auto remap = [&newGuids](const QString &guid) { return newGuids.value(guid, guid); };

    TodoModelDelegate &delegate = TodoModelDelegate::current();
    const QDateTime now = Clock::current().now();
    QSet<QString> given;
    for (const auto &todo : todos) {
        // A GUID met twice in the original gets one new GUID for its first holder only.
        QString guid = remap(todo->guid());
        if (given.contains(guid))
            guid = newGuidString();
        given.insert(guid);
        todo->setParentGuid(remap(todo->parentGuid()));
        todo->setRepeatingParentGuid(remap(todo->repeatingParentGuid()));
        QStringList neighbours = todo->rememberedNeighbours();
        for (QString &n : neighbours)
            n = remap(n);
        todo->setRememberedNeighbours(neighbours);
        todo->setGuid(guid);
        m_todosHash.insert(todo->compactGuid(), todo);
        todo->setCreationDate(now);
        todo->setLastModified(now);
        todo->setList(copy.weak_from_this());
        todo->setGuiObject(nullptr); // the copies still pointed at the original's rows
        if (todo->isCompleted())
            delegate.changeCompletionForTodo(*todo);
        todo->setIsFound(false);
        todo->setIsChildFound(false);
        todo->setShouldForceInsert(false);
    }
    for (const auto &todo : todos) {
        todo->setParent(todo->compactParentGuid().isEmpty() ? nullptr : todoWithGuid(todo->compactParentGuid()));
        todo->setRepeatingParent(todo->compactRepeatingParentGuid().isEmpty()
                                     ? nullptr
                                     : todoWithGuid(todo->compactRepeatingParentGuid()));
        // Comes last, so that the recorded state has the new GUIDs and links, not those of the
        // original.
        todo->saveCurrentState();
    }
}

std::shared_ptr<TodoData> QuiloraData::createRepeatingCopy(TodoData &repeating, const QDateTime &date,
                                                          const QTimeZone &zone, bool *made)
{
    if (made)
        *made = false;
    const auto list = repeating.list();
    if (!list)
        return nullptr;
    // The zone decides which day the instant falls on, and with it the GUID: 23:30 UTC is already
    // the next day in a zone one hour ahead.
    const QTimeZone own = zone.isValid() ? zone : repeating.timeZone();
    // Already made here, or on another computer and received; or by an earlier version.
    const Guid guid(occurrenceGuid(repeating.guid(), WallTime(own).date(date)));
    if (const auto found = todoWithGuid(guid))
        return found;
    if (const auto found = todoWithGuid(Guid(occurrenceGuidOfInstant(repeating.guid(), date))))
        return found;
    // From now on the repetition is read in the zone its occurrences are named in.
    repeating.keepTimeZone(own);
    auto occurrence = list->addNewSubtodo(repeating.parent(), nullptr);
    m_todosHash.remove(occurrence->compactGuid());
    occurrence->setGuid(guid);
    m_todosHash.insert(guid, occurrence);
    RichText text = repeating.text();
    TodoAttributedString::giveFontWhereMissing(text, list->currentFont());
    occurrence->setText(text);
    occurrence->setComments(repeating.comments());
    occurrence->setFontColor(repeating.fontColor());
    occurrence->setPriority(repeating.priority());
    occurrence->setReminderDaysBeforeDue(repeating.reminderDaysBeforeDue());
    occurrence->setHasDueDate(repeating.hasDueDate());
    occurrence->setShowBeforeDue(repeating.showBeforeDue());
    occurrence->setIsCollapsed(repeating.isCollapsed());
    occurrence->setTimeZoneId(repeating.timeZoneId());
    if (repeating.reminderDaysBeforeDue() < 0) {
        occurrence->setReminderTime(repeating.reminderTime());
        occurrence->setIsReminderEnabled(false);
    } else {
        occurrence->setReminderTime(repeating.occurrenceReminderTime(date, own));
        occurrence->setIsReminderEnabled(repeating.isReminderEnabled());
    }
    occurrence->setDueDate(date);
    const QDateTime now = Clock::current().now();
    occurrence->setCreationDate(now);
    occurrence->setLastModified(now);
    occurrence->setRepeatingParentGuid(repeating.guid());
    occurrence->setRepeatingParent(repeating.weak_from_this());
    if (made)
        *made = true;
    return occurrence;
}

namespace {
QString occurrenceGuidOfName(const QByteArray &name)
{
    // A version 5 UUID is a hash of the namespace and the name, so equal names give equal GUIDs on
    // every computer. Changing the namespace would make stored occurrences unrecognisable, and
    // createRepeatingCopy() would make them a second time.
    static const QUuid space(QStringLiteral("{6B1D3A52-8E0F-4C7A-9D61-2F5C0B7E4A19}"));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

QString QuiloraData::occurrenceGuid(const QString &repeatingGuid, QDate day)
{
    // '/' where the older names have '@': no day's name is ever an instant's.
    return occurrenceGuidOfName(repeatingGuid.toUtf8() + '/' + day.toString(Qt::ISODate).toLatin1());
}

QString QuiloraData::occurrenceGuidOfInstant(const QString &repeatingGuid, const QDateTime &date)
{
    // Milliseconds since the epoch name the instant itself, so the result does not depend on the
    // zone the date is expressed in.
    return occurrenceGuidOfName(repeatingGuid.toUtf8() + '@' + QByteArray::number(date.toMSecsSinceEpoch()));
}

// ---- Sorting

namespace {
TodoSorter currentSorter(const QuiloraData &db)
{
    // Made anew for each sort, so that it starts from the current preferences. It refers to the
    // database and must not outlive it, and its look-ups by GUID may read waiting lists.
    return TodoSorter(TodoSortPreferences::current(), [&db](const QString &guid) { return db.todoWithGuid(guid); });
}
} // namespace

void QuiloraData::autoSortTodosInList(TodoListData &list)
{
    if (!list.rootTodos().isEmpty())
        autoSortTodosWithSubtodos(list.mutableRootTodos());
}

void QuiloraData::autoSortTodosWithSubtodos(TodoList &siblings)
{
    currentSorter(*this).autoSortTodosWithSubtodos(siblings);
}

void QuiloraData::autoSortTodos(TodoList &siblings)
{
    currentSorter(*this).autoSortTodos(siblings);
}

void QuiloraData::sortTodosManually(TodoList &siblings, int criterion)
{
    TodoSorter::sortTodosManually(siblings, criterion);
}

void QuiloraData::sortTodosManuallyWithSubtodos(TodoList &siblings, int criterion)
{
    TodoSorter::sortTodosManuallyWithSubtodos(siblings, criterion);
}

void QuiloraData::sortTodosAutomaticallyInList(TodoListData &list)
{
    // The manual order is laid down first and the automatic sort then works on it, so the latter
    // has the last word.
    sortTodosManuallyWithSubtodos(list.mutableRootTodos(), TodoSorter::kByCompletionUrgencyAndText);
    autoSortTodosInList(list);
}

void QuiloraData::sortTodosByTitleInList(TodoListData &list)
{
    sortTodosManuallyWithSubtodos(list.mutableRootTodos(), TodoSorter::kByText);
    autoSortTodosInList(list);
}

// ---- Nesting depth

namespace {
// Whether the todo's children are leaves that name it as their parent, each once: limiting the
// tree to the todo's level then changes nothing under it, and the walk below can be skipped.
bool childrenAreLeavesOf(const TodoData &parent)
{
    const TodoData::List &children = parent.subtodos();
    // A few children are compared with each other; a set is made only for many.
    constexpr qsizetype kComparedDirectly = 16;
    QSet<const TodoData *> seen;
    for (qsizetype i = 0; i < children.size(); ++i) {
        const TodoData *child = children[i].get();
        if (!child->subtodos().isEmpty() || child->parent().get() != &parent)
            return false;
        // For 16 children that is at most 120 comparisons, with no set to allocate.
        if (children.size() <= kComparedDirectly) {
            for (qsizetype j = 0; j < i; ++j)
                if (children[j].get() == child)
                    return false;
        } else {
            if (seen.contains(child))
                return false;
            seen.insert(child);
        }
    }
    return true;
}
} // namespace

QuiloraData::TodoList QuiloraData::limitParentsInListIfNeeded(TodoListData &list)
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    // Without preferences one level below the roots is allowed.
    return limitParentsInList(list, prefs ? prefs->maximumTodoLevel() : 1);
}

QuiloraData::TodoList QuiloraData::limitParentsInList(TodoListData &list, int maximumLevel)
{
    TodoList changed;
    if (maximumLevel < 0 || list.rootTodos().isEmpty())
        return changed;

    if (maximumLevel == 0) {
        // Collected before the loop empties the subtodos, as the tree could not be walked
        // afterwards. Its order becomes the order of the roots.
        const TodoList all = list.allTodos();
        for (const auto &todo : all) {
            todo->mutableSubtodos().clear();
            if (todo->parent())
                changed.append(todo);
            todo->setParent({});
            todo->setParentGuid(QStringLiteral(""));
        }
        list.mutableRootTodos() = all;
        return changed;
    }

    TodoList level = list.rootTodos();
    for (int depth = 0; depth < maximumLevel - 1 && !level.isEmpty(); ++depth) {
        TodoList next;
        for (const auto &todo : std::as_const(level))
            next.append(todo->subtodos());
        level = next;
    }
    for (const auto &parent : std::as_const(level)) {
        if (childrenAreLeavesOf(*parent))
            continue;
        // Taken before any branch is cut. Each descendant then loses its own children and all of
        // them become direct children of this parent, in the order of the walk.
        const TodoList descendants = parent->allSubtodos();
        for (const auto &todo : descendants) {
            todo->mutableSubtodos().clear();
            if (todo->parent() != parent) {
                todo->setParent(parent);
                todo->setParentGuid(parent->guid());
                changed.append(todo);
            }
        }
        parent->mutableSubtodos() = descendants;
        // Gathered one by one: the room grown on the way is not kept for the life of the list.
        parent->mutableSubtodos().squeeze();
    }
    return changed;
}

// ---- Visibility

namespace {
// The list's filters: completed todos hidden when asked, repeating ones shown only when asked.
bool passesListFilters(const TodoData &todo, const TodoListData *list)
{
    if (!list)
        return true;
    if (list->hideCompleted() && todo.isCompleted())
        return false;
    return todo.isRepeating() ? list->showRepeating() : true;
}
} // namespace

bool QuiloraData::isTodoVisibleUnderVisibleParent(const TodoData &todo)
{
    const auto list = todo.list();
    if (list && list->isSearching())
        return todo.isFound() ? passesListFilters(todo, list.get()) : todo.isChildFound();
    // Only the direct parent is looked at here; isTodoVisible() repeats the test for each one
    // further up.
    const auto parent = todo.parent();
    return passesListFilters(todo, list.get()) && !(parent && parent->isCollapsed());
}

bool QuiloraData::isTodoVisible(const TodoData &todo)
{
    if (!isTodoVisibleUnderVisibleParent(todo))
        return false;
    const auto list = todo.list();
    // A search result does not depend on its parents, so the walk upwards is left out.
    if (list && list->isSearching())
        return true;
    QSet<const TodoData *> passed{&todo};
    for (auto parent = todo.parent(); parent && !passed.contains(parent.get()); parent = parent->parent()) {
        passed.insert(parent.get());
        if (!isTodoVisibleUnderVisibleParent(*parent))
            return false;
    }
    return true;
}
