#include "TodoListData.h"

#include "ChangeTable.h"
#include "TodoDefaultAppearance.h"

#include "QuiloraData.h"
#include "TodoAttributedString.h"
#include "TodoDates.h"
#include "TodoCustomDictionary.h"
#include "TodoGUIObject.h"
#include "TodoHelpers.h"
#include "TodoModelDelegate.h"
#include "TodoNumberedKeys.h"
#include "TodoPreferences.h"
#include "TodoSearchView.h"
#include "platform/Clock.h"

#include <QHash>
#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <exception>

namespace TCD = TodoCustomDictionary;

namespace {

namespace Key {
// These are the stored names of the settings. Renaming one makes existing records read as if the
// value were missing, so the fallback is taken instead.
const QString frame = QStringLiteral("frame");
const QString lastUsedScreen = QStringLiteral("lastUsedScreen");
const QString knownScreenFrames = QStringLiteral("knownScreenFrames");
const QString title = QStringLiteral("title");
const QString visible = QStringLiteral("visible");
const QString translucent = QStringLiteral("translucent");
const QString floating = QStringLiteral("floating");
const QString rolledUp = QStringLiteral("rolledUp");
const QString hideCompleted = QStringLiteral("hideCompleted");
const QString showRepeating = QStringLiteral("showRepeating");
const QString backgroundColor = QStringLiteral("backgroundColor");
const QString fontColor = QStringLiteral("fontColor");
const QString backgroundImage = QStringLiteral("backgroundImage");
const QString customFont = QStringLiteral("customFont");
const QString creationDate = QStringLiteral("creationDate");
const QString guid = QStringLiteral("guid");
// Begins with the same prefix as the numbered records, so code that matches by prefix has to tell
// the count from a record.
const QString taskCount = QStringLiteral("task_count");
const QString taskPrefix = QStringLiteral("task_");
const QString tasks = QStringLiteral("tasks");
const QString todoGUIDs = QStringLiteral("todoGUIDs");
} // namespace Key

// A packed list's records are its database form under this key of a property list of their own.
const QString packedKey = QStringLiteral("list");

// The task count and the records of a packed list's database form, as they were packed: read
// back into blocks of stored fields, which write the records a save of the list itself writes.
// When they cannot be read back, a record that cannot be made fails the writing: a file is never
// written without a list's todos.
void insertPackedRecords(plist::DeferredDictionary &d, const QVariantMap &settings,
                         const TodoListData::Packed &packed)
{
    // Shared, because the callback given to the dictionary below still needs the blocks after this
    // function has returned.
    auto blocks = std::make_shared<std::vector<TodoData::StoredPtr>>();
    bool read = false;
    plist::DeferredReader reader;
    if (reader.open(qUncompress(packed.records))) {
        if (const auto entry = reader.dictionaryWithRecordsAt(packedKey, TodoListData::todoKeyPrefix())) {
            const int count = TCD::intForKey(entry->values(), Key::taskCount, 0);
            // A negative count from a damaged record is taken as 0; converted to size_t it would
            // ask for an enormous vector.
            blocks->resize(size_t(std::max(count, 0)));
            const Guid listGuid(TCD::stringForKey(settings, Key::guid, QString()));
            plist::ReadRecord record(TodoData::recordReadShape());
            read = entry->recordCount() == count;
            for (qsizetype i = 0; read && i < entry->recordCount(); ++i) {
                const auto number = numberOfEntryKey(entry->recordKey(i), Key::taskPrefix, count);
                // Three things end the reading: a key without a usable number, a record that
                // cannot be read, and a number whose place is already filled.
                read = number && entry->readRecord(i, &record) && !(*blocks)[size_t(*number)];
                if (read)
                    (*blocks)[size_t(*number)] = TodoData::storedFromRecord(TodoData::guidOfRecord(record), listGuid, record);
            }
            read = read && !reader.failed();
        }
    }
    if (!read) {
        // Announces one record whose callback refuses to make it, which is how the failure reaches
        // the writer. No task count is inserted in this case.
        d.insertDeferredRecords(Key::taskPrefix, 1, TodoData::recordShape(),
                                [](qsizetype, plist::Record &) { return false; });
        return;
    }
    d.insert(Key::taskCount, QVariant(qint64(blocks->size())));
    d.insertDeferredRecords(Key::taskPrefix, qsizetype(blocks->size()), TodoData::recordShape(),
                            [blocks](qsizetype i, plist::Record &record) {
                                TodoData::fillRecord(*(*blocks)[size_t(i)], record);
                                return true;
                            });
}

QString emptyString() { return QStringLiteral(""); }

void warn(const QString &message)
{
    qWarning("%s", qUtf8Printable(message));
}

// The preferences' default font: the user's own, else the built-in one.
QFont defaultFontPreference()
{
    return TodoDefaultAppearance::defaultFont(TodoPreferences::prefs());
}

// A missing key gives ColorInt(-1), for the background and the font colour alike, in loading as
// well as in a sync change.
ColorInt colorFromRecord(const QVariantMap &d, const QString &key)
{
    return ColorInt(qint64(TCD::intForKey(d, key, -1)));
}

// The stored frame, each part 0 when missing or not a finite number and kept within a few times
// the largest screen (a window's geometry is a whole number of pixels, and 1e308 is none), then
// enlarged to the smallest window that can be shown.
QRectF frameFromRecord(const QVariantMap &d)
{
    QRectF r = TCD::rectForBaseKey(d, Key::frame);
    auto finite = [](qreal v) {
        // Finiteness is tested before clamping, because std::clamp hands a NaN through unchanged.
        return std::isfinite(v) ? std::clamp(v, -TodoListData::kFrameLimit, TodoListData::kFrameLimit) : 0.0;
    };
    r = QRectF(finite(r.x()), finite(r.y()), finite(r.width()), finite(r.height()));
    // A width below 10 becomes 200, not 10: a stored 9 opens at 200 while a stored 10 stays. The
    // height is merely raised to 22, so an empty record gives a frame of 200 by 22 at the origin.
    if (r.width() < 10)
        r.setWidth(200);
    if (r.height() < 22)
        r.setHeight(22);
    return r;
}

QVariantList guidArray(const TodoListData::TodoList &todos)
{
    QVariantList result;
    result.reserve(todos.size());
    for (const auto &todo : todos)
        result.append(todo->guid());
    return result;
}

qsizetype indexOfTodo(const TodoListData::TodoList &array, const TodoData *todo)
{
    for (qsizetype i = 0; i < array.size(); ++i)
        if (array[i].get() == todo)
            return i;
    return -1;
}

bool removeTodoFrom(TodoListData::TodoList &array, const TodoData *todo)
{
    return array.removeIf([todo](const std::shared_ptr<TodoData> &t) { return t.get() == todo; }) > 0;
}

// The array without repetitions, in the order of first appearance.
TodoListData::TodoList withoutRepetitions(const TodoListData::TodoList &todos)
{
    // Null entries are dropped too, so callers can dereference what they get back.
    TodoListData::TodoList result;
    QSet<const TodoData *> seen;
    for (const auto &todo : todos) {
        if (todo && !seen.contains(todo.get())) {
            seen.insert(todo.get());
            result.append(todo);
        }
    }
    return result;
}

// The ancestors of a todo, nearest first; a parent cycle ends the walk.
TodoListData::TodoList ancestorsOf(const TodoData &todo)
{
    TodoListData::TodoList result;
    QSet<const TodoData *> passed{&todo};
    for (auto p = todo.parent(); p && !passed.contains(p.get()); p = p->parent()) {
        passed.insert(p.get());
        result.append(p);
    }
    return result;
}

} // namespace

