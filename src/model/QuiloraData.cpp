#include "QuiloraData.h"

#include "TodoData.h"
#include "TodoHelpers.h"
#include "TodoListData.h"
#include "TodoNumberedKeys.h"
#include "TodoPreferences.h"
#include "TodoCustomDictionary.h"

#include <QtDebug>
#include <exception>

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

} // namespace

std::shared_ptr<TodoData> QuiloraData::createTodo(const QString &guid)
{
    auto todo = std::make_shared<TodoData>();
    todo->setDatabase(weak_from_this());
    todo->setGuid(guid);
    m_todosHash.insert(guid, todo);
    return todo;
}

std::shared_ptr<TodoData> QuiloraData::createNewTodo()
{
    return createTodo(newGuidString());
}

std::shared_ptr<TodoData> QuiloraData::todoWithGuid(const QString &guid) const
{
    return m_todosHash.value(guid);
}

void QuiloraData::deleteTodo(const TodoData &todo)
{
    // A damaged file can hold two todos under one GUID; deleting one must not unregister the other.
    const auto it = m_todosHash.constFind(todo.guid());
    if (it != m_todosHash.cend() && it->get() == &todo)
        m_todosHash.erase(it);
}

std::shared_ptr<TodoListData> QuiloraData::createTodoList(const QString &guid)
{
    auto list = std::make_shared<TodoListData>();
    list->setDatabase(weak_from_this());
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

// ---- The whole-database dictionary

QVariantMap QuiloraData::allListsDictionary() const
{
    QVariantMap d;
    for (qsizetype i = 0; i < m_lists.size(); ++i) {
        const auto &list = m_lists[i];
        try {
            d.insert(Key::windowPrefix + QString::number(i), list->saveToDictionary());
        } catch (const std::exception &) {
            warn(QStringLiteral("Error saving list %1!").arg(list->title()));
        }
    }
    return d;
}

QVariantMap QuiloraData::saveToDictionary() const
{
    QVariantMap d = allListsDictionary();
    d.insert(Key::version, kVersion);
    TCD::setInt(d, Key::windowCount, m_lists.size());
    const auto defaultOne = defaultList();
    d.insert(Key::defaultWindow, defaultOne ? defaultOne->guid() : QStringLiteral(""));
    if (const TodoPreferences *prefs = TodoPreferences::prefs())
        d.insert(Key::preferences, prefs->saveToDictionary());
    return d;
}

bool QuiloraData::loadFromDictionary(const QVariantMap &d)
{
    while (!m_lists.isEmpty())
        deleteTodoList(*m_lists.last());

    if (TodoPreferences *prefs = TodoPreferences::prefs())
        prefs->loadFromDictionary(TCD::dictionaryForKey(d, Key::preferences).value_or(QVariantMap()));

    const int count = TCD::intForKey(d, Key::windowCount, 0);
    for (const auto &[number, key] : numberedEntryKeys(d, Key::windowPrefix, count)) {
        const auto entry = TCD::dictionaryForKey(d, key);
        if (!entry)
            continue;
        QString guid = TCD::stringForKey(*entry, Key::guid, QStringLiteral(""));
        if (m_listsHash.contains(guid)) {
            // A second list under one GUID would push the first out of the registry.
            const QString fresh = newGuidString();
            warn(QStringLiteral("Warning! Internal inconsistency: duplicate GUID %1 of list %2. Given the new GUID %3.")
                     .arg(guid, TCD::stringForKey(*entry, QStringLiteral("title"), QStringLiteral("")), fresh));
            guid = fresh;
        }
        createTodoList(guid)->loadFromDictionary(*entry);
    }

    m_defaultList = todoListWithGuid(TCD::stringForKey(d, Key::defaultWindow, QStringLiteral("")));
    if (!defaultList() && !m_lists.isEmpty())
        m_defaultList = m_lists.first();
    return true;
}
