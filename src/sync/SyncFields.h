#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// What travels between computers, object by object: a todo's record, a list's settings of its
// sync form and the order of its todos, the preferences. Each kind's keys fall into groups of
// fields that change together (a completion mark and its date, a due date and whether there is
// one); a merge takes a whole group from the newer edit.
namespace SyncFields {

enum class Kind : quint8 { List = 1, Todo = 2, Preferences = 3 };

inline const QString PreferencesGuid = QStringLiteral("089D362B-8FF6-4535-957A-94E4D191CAFF");
// A list's todos, in the order of the list (the key of the list's sync form).
inline const QString OrderKey = QStringLiteral("todoGUIDs");

int groupCount(Kind kind);
// One stamp beyond the groups of fields: an object kept (brought back from a deletion because
// something it holds changed later) carries it, so that every computer keeps it too.
int keptGroup(Kind kind);
// The groups of fields and that one.
int stampGroupCount(Kind kind);
// The group of a key, -1 for a key that does not travel.
int groupOf(Kind kind, const QString &key);
const QStringList &keysOfGroup(Kind kind, int group);
// Every key that travels.
const QStringList &keys(Kind kind);
// Groups whose value is a text a person writes (a todo's text and comments, a list's title):
// when two computers changed one at once, the value that loses is kept beside the one that wins.
bool isTextGroup(Kind kind, int group);
// The group of a todo's text; that of its comments.
int todoTextGroup();
int todoCommentsGroup();
int todoCompletionGroup();
int todoPositionGroup();

// An order of todos as a field value (a list of strings, as a property list holds it).
QVariant orderValue(const QStringList &guids);

// The fields of the object that travel, taken from a record or settings dictionary.
QVariantMap syncedFields(Kind kind, const QVariantMap &dictionary);

// Whether two values of a group are the same. Texts compare without the styling that only
// follows completion (strike-through and the text's colour), so that completing a todo on one
// computer is no change of the words another computer wrote meanwhile, and without a font given
// where a text named none (a todo made by sync takes its list's font).
bool sameGroupValue(Kind kind, int group, const QVariantMap &a, const QVariantMap &b);
bool sameValue(const QVariant &a, const QVariant &b);

// The plain text of a text field (RTF data or a string), for messages and conflict notes.
QString plainTextOf(const QVariant &value);

} // namespace SyncFields