// A list made from nothing is dated now; readSettings sets the date afresh when the list is loaded
// from a record.
TodoListData::TodoListData()
    : m_title(emptyString())
    , m_creationDate(Clock::current().now())
    , m_lastUsedScreen(emptyString())
{
}

std::shared_ptr<TodoListData> TodoListData::copy() const
{
    readTodosIfNeeded();
    auto c = std::make_shared<TodoListData>();
    c->m_isVisible = m_isVisible;
    c->m_isFloating = m_isFloating;
    c->m_isTranslucent = m_isTranslucent;
    c->m_isRolledUp = m_isRolledUp;
    c->m_hideCompleted = m_hideCompleted;
    c->m_showRepeating = m_showRepeating;
    c->m_isSearching = m_isSearching;
    c->m_database = m_database;
    for (const auto &todo : m_rootTodos)
        c->m_rootTodos.append(todo->copy());
    c->m_backgroundColor = m_backgroundColor;
    c->m_fontColor = m_fontColor;
    c->m_title = m_title;
    c->m_creationDate = m_creationDate;
    c->m_lastUsedScreen = m_lastUsedScreen;
    c->m_backgroundImage = m_backgroundImage;
    c->m_knownScreenFrames = m_knownScreenFrames; // values: a deep copy
    c->m_lastState = m_lastState;
    c->m_customFont = m_customFont;
    c->m_guid = m_guid;
    c->m_guiObject = m_guiObject;
    c->m_unrolledSize = m_unrolledSize;
    c->m_lastUsedFrame = m_lastUsedFrame;
    return c;
}

QString TodoListData::description() const
{
    return QStringLiteral("TodoList %1 : title = %2, %3 todos").arg(m_guid.toString(), m_title).arg(allTodos().size());
}

TodoGUIObject *TodoListData::gui() const
{
    return dynamic_cast<TodoGUIObject *>(m_guiObject.data());
}

// ---- Fonts

void TodoListData::setCustomFont(const std::optional<QFont> &font)
{
    m_customFont = font;
    updateAllTodosFontTo(font);
}

QFont TodoListData::currentFont() const
{
    return m_customFont ? *m_customFont : defaultFontPreference();
}

void TodoListData::updateAllTodosFontTo(const std::optional<QFont> &font)
{
    for (const auto &todo : allTodos()) {
        if (TodoGUIObject *row = todo->gui()) {
            row->changeFontTo(font);
        } else {
            RichText text = todo->text();
            TodoAttributedString::changeFontTo(text, font);
            todo->setText(text);
        }
    }
}

// ---- Dictionary forms

QRectF TodoListData::storedFrame() const
{
    // A rolled-up window has a shrunken frame, so its full size is kept apart and joined with the
    // present position. For a frame at (100, 50) of 300 by 22 and an unrolled size of 300 by 400,
    // the result is (100, 50) with 300 by 400.
    if (!m_isRolledUp)
        return m_lastUsedFrame;
    return QRectF(m_lastUsedFrame.topLeft(), m_unrolledSize);
}

// Adds the settings to the given dictionary. Without withScreens, the screen name, the frames per
// screen, the visibility and the background image are left out; the sync form is written that way.
void TodoListData::writeSettings(QVariantMap &d, bool withScreens) const
{
    TCD::setRect(d, storedFrame(), Key::frame);
    if (withScreens) {
        d.insert(Key::lastUsedScreen, m_lastUsedScreen);
        d.insert(Key::knownScreenFrames, m_knownScreenFrames);
        TCD::setBool(d, Key::visible, m_isVisible);
        // Written when set and otherwise left out; readSettings takes the missing key as no image.
        // The custom font below is treated alike.
        if (m_backgroundImage)
            d.insert(Key::backgroundImage, *m_backgroundImage);
    }
    TCD::setBool(d, Key::translucent, m_isTranslucent);
    TCD::setBool(d, Key::floating, m_isFloating);
    TCD::setBool(d, Key::rolledUp, m_isRolledUp);
    TCD::setBool(d, Key::hideCompleted, m_hideCompleted);
    TCD::setBool(d, Key::showRepeating, m_showRepeating);
    TCD::setInt(d, Key::backgroundColor, qint64(m_backgroundColor));
    if (m_customFont)
        TCD::setFont(d, *m_customFont, Key::customFont);
    TCD::setInt(d, Key::fontColor, qint64(m_fontColor));
    d.insert(Key::title, m_title);
    d.insert(Key::guid, m_guid.toString());
}

// Makes the records of the deferred form at once, for callers that need a plain map.
QVariantMap TodoListData::saveToDictionary() const
{
    return saveToDeferredDictionary().toMap();
}

plist::DeferredDictionary TodoListData::saveToDeferredDictionary() const
{
    return dictionaryOf(stored());
}

// Packs a snapshot into compressed bytes: a property list with a single entry that holds the
// list's database form. loadPackedTodos and insertPackedRecords read it back through the same key.
QByteArray TodoListData::packedRecords(const std::shared_ptr<const Stored> &list)
{
    plist::DeferredDictionary root;
    // The callback holds the snapshot by shared pointer, so the entry can be built when the writer
    // reaches it, whatever has become of the list.
    root.insertDeferredParts(packedKey, [list]() -> std::optional<plist::DeferredDictionary> {
        return dictionaryOf(list);
    });
    // An empty result is passed on as empty. qCompress would turn it into a few bytes of length
    // header, and a caller testing for emptiness would take that for data.
    const QByteArray written = plist::writeBinary(root);
    // Written by the program and read back by it alone: the quickest compression does.
    return written.isEmpty() ? QByteArray() : qCompress(written, 1);
}

bool TodoListData::loadPackedTodos(const Packed &packed)
{
    plist::DeferredReader reader;
    if (!reader.open(qUncompress(packed.records)))
        return false;
    const auto entry = reader.dictionaryWithRecordsAt(packedKey, todoKeyPrefix());
    if (!entry)
        return false;
    loadTodosFromRecords(*entry);
    // Asked after the records have been read, since damage in one of them shows only when it is
    // reached.
    return !reader.failed();
}

