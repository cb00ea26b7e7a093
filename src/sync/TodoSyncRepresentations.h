#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QuiloraData;
class TodoData;
class TodoListData;
class TodoPreferences;

// The flat descriptions a sync pass compares: of lists, todos and the preferences, taken from the
// live model (on the main thread) or from a whole-database dictionary (the container file).
// Both forms of one object use the same keys, so a description read back from the container
// compares with the one it was written from.
namespace TodoSyncRepresentations {

inline const QString TypeList = QStringLiteral("todolist");
inline const QString TypeTodo = QStringLiteral("todo");
inline const QString TypePreferences = QStringLiteral("preferences");
inline const QString PreferencesGuid = QStringLiteral("089D362B-8FF6-4535-957A-94E4D191CAFF");

const QStringList &todoKeys();        // the todo record's keys plus "rawText"
const QStringList &listKeys();        // without "todoGUIDs" and the four frame keys
const QStringList &preferencesKeys(); // the preferences keys synced, plus "guid"

QVariantMap representationOfTodoData(const TodoData &todo);
QVariantMap representationOfTodoDictionary(const QVariantMap &todo);
QVariantMap representationOfTodoListData(const TodoListData &list);
QVariantMap representationOfTodoListDictionary(const QVariantMap &list);
// A list's description from its settings and the GUIDs of its todos in order.
QVariantMap representationOfListSettings(const QVariantMap &settings, const QStringList &todoGuids);
QVariantMap representationOfPreferences(const TodoPreferences &preferences);
QVariantMap representationOfPreferencesDictionary(const QVariantMap &preferences);

// One object of the local side, described on the main thread for a pass.
struct LocalObject
{
    QString guid;
    QString type;
    QString syncAfter;
    QVariantMap representation;
};
// Lists, then todos (list by list, pre-order), then the preferences.
QList<LocalObject> localObjects(const QuiloraData &database, const TodoPreferences *preferences);

} // namespace TodoSyncRepresentations
