#include "TodoSyncRepresentations.h"

#include "model/QuiloraData.h"
#include "model/TodoCustomDictionary.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoNumberedKeys.h"
#include "model/TodoPreferences.h"

namespace TodoSyncRepresentations {

namespace {

const QString KeyGuid = QStringLiteral("guid");
const QString KeyRawText = QStringLiteral("rawText");
const QString KeyTodoGuids = QStringLiteral("todoGUIDs");
const QString KeyTaskCount = QStringLiteral("task_count");

// Kept apart from listKeys(), which callers get without the frame; the list descriptions hold
// both.
const QStringList &frameKeys()
{
    static const QStringList keys{QStringLiteral("frame_x"), QStringLiteral("frame_y"),
                                  QStringLiteral("frame_w"), QStringLiteral("frame_h")};
    return keys;
}

// A key missing from the source stays missing, so absent and null remain two different things in a
// description.
void copyKeys(QVariantMap &to, const QStringList &keys, const QVariantMap &from)
{
    for (const QString &key : keys) {
        const auto it = from.constFind(key);
        if (it != from.cend())
            to.insert(key, it.value());
    }
}

} // namespace

const QStringList &todoKeys()
{
    static const QStringList keys = [] {
        QStringList k = TodoData::recordKeys();
        k.append(KeyRawText);
        return k;
    }();
    return keys;
}

const QStringList &listKeys()
{
    // Built once on first use. C++ makes that initialization thread-safe, which matters because
    // descriptions are made both on the main thread and on the pass's worker.
    static const QStringList keys{
        QStringLiteral("lastUsedScreen"), QStringLiteral("visible"), QStringLiteral("translucent"),
        QStringLiteral("floating"), QStringLiteral("rolledUp"), QStringLiteral("hideCompleted"),
        QStringLiteral("showRepeating"), QStringLiteral("backgroundColor"), QStringLiteral("backgroundImage"),
        QStringLiteral("customFont"), QStringLiteral("fontColor"), QStringLiteral("title"), KeyGuid};
    return keys;
}

const QStringList &preferencesKeys()
{
    // The three keys left out enter no description from either side, so a pass neither compares
    // them nor carries them across.
    static const QStringList keys = [] {
        QStringList k;
        for (const QString &key : TodoPreferences::knownKeys())
            if (key != QLatin1String("userDefinedDefaultFont") && key != QLatin1String("shortcutShowHideLists")
                && key != QLatin1String("shortcutAddTask"))
                k.append(key);
        k.append(KeyGuid);
        return k;
    }();
    return keys;
}

QVariantMap representationOfTodoData(const TodoData &todo)
{
    QVariantMap rep = todo.saveToDictionary();
    rep.insert(KeyRawText, todo.textAsString());
    return rep;
}

QVariantMap representationOfTodoDictionary(const QVariantMap &todo)
{
    QVariantMap rep;
    copyKeys(rep, todoKeys(), todo);
    return rep;
}

QVariantMap representationOfTodoListData(const TodoListData &list)
{
    QVariantMap rep;
    QVariantList guids;
    for (const QString &guid : list.allTodosGUIDs())
        guids.append(guid);
    rep.insert(KeyTodoGuids, guids);
    const QVariantMap settings = list.saveTodictionaryWithoutTodos();
    copyKeys(rep, frameKeys(), settings);
    copyKeys(rep, listKeys(), settings);
    return rep;
}

QVariantMap representationOfTodoListDictionary(const QVariantMap &list)
{
    QStringList guids;
    // Only dictionaries with a string guid count, in the order numberedEntryKeys gives. The whole
    // list dictionary is then passed on; its task entries fall away because only frame and list
    // keys are copied.
    for (const auto &[number, key] : numberedEntryKeys(list, QStringLiteral("task_"),
                                                       TodoCustomDictionary::intForKey(list, KeyTaskCount, 0))) {
        const QVariant entry = list.value(key);
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariant guid = entry.toMap().value(KeyGuid);
        if (guid.typeId() == QMetaType::QString)
            guids.append(guid.toString());
    }
    return representationOfListSettings(list, guids);
}

QVariantMap representationOfListSettings(const QVariantMap &settings, const QStringList &todoGuids)
{
    QVariantMap rep;
    // A QVariantList of strings, as the live form builds it, so both hold the same type. It is
    // inserted even when empty.
    QVariantList guids;
    for (const QString &guid : todoGuids)
        guids.append(guid);
    rep.insert(KeyTodoGuids, guids);
    copyKeys(rep, frameKeys(), settings);
    copyKeys(rep, listKeys(), settings);
    return rep;
}

QVariantMap representationOfPreferences(const TodoPreferences &preferences)
{
    QVariantMap rep;
    copyKeys(rep, preferencesKeys(), preferences.saveToDictionary());
    // Set after the copy so that it replaces any guid from the saved preferences; the dictionary
    // form below keeps what it finds.
    rep.insert(KeyGuid, PreferencesGuid);
    return rep;
}

QVariantMap representationOfPreferencesDictionary(const QVariantMap &preferences)
{
    QVariantMap rep;
    copyKeys(rep, preferencesKeys(), preferences);
    return rep;
}

QList<LocalObject> localObjects(const QuiloraData &database, const TodoPreferences *preferences)
{
    QList<LocalObject> objects;
    for (const auto &list : database.lists())
        objects.append({list->guid(), TypeList, QString(), representationOfTodoListData(*list)});
    for (const auto &list : database.lists()) {
        for (const auto &todo : list->allTodos()) {
            const auto parent = todo->parent();
            objects.append({todo->guid(), TypeTodo, parent ? parent->guid() : list->guid(),
                            representationOfTodoData(*todo)});
        }
    }
    if (preferences)
        objects.append({PreferencesGuid, TypePreferences, QString(), representationOfPreferences(*preferences)});
    return objects;
}

} // namespace TodoSyncRepresentations