// Needs guids sorted by qHash. The binary search finds the first entry with the hash, and the walk
// then compares the entries sharing it, as different GUIDs may collide: with hashes 3, 7, 7, 9, a
// lookup of 7 starts at the second entry and compares at most two.
bool TodoListData::Packed::holds(const Guid &guid) const
{
    const size_t hash = qHash(guid);
    const auto first = std::lower_bound(guids.cbegin(), guids.cend(), hash,
                                        [](const Guid &each, size_t value) { return qHash(each) < value; });
    for (auto it = first; it != guids.cend() && qHash(*it) == hash; ++it)
        if (*it == guid)
            return true;
    return false;
}

std::shared_ptr<const TodoListData::Stored> TodoListData::stored() const
{
    auto s = std::make_shared<Stored>();
    writeSettings(s->settings, true);
    s->title = m_title;
    // Written as they were packed, without reading them.
    if (m_packed) {
        s->packed = m_packed;
        return s;
    }
    readTodosIfNeeded();
    // The todos of allTodos(), without making that list: pre-order, a todo reached twice taken once.
    QSet<const TodoData *> passed;
    std::vector<const TodoData *> stack;
    for (auto it = m_rootTodos.crbegin(); it != m_rootTodos.crend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const TodoData *todo = stack.back();
        stack.pop_back();
        const qsizetype before = passed.size();
        passed.insert(todo);
        if (passed.size() == before)
            continue;
        s->todos.push_back({todo->sharedStored(), todo->weak_from_this()});
        const TodoList &subs = todo->subtodos();
        for (auto it = subs.crbegin(); it != subs.crend(); ++it)
            stack.push_back(it->get());
    }
    return s;
}

// Builds the database form from a snapshot, with the records still to be made by the callback when
// the dictionary is written. cancelled and made are held as plain pointers, so both must outlive
// that writing.
plist::DeferredDictionary TodoListData::dictionaryOf(const std::shared_ptr<const Stored> &list,
                                                     const std::atomic_bool *cancelled,
                                                     std::vector<TodoData::MadeRtf> *made)
{
    plist::DeferredDictionary d;
    for (auto it = list->settings.cbegin(); it != list->settings.cend(); ++it)
        d.insert(it.key(), it.value());
    if (list->packed) {
        // Packed lists take another path: their records come from the packed bytes, and neither
        // cancelled nor made plays a part.
        insertPackedRecords(d, list->settings, *list->packed);
        return d;
    }
    d.insert(Key::taskCount, QVariant(qint64(list->todos.size())));
    d.insertDeferredRecords(Key::taskPrefix, qsizetype(list->todos.size()), TodoData::recordShape(),
                            [list, cancelled, made](qsizetype i, plist::Record &record) {
        // Asked before each record, so a cancelled save stops after the record in hand. Returning
        // false refuses the record and with it the writing.
        if (cancelled && *cancelled)
            return false;
        const TodoListData::Stored::Todo &todo = list->todos[size_t(i)];
        try {
            TodoData::fillRecord(*todo.fields, record, made, todo.todo);
        } catch (const std::exception &error) {
            warn(QStringLiteral("Error saving task %1 (text %2) in list %3 to dictionary! Error %4")
                     .arg(i).arg(todo.fields->plainText(), list->title, QString::fromUtf8(error.what())));
            record.clear();
        }
        return true;
    });
    return d;
}

QVariantMap TodoListData::saveToDictionaryForPatch() const
{
    QVariantMap d;
    writeSettings(d, true);
    const TodoList todos = allTodos();
    TCD::setUInt(d, Key::taskCount, quint64(todos.size()));
    d.insert(Key::tasks, guidArray(todos));
    return d;
}

// Settings alone, with the keys that concern the screens; no count and no GUIDs.
QVariantMap TodoListData::saveTodictionaryWithoutTodos() const
{
    QVariantMap d;
    writeSettings(d, true);
    return d;
}

QVariantMap TodoListData::saveToDictionaryForSyncing() const
{
    QVariantMap d;
    writeSettings(d, false);
    d.insert(Key::todoGUIDs, guidArray(allTodos()));
    return d;
}

// Sets each of these fields whether or not its key is present, so a list that is loaded again
// keeps no old value. The GUID is not read here.
void TodoListData::readSettings(const QVariantMap &d)
{
    m_lastUsedFrame = frameFromRecord(d);
    m_lastUsedScreen = TCD::stringForKey(d, Key::lastUsedScreen, emptyString());
    // storedFrame writes the full size even for a rolled-up list, so the size read back is the
    // unrolled one.
    m_unrolledSize = m_lastUsedFrame.size();

    m_knownScreenFrames.clear();
    if (const auto frames = TCD::dictionaryForKey(d, Key::knownScreenFrames))
        m_knownScreenFrames = *frames;

    m_title = TCD::stringForKey(d, Key::title, emptyString());
    m_isTranslucent = TCD::boolForKey(d, Key::translucent, false);
    m_isFloating = TCD::boolForKey(d, Key::floating, false);
    m_isVisible = TCD::boolForKey(d, Key::visible, true);
    m_isRolledUp = TCD::boolForKey(d, Key::rolledUp, false);
    m_hideCompleted = TCD::boolForKey(d, Key::hideCompleted, false);
    m_showRepeating = TCD::boolForKey(d, Key::showRepeating, false);
    m_backgroundColor = colorFromRecord(d, Key::backgroundColor);
    m_fontColor = colorFromRecord(d, Key::fontColor);
    const QDateTime now = Clock::current().now();
    const QDateTime created = TCD::dateForKey(d, Key::creationDate, now);
    // The fallback covers a missing key, this test a date that came back invalid. The date is kept
    // in UTC.
    m_creationDate = created.isValid() ? created.toUTC() : now;
    // A value of another type counts as no image; toString alone would turn a number into a name.
    if (d.value(Key::backgroundImage).typeId() == QMetaType::QString)
        m_backgroundImage = d.value(Key::backgroundImage).toString();
    else
        m_backgroundImage.reset();
    setCustomFont(TCD::fontForKey(d, Key::customFont, std::nullopt));
}

// Callers that split a dictionary into settings and numbered records must use the prefix the
// records are written with.
const QString &TodoListData::todoKeyPrefix()
{
    return Key::taskPrefix;
}

bool TodoListData::loadFromDictionary(const QVariantMap &d)
{
    return loadFromRecords(plist::DictionaryWithRecords::fromMap(d, Key::taskPrefix));
}

bool TodoListData::loadFromRecords(const plist::DictionaryWithRecords &d)
{
    readSettings(d.values());
    loadTodosFromRecords(d);
    return true;
}

void TodoListData::loadSettingsFromRecords(const plist::DictionaryWithRecords &d)
{
    readSettings(d.values());
    deleteAllTodos();
    m_todosToRead = true;
}

// Const because the const getters call it. The database does the reading and fills the list;
// without a database nothing happens and the tree stays as it is.
void TodoListData::readTodos() const
{
    if (const auto db = database())
        db->readTodosOf(*this);
}

void TodoListData::loadTodosFromRecords(const plist::DictionaryWithRecords &d)
{
    // Cleared first, since deleteAllTodos just below calls readTodosIfNeeded and would otherwise
    // start the reading that is already under way.
    m_todosToRead = false;
    deleteAllTodos();
    const QVariantMap &settings = d.values();

    // The todos are the records numbered below the count, in number order. A number has one key
    // (its plain decimal form), so each record has a place of its own: where the count is not far
    // above the records, the records are put in their places rather than sorted.
    const int count = TCD::intForKey(settings, Key::taskCount, 0);
    std::vector<std::pair<int, qsizetype>> numbered;
    std::vector<qsizetype> others;
    numbered.reserve(size_t(d.recordCount()));
    for (qsizetype i = 0; i < d.recordCount(); ++i) {
        if (const auto number = numberOfEntryKey(d.recordKey(i), Key::taskPrefix, count))
            numbered.emplace_back(*number, i);
        else
            others.push_back(i);
    }
    // Keeps the table of places in proportion to the records: 10 numbered records allow a count up
    // to 36. A damaged file that claims a count of a billion takes the sorting branch and
    // allocates nothing for it.
    if (count > 0 && count <= 2 * qsizetype(numbered.size()) + 16) {
        std::vector<qsizetype> places(size_t(count), -1);
        for (const auto &[number, i] : numbered)
            places[size_t(number)] = i;
        numbered.clear();
        for (int number = 0; number < count; ++number) {
            if (places[size_t(number)] >= 0)
                numbered.emplace_back(number, places[size_t(number)]);
        }
    } else {
        // Pairs compare by number first, so this gives the same order as the table of places.
        std::sort(numbered.begin(), numbered.end());
    }

    const auto db = database();
    TodoList kept;
    kept.reserve(qsizetype(numbered.size()));
    QHash<QString, std::shared_ptr<TodoData>> renamed; // old GUID -> first todo given a new one
    plist::ReadRecord record(TodoData::recordReadShape());
    for (const auto &[number, i] : numbered) {
        if (!d.readRecord(i, &record))
            continue;
        const Guid guid = TodoData::guidOfRecord(record);
        std::shared_ptr<TodoData> todo = db ? db->createTodoUnlessRegistered(guid, record) : TodoData::fromRecord(guid, record);
        if (!todo) {
            // A second todo under one GUID would push the first out of the registry and sit in
            // the tree unregistered; it is kept under a GUID of its own instead.
            todo = db->createNewTodo();
            warn(QStringLiteral("Warning! Internal inconsistency: duplicate GUID %1 of todo item in list %2. Given the new GUID %3.")
                     .arg(guid.toString(), m_title, todo->guid()));
            if (!renamed.contains(guid.toString()))
                renamed.insert(guid.toString(), todo);
            todo->loadFromRecord(record);
        }
        // Has to come before buildTree, which accepts a parent only when its list is this one.
        todo->setList(weak_from_this());
        kept.append(todo);
    }
    // Records that are no todo of the list are read all the same: damage in them is damage of
    // the file, as when the list was read whole.
    for (const qsizetype i : others)
        d.readRecord(i, &record);
    buildTree(kept, renamed);
}

bool TodoListData::loadFromPatchDictionary(const QVariantMap &d)
{
    // The filters are part of the snapshot too, so undoing a list's deletion restores them.
    readSettings(d);
    deleteAllTodos();
    setupChildTodos({});
    return true;
}

// ---- Snapshot

void TodoListData::saveCurrentState()
{
    // Keeps the present patch form as the state that changedSinceLastState measures against.
    m_lastState = saveToDictionaryForPatch();
}

bool TodoListData::changedSinceLastState() const
{
    if (!m_lastState)
        return false;
    return !digestsEqual(propertyListDigest(*m_lastState), propertyListDigest(saveToDictionaryForPatch()));
}

// ---- Sync path

bool TodoListData::implementChanges(const QVariantMap &changes)
{
    // The frame's keys are read together, once.
    struct Pass
    {
        bool frameDone = false;
    };
    using Table = ChangeTable<TodoListData, Pass>;
    // A key read into its field, then shown by the list's window when it has one.
    const auto field = [](auto read, void (TodoGUIObject::*show)()) -> Table::Apply {
        // Captures by value: the static table outlives this call, so its entries must not refer to
        // locals of the call that built it.
        return [=](TodoListData &l, Pass &, const QVariantMap &d, const QString &key) {
            read(l, d, key);
            // The field is set before this point, so the window reads the new value. show is null
            // for keys that have nothing to redraw.
            if (TodoGUIObject *window = l.gui(); window && show)
                (window->*show)();
            return true;
        };
    };
    const auto flag = [&field](bool TodoListData::*member, bool fallback, void (TodoGUIObject::*show)()) {
        return field([=](TodoListData &l, const QVariantMap &d, const QString &key) {
            l.*member = TCD::boolForKey(d, key, fallback);
        }, show);
    };
    const auto color = [&field](ColorInt TodoListData::*member, void (TodoGUIObject::*show)()) {
        return field([=](TodoListData &l, const QVariantMap &d, const QString &key) {
            l.*member = colorFromRecord(d, key);
        }, show);
    };
    static const Table table = [&] {
        Table t;
        // Each key that starts with the frame prefix leads here, but the whole rectangle is read
        // at the first one. The flag spares the window being placed again for every further part.
        t.addPrefix(Key::frame + QLatin1Char('_'), [](TodoListData &l, Pass &pass, const QVariantMap &d, const QString &) {
            if (pass.frameDone)
                return true;
            pass.frameDone = true;
            l.m_lastUsedFrame = frameFromRecord(d);
            l.m_unrolledSize = l.m_lastUsedFrame.size();
            if (TodoGUIObject *window = l.gui())
                window->pickupPosition();
            return true;
        });
        t.add(Key::lastUsedScreen, field([](TodoListData &l, const QVariantMap &d, const QString &key) {
            l.m_lastUsedScreen = TCD::stringForKey(d, key, emptyString());
        }, nullptr));
        t.add(Key::knownScreenFrames, field([](TodoListData &l, const QVariantMap &d, const QString &key) {
            l.m_knownScreenFrames = TCD::dictionaryForKey(d, key).value_or(QVariantMap());
        }, nullptr));
        t.add(Key::title, field([](TodoListData &l, const QVariantMap &d, const QString &key) {
            l.m_title = TCD::stringForKey(d, key, emptyString());
        }, &TodoGUIObject::setupTitle));
        t.add(Key::translucent, flag(&TodoListData::m_isTranslucent, false, &TodoGUIObject::setupOpacity));
        t.add(Key::floating, flag(&TodoListData::m_isFloating, false, &TodoGUIObject::setupFloating));
        t.add(Key::rolledUp, flag(&TodoListData::m_isRolledUp, false, &TodoGUIObject::setupRolledUp));
        t.add(Key::backgroundColor, color(&TodoListData::m_backgroundColor, &TodoGUIObject::setupBackgroundColor));
        t.add(Key::fontColor, color(&TodoListData::m_fontColor, &TodoGUIObject::setupFontColor));
        t.add(Key::backgroundImage, field([](TodoListData &l, const QVariantMap &d, const QString &key) {
            // Distinguishes a name from a value that means no image; a present key with another
            // type takes the image away.
            const QVariant &value = *d.constFind(key);
            if (value.typeId() == QMetaType::QString)
                l.m_backgroundImage = value.toString();
            else
                l.m_backgroundImage.reset();
        }, &TodoGUIObject::setupBackgroundImage));
        t.add(Key::customFont, field([](TodoListData &l, const QVariantMap &d, const QString &key) {
            l.setCustomFont(TCD::fontForKey(d, key, std::nullopt));
        }, &TodoGUIObject::layoutItems));
        // Needs a function of its own, since field() calls one fixed view method and here the
        // value chooses between two.
        t.add(Key::visible, [](TodoListData &l, Pass &, const QVariantMap &d, const QString &key) {
            l.m_isVisible = TCD::boolForKey(d, key, true);
            if (TodoGUIObject *window = l.gui()) {
                if (l.m_isVisible)
                    window->show();
                else
                    window->hide();
            }
            return true;
        });
        t.add(Key::hideCompleted, flag(&TodoListData::m_hideCompleted, false, &TodoGUIObject::reloadTodoData));
        t.add(Key::showRepeating, flag(&TodoListData::m_showRepeating, false, &TodoGUIObject::reloadTodoData));
        // Kept from the list's making: another computer's value is only reported.
        t.add(Key::creationDate, field([](TodoListData &l, const QVariantMap &d, const QString &key) {
            // Our own date is the fallback, so a value that cannot be read compares as equal and
            // gives no warning.
            if (TCD::dateForKey(d, key, l.m_creationDate) != l.m_creationDate)
                warn(QStringLiteral("Creation date for list '%1' has been changed").arg(l.m_title));
        }, nullptr));
        // The todo order of a sync form is not applied; its count is no key of the list.
        t.addPrefix(Key::taskPrefix, [](TodoListData &, Pass &, const QVariantMap &, const QString &key) {
            return key != Key::taskCount;
        });
        return t;
    }();

    Pass pass;
    const bool allApplied = table.apply(*this, pass, changes);
    // Called after the last key, so the delegate sees the list with its new values.
    TodoModelDelegate::current().markListChanged(*this);
    return allApplied;
}

// ---- Tree pieces

const TodoListData::TodoList *TodoListData::owningArrayOfTodo(const TodoData &todo)
{
    if (const auto parent = todo.parent())
        return &parent->subtodos();
    if (const auto list = todo.list())
        return &list->rootTodos();
    return nullptr;
}

TodoListData::TodoList *TodoListData::owningArrayOfTodo(TodoData &todo)
{
    if (const auto parent = todo.parent())
        return &parent->mutableSubtodos();
    if (const auto list = todo.list())
        return &list->mutableRootTodos();
    return nullptr;
}

QStringList TodoListData::neighboursOfTodo(const TodoData &todo)
{
    QStringList result{emptyString(), emptyString()};
    const TodoList *siblings = owningArrayOfTodo(todo);
    if (!siblings)
        return result;
    const auto it = std::find_if(siblings->cbegin(), siblings->cend(),
                                 [&todo](const std::shared_ptr<TodoData> &t) { return t.get() == &todo; });
    if (it == siblings->cend())
        return result;
    if (it != siblings->cbegin())
        result[0] = (*(it - 1))->guid();
    if (it + 1 != siblings->cend())
        result[1] = (*(it + 1))->guid();
    return result;
}

TodoListData::TodoList TodoListData::allTodos() const
{
    readTodosIfNeeded();
    TodoList result;
    QSet<const TodoData *> passed;
    // An explicit stack: pre-order without recursion, and a todo reached twice is listed once.
    QList<std::shared_ptr<TodoData>> stack(m_rootTodos.crbegin(), m_rootTodos.crend());
    while (!stack.isEmpty()) {
        auto todo = stack.takeLast();
        if (passed.contains(todo.get()))
            continue;
        passed.insert(todo.get());
        result.append(todo);
        const TodoList &subs = todo->subtodos();
        for (auto it = subs.crbegin(); it != subs.crend(); ++it)
            stack.append(*it);
    }
    return result;
}

QStringList TodoListData::allTodosGUIDs() const
{
    QStringList result;
    for (const auto &todo : allTodos())
        result.append(todo->guid());
    return result;
}

void TodoListData::deleteTodo(TodoData &todo)
{
    readTodosIfNeeded();
    if (todo.list().get() != this)
        return;
    const auto keepAlive = todo.shared_from_this();
    // Without recursion, so a very deep tree from a damaged file cannot exhaust the stack.
    const TodoList subtree = todo.allSubtodos();
    const auto db = database();
    for (auto it = subtree.crbegin(); it != subtree.crend(); ++it) {
        TodoData &sub = **it;
        sub.setList({});
        sub.mutableSubtodos().clear();
        if (db)
            db->deleteTodo(sub);
    }
    todo.setList({});
    todo.mutableSubtodos().clear();
    if (const auto parent = todo.parent())
        removeTodoFrom(parent->mutableSubtodos(), &todo);
    removeTodoFrom(m_rootTodos, &todo);
    if (db)
        db->deleteTodo(todo);
}

void TodoListData::deleteAllTodos()
{
    readTodosIfNeeded();
    const TodoList roots = m_rootTodos;
    for (auto it = roots.crbegin(); it != roots.crend(); ++it)
        deleteTodo(**it);
    // Drops roots that deleteTodo refused because their list link names another list.
    m_rootTodos.clear();
}

void TodoListData::setupChildTodos(const TodoList &todos)
{
    readTodosIfNeeded();
    buildTree(todos, {});
}

void TodoListData::buildTree(const TodoList &todos, const QHash<QString, std::shared_ptr<TodoData>> &renamed)
{
    // A todo named twice would sit in two places of the tree; it keeps its first place. Its place
    // in the array is all the passes below look up.
    TodoList order;
    order.reserve(todos.size());
    QHash<const TodoData *, qsizetype> position;
    position.reserve(todos.size());
    for (const auto &todo : todos) {
        if (!todo)
            continue;
        // operator[] inserts a missing key, so an unchanged size marks a repetition. The reference
        // is written before anything else enters the hash, which could move the entry.
        const qsizetype before = position.size();
        qsizetype &place = position[todo.get()];
        if (position.size() == before)
            continue;
        place = order.size();
        order.append(todo);
    }

    for (const auto &todo : order)
        todo->mutableSubtodos().clear();
    m_rootTodos.clear();

    // The place of each todo's parent in the array, -1 for none.
    std::vector<qsizetype> parentAt(size_t(order.size()), -1);
    const auto db = database();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const auto &todo = order[i];
        const Guid parentGuid = todo->compactParentGuid();
        if (parentGuid.isEmpty()) {
            // Clears a link left from an earlier tree; the GUID decides, not the old pointer.
            todo->setParent({});
            continue;
        }
        auto parent = db ? db->todoWithGuid(parentGuid) : nullptr;
        if ((!parent || parent->list().get() != this) && !renamed.isEmpty() && renamed.contains(parentGuid.toString())) {
            // The registered holder of the GUID lies in another list, but a todo of this list
            // carried it in the file: the sub-todo stays under that one.
            parent = renamed.value(parentGuid.toString());
            todo->setParentGuid(parent->compactGuid());
        }
        // A parent outside the array would hang the todo on a todo that is not in the tree.
        const qsizetype place = parent && parent->list().get() == this ? position.value(parent.get(), -1) : -1;
        if (place >= 0) {
            todo->setParent(parent);
            parentAt[size_t(i)] = place;
            // A GUID held as text: the parent's rather than a copy of it in each sub-todo.
            if (!parentGuid.isCompact() && parentGuid == parent->compactGuid())
                todo->setParentGuid(parent->compactGuid());
        } else {
            warn(QStringLiteral("Warning! Internal inconsistency: invalid parentGuid %1 for todo item %2. Removed.")
                     .arg(parentGuid.toString(), todo->guid()));
            todo->setParentGuid(emptyString());
            todo->setParent({});
        }
    }

    // Parent cycles, each broken at the first of its members in the array's order. One walk up
    // from every todo not yet settled, so the whole pass is linear even for a very deep tree.
    // Every parent lies in the array now.
    enum Walk : quint8 { NotWalked, OnPath, Settled };
    std::vector<Walk> state(size_t(order.size()), NotWalked);
    std::vector<qsizetype> places; // the walk's path, by place in the array
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (state[size_t(i)] != NotWalked)
            continue;
        places.clear();
        qsizetype place = i;
        while (place >= 0 && state[size_t(place)] == NotWalked) {
            state[size_t(place)] = OnPath;
            places.push_back(place);
            place = parentAt[size_t(place)];
        }
        if (place >= 0 && state[size_t(place)] == OnPath) {
            const auto start = std::find(places.cbegin(), places.cend(), place);
            const qsizetype firstPlace = *std::min_element(start, places.cend());
            const std::shared_ptr<TodoData> &first = order[firstPlace];
            // Has to run before the parent is cleared, as there would be no cycle left to walk.
            first->isAncestorOf(first.get()); // logs the cycle it walks through
            warn(QStringLiteral("Warning! Internal inconsistency: circular parent reference for todo %1. Removed.")
                     .arg(first->guid()));
            first->setParent({});
            first->setParentGuid(emptyString());
            parentAt[size_t(firstPlace)] = -1;
        }
        // Settles the whole path, including the members of a cycle just broken, so later walks
        // stop here.
        for (const qsizetype walked : places)
            state[size_t(walked)] = Settled;
    }

    // Each array made at its size once.
    std::vector<qsizetype> children(size_t(order.size()), 0);
    qsizetype roots = 0;
    // Adds one either to the parent's count or to the roots. For A, B under A, C under A, and D,
    // parentAt is -1, 0, 0, -1, which gives A two children and the list two roots.
    for (const qsizetype parent : parentAt)
        ++(parent >= 0 ? children[size_t(parent)] : roots);
    m_rootTodos.reserve(roots);
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (children[size_t(i)] > 0)
            order[i]->mutableSubtodos().reserve(children[size_t(i)]);
    }
    // Going through the array once in order gives siblings the order they have in it, wherever
    // their parents stand.
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (const qsizetype parent = parentAt[size_t(i)]; parent >= 0)
            order[parent]->mutableSubtodos().append(order[i]);
        else
            m_rootTodos.append(order[i]);
    }

    // Repeating parents are looked up in the whole database and need not belong to this list. One
    // that is not found leaves an empty link, while its GUID stays.
    for (const auto &todo : order) {
        const Guid &repeatingGuid = todo->compactRepeatingParentGuid();
        if (!repeatingGuid.isEmpty())
            todo->setRepeatingParent(db ? db->todoWithGuid(repeatingGuid) : nullptr);
    }
}

// ---- Visible todos

TodoListData::TodoList TodoListData::visibleTodos() const
{
    readTodosIfNeeded();
    TodoList result;
    for (const auto &todo : m_rootTodos) {
        if (QuiloraData::isTodoVisibleUnderVisibleParent(*todo)) {
            result.append(todo);
            appendVisibleChildTodos(*todo, result);
        }
    }
    return result;
}

void TodoListData::appendVisibleChildTodos(const TodoData &todo, TodoList &array) const
{
    // Pre-order over the admitted todos only, without recursion.
    QSet<const TodoData *> passed{&todo};
    TodoList stack(todo.subtodos().crbegin(), todo.subtodos().crend());
    while (!stack.isEmpty()) {
        const auto next = stack.takeLast();
        if (passed.contains(next.get()) || !QuiloraData::isTodoVisibleUnderVisibleParent(*next))
            continue;
        passed.insert(next.get());
        array.append(next);
        const TodoList &subs = next->subtodos();
        for (auto it = subs.crbegin(); it != subs.crend(); ++it)
            stack.append(*it);
    }
}

bool TodoListData::hasCompletedTodos() const
{
    const TodoList todos = allTodos();
    return std::any_of(todos.cbegin(), todos.cend(), [](const auto &t) { return t->isCompleted(); });
}

// ---- Sets of todos

TodoListData::TodoList TodoListData::rootTodosFromArray(const TodoList &todos)
{
    const TodoList unique = withoutRepetitions(todos);
    QSet<const TodoData *> members;
    for (const auto &todo : unique)
        members.insert(todo.get());
    // Whether a todo has an ancestor in the array, remembered for every todo a walk passes, so
    // that no ancestor chain is walked twice.
    QHash<const TodoData *, bool> memberAbove;
    TodoList result;
    for (const auto &todo : unique) {
        TodoList walked;
        bool found = false;
        QSet<const TodoData *> passed{todo.get()};
        for (auto p = todo->parent(); p && !passed.contains(p.get()); p = p->parent()) {
            if (members.contains(p.get())) {
                found = true;
                break;
            }
            if (const auto known = memberAbove.constFind(p.get()); known != memberAbove.cend()) {
                found = *known;
                break;
            }
            passed.insert(p.get());
            walked.append(p);
        }
        for (const auto &w : std::as_const(walked))
            memberAbove.insert(w.get(), found);
        if (!found)
            result.append(todo);
    }
    return result;
}

TodoListData::TodoList TodoListData::todosWithSubtodos(const TodoList &todos)
{
    TodoList result;
    for (const auto &root : rootTodosFromArray(todos))
        result.append(root->todoWithSubtodos());
    return result;
}

TodoListData::TodoList TodoListData::todosWithAllParents(const TodoList &todos)
{
    TodoList result;
    for (const auto &todo : todos)
        if (todo)
            result.append(todo);
    for (qsizetype i = 0; i < result.size(); ++i) {
        const auto parent = result[i]->parent();
        if (!parent || indexOfTodo(result, parent.get()) >= 0)
            continue;
        const TodoList ancestors = ancestorsOf(*result[i]);
        const TodoList chain(ancestors.crbegin(), ancestors.crend()); // top-most first
        for (qsizetype k = 0; k < chain.size(); ++k)
            result.insert(i + k, chain[k]);
        i += chain.size();
    }
    return result;
}

TodoListData::TodoList TodoListData::allParentsOfTodos(const TodoList &todos)
{
    TodoList result;
    for (const auto &todo : todos) {
        if (!todo)
            continue;
        const auto parent = todo->parent();
        if (parent && indexOfTodo(todos, parent.get()) < 0)
            result.append(ancestorsOf(*todo));
    }
    return result;
}

bool TodoListData::shouldMarkTodosUrgent(const TodoList &todos)
{
    return std::any_of(todos.cbegin(), todos.cend(), [](const auto &t) { return t && !t->isUrgent(); });
}

// ---- Edits

std::shared_ptr<TodoData> TodoListData::addNewSubtodo(const std::shared_ptr<TodoData> &parentIn,
                                                      const std::shared_ptr<TodoData> &anchorIn)
{
    readTodosIfNeeded();
    std::shared_ptr<TodoData> parent = parentIn;
    if (parent && parent->list().get() != this) {
        // A sub-todo hung on another list's todo would belong to neither list's tree properly.
        warn(QStringLiteral("Warning! Attempt to add a todo under todo %1 of another list.").arg(parent->guid()));
        parent.reset();
    }
    const auto db = database();
    auto todo = db ? db->createNewTodo() : std::make_shared<TodoData>();
    if (!db)
        todo->setGuid(newGuidString());
    todo->setList(weak_from_this());
    todo->setParent(parent);
    todo->setParentGuid(parent ? parent->guid() : emptyString());

    std::shared_ptr<TodoData> anchor = anchorIn;
    QSet<const TodoData *> passed;
    while (anchor && anchor->parent() && anchor->parent() != parent && !passed.contains(anchor.get())) {
        passed.insert(anchor.get());
        anchor = anchor->parent();
    }
    if (anchor == parent)
        anchor.reset();

    TodoList &siblings = parent ? parent->mutableSubtodos() : m_rootTodos;
    if (!anchor) {
        siblings.insert(0, todo);
    } else {
        const qsizetype at = indexOfTodo(siblings, anchor.get());
        if (at >= 0)
            siblings.insert(at + 1, todo);
        else
            siblings.append(todo);
    }
    return todo;
}

// Swaps places with the sibling before; the level in the tree never changes. Siblings hidden by
// the filters count too, so a step may show no difference on screen.
void TodoListData::moveTodoUp(TodoData &todo)
{
    if (todo.list().get() != this)
        return;
    if (TodoList *siblings = owningArrayOfTodo(todo)) {
        const qsizetype i = indexOfTodo(*siblings, &todo);
        if (i >= 1)
            siblings->move(i, i - 1);
    }
}

void TodoListData::moveTodoDown(TodoData &todo)
{
    if (todo.list().get() != this)
        return;
    if (TodoList *siblings = owningArrayOfTodo(todo)) {
        const qsizetype i = indexOfTodo(*siblings, &todo);
        // The last sibling stays where it is, and the lower bound shuts out -1.
        if (i >= 0 && i < siblings->size() - 1)
            siblings->move(i, i + 1);
    }
}

void TodoListData::moveTodoToTop(TodoData &todo)
{
    if (todo.list().get() != this)
        return;
    if (TodoList *siblings = owningArrayOfTodo(todo)) {
        const qsizetype i = indexOfTodo(*siblings, &todo);
        if (i > 0)
            siblings->move(i, 0);
    }
}

void TodoListData::moveTodoToBottom(TodoData &todo)
{
    if (todo.list().get() != this)
        return;
    if (TodoList *siblings = owningArrayOfTodo(todo)) {
        const qsizetype i = indexOfTodo(*siblings, &todo);
        // Moving the last sibling onto its own place changes nothing, so only -1 has to be kept
        // out.
        if (i >= 0)
            siblings->move(i, siblings->size() - 1);
    }
}

void TodoListData::changeTodoOrderTo(const QStringList &guids)
{
    const auto db = database();
    TodoList found;
    for (const QString &guid : guids) {
        const auto todo = db ? db->todoWithGuid(guid) : nullptr;
        if (!todo) {
            warn(QStringLiteral("Warning! Internal inconsistency: changeTodoOrderTo: contains non-existent task guid"));
            continue;
        }
        if (todo->list().get() != this) {
            warn(QStringLiteral("Warning! Internal inconsistency: changeTodoOrderTo: contains task from other list"));
            continue;
        }
        found.append(todo);
    }

    // Todos of the present tree that the order leaves out: a registered one would otherwise drop
    // out of every tree and vanish at the next save, so it is kept at the end; one that is no
    // longer registered has been deleted and is detached from the list.
    QSet<const TodoData *> named;
    for (const auto &todo : found)
        named.insert(todo.get());
    for (const auto &todo : allTodos()) {
        if (named.contains(todo.get()) || todo->list().get() != this)
            continue;
        if (db && db->todoWithGuid(todo->guid()) == todo) {
            warn(QStringLiteral("Warning! Internal inconsistency: changeTodoOrderTo: misses task guid %1. Kept.").arg(todo->guid()));
            found.append(todo);
        } else {
            todo->setList({});
        }
    }
    setupChildTodos(found);
}

void TodoListData::changeParentOfTodos(const TodoList &todosIn, const std::shared_ptr<TodoData> &parent,
                                       const std::shared_ptr<TodoData> &anchor)
{
    readTodosIfNeeded();
    if (parent && parent->list().get() != this) {
        warn(QStringLiteral("Warning! Attempt to set parent %1 from another list.").arg(parent->guid()));
        return;
    }
    const TodoList todos = withoutRepetitions(todosIn);
    for (auto it = todos.crbegin(); it != todos.crend(); ++it) {
        TodoData &todo = **it;
        if (todo.list().get() != this || !owningArrayOfTodo(todo))
            continue;
        if (todo.parent() != parent) {
            if (todo.canBeChildOf(parent.get())) {
                // Taken out before setParent, because owningArrayOfTodo follows the present parent
                // link and would afterwards name the new array.
                removeTodoFrom(*owningArrayOfTodo(todo), &todo);
                todo.setParent(parent);
                todo.setParentGuid(parent ? parent->guid() : emptyString());
                (parent ? parent->mutableSubtodos() : m_rootTodos).append(*it);
            } else {
                warn(QStringLiteral("Warning! Attempt to set circular reference parent %1 for todo %2.")
                         .arg(parent ? parent->guid() : emptyString(), todo.guid()));
            }
        }
        if (&todo == anchor.get())
            continue;
        // Looked up again, since the parent may have changed just above.
        TodoList &siblings = *owningArrayOfTodo(todo);
        removeTodoFrom(siblings, &todo);
        if (anchor && anchor->parent() == todo.parent()) {
            const qsizetype at = indexOfTodo(siblings, anchor.get());
            siblings.insert(at >= 0 ? at + 1 : siblings.size(), *it);
        } else {
            siblings.insert(0, *it);
        }
    }
}

void TodoListData::changeListForTodos(const TodoList &todosIn, const std::shared_ptr<TodoData> &parent,
                                      const std::shared_ptr<TodoData> &anchor)
{
    readTodosIfNeeded();
    const TodoList todos = withoutRepetitions(todosIn);
    TodoList collected;
    for (const auto &todo : todos) {
        // Collected and detached while the links still lead to the old list; after the next loops
        // owningArrayOfTodo would look in this one.
        collected.append(todo->todoWithSubtodos());
        if (TodoList *siblings = owningArrayOfTodo(*todo))
            removeTodoFrom(*siblings, todo.get());
    }
    for (const auto &todo : collected)
        todo->setList(weak_from_this());
    for (const auto &todo : todos) {
        todo->setParent({});
        todo->setParentGuid(emptyString());
        m_rootTodos.append(todo);
    }
    changeParentOfTodos(todos, parent, anchor);
}

TodoListData::TodoList TodoListData::copyTodos(const TodoList &todosIn, const std::shared_ptr<TodoData> &parent,
                                               const std::shared_ptr<TodoData> &anchor)
{
    readTodosIfNeeded();
    const TodoList todos = withoutRepetitions(todosIn);
    const auto db = database();
    QHash<const TodoData *, std::shared_ptr<TodoData>> copyOf;
    TodoList copies;
    for (const auto &todo : todos) {
        auto c = db ? db->createNewTodo() : std::make_shared<TodoData>();
        if (!db)
            c->setGuid(newGuidString());
        c->loadFromDictionary(todo->saveToDictionary());
        c->setList(weak_from_this());
        // The record holds only the GUID of a repeating parent; keep the link in step with it.
        if (!c->repeatingParentGuid().isEmpty() && db)
            c->setRepeatingParent(db->todoWithGuid(c->repeatingParentGuid()));
        copyOf.insert(todo.get(), c);
        copies.append(c);
    }
    TodoList topCopies;
    for (const auto &todo : todos) {
        const auto &c = copyOf.value(todo.get());
        const auto parentOfOriginal = todo->parent();
        if (parentOfOriginal && copyOf.contains(parentOfOriginal.get())) {
            const auto &parentCopy = copyOf.value(parentOfOriginal.get());
            c->setParent(parentCopy);
            c->setParentGuid(parentCopy->guid());
            parentCopy->mutableSubtodos().append(c);
        } else {
            c->setParent({});
            c->setParentGuid(emptyString());
            m_rootTodos.append(c);
            topCopies.append(c);
        }
    }
    // Only the top copies are placed; the ones below move along in their parents' arrays.
    changeParentOfTodos(topCopies, parent, anchor);
    return copies;
}

void TodoListData::completeTodoWithSubtodos(TodoData &todo)
{
    for (const auto &t : todo.todoWithSubtodos()) {
        if (!t->isCompleted()) {
            t->setIsCompleted(true);
            t->setCompletionDate(Clock::current().now());
        }
    }
}

void TodoListData::uncompleteTodoWithSubtodos(TodoData &todo)
{
    for (const auto &t : todo.todoWithSubtodos()) {
        t->setIsCompleted(false);
        t->setCompletionDate(noDate());
    }
}

// ---- Search

void TodoListData::searchTodosForQueryString(const QString &query)
{
    m_isSearching = true;
    const TodoList todos = allTodos();
    bool anyFound = false;
    for (const auto &todo : todos) {
        // QString::contains finds the empty string everywhere; an empty query finds nothing.
        const bool found = !query.isEmpty() && todo->textAsString().contains(query, Qt::CaseInsensitive);
        todo->setIsFound(found);
        anyFound = anyFound || found;
    }
    for (const auto &todo : todos)
        todo->setIsChildFound(false);
    // A found todo marks its ancestors; walking up stops at one already marked.
    for (const auto &todo : todos) {
        if (!todo->isFound())
            continue;
        for (const auto &ancestor : ancestorsOf(*todo)) {
            if (ancestor->isChildFound())
                break;
            ancestor->setIsChildFound(true);
        }
    }
    for (const auto &todo : todos)
        if (todo->isFound())
            todo->setIsChildFound(false);

    // Reloaded before the rows are asked for, so that the highlighting reaches the rows as they
    // stand after the new marks.
    if (TodoGUIObject *window = gui())
        window->reloadTodoData();
    for (const auto &todo : allTodos()) {
        auto *row = dynamic_cast<TodoSearchView *>(todo->guiObject());
        if (!row)
            continue;
        // Removes what the previous query left on the row before the new state is drawn.
        row->clearSearchHighlight();
        if (todo->isFound())
            row->highlightSearchString(query);
        else if (todo->isChildFound())
            row->greyOutForSearch();
    }
    // The view decides whether a fruitless search is heard; without a view that supports searching
    // there is no sound.
    if (!anyFound)
        if (auto *window = dynamic_cast<TodoSearchView *>(guiObject()); window && window->shouldBeepIfNothingFound())
            window->beep();
}

void TodoListData::endSearching()
{
    m_isSearching = false;
    for (const auto &todo : allTodos()) {
        todo->setIsFound(true);
        if (auto *row = dynamic_cast<TodoSearchView *>(todo->guiObject()))
            row->clearSearchHighlight();
    }
    if (TodoGUIObject *window = gui())
        window->reloadTodoData();
}
