#include "TodoSyncLocalApplier.h"

#include "TodoSyncLocalSide.h"
#include "TodoSyncRepresentations.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoAttributedString.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

namespace R = TodoSyncRepresentations;
using Op = TodoSyncLocalOperation;

namespace {

const QString KeyListGuid = QStringLiteral("listGuid");
const QString KeyParentGuid = QStringLiteral("parentGuid");

QVariantMap currentRepresentation(const QuiloraData &db, const TodoPreferences *prefs, const QString &guid, Op::Kind kind)
{
    switch (kind) {
    case Op::UpdatePreferences:
        return prefs ? R::representationOfPreferences(*prefs) : QVariantMap();
    case Op::UpdateList:
    case Op::DeleteList:
        if (const auto list = db.todoListWithGuid(guid))
            return R::representationOfTodoListData(*list);
        return {};
    default:
        if (const auto todo = db.todoWithGuid(guid); todo && todo->list())
            return R::representationOfTodoData(*todo);
        return {};
    }
}

} // namespace

bool TodoSyncLocalApplier::seenUnchanged(const Op &op) const
{
    if (op.seenHash.isEmpty())
        return true;
    const auto db = m_side.database();
    return db && HVSyncedObject::hashOf(currentRepresentation(*db, m_side.preferences(), op.guid, op.kind)) == op.seenHash;
}

TodoSyncLocalApplier::Result TodoSyncLocalApplier::apply(const QList<Op> &operations)
{
    Result result;
    const auto db = m_side.database();
    if (!db || operations.isEmpty())
        return result;
    QSet<QString> listsTouched;
    m_side.beginUndoGroup();
    for (const Op &op : operations) {
        if (op.kind != Op::ReorderList && !seenUnchanged(op)) {
            result.skipped.insert(op.guid);
            result.changedMeanwhile = true;
            continue;
        }
        if (applyOne(op, listsTouched))
            result.applied.insert(op.guid);
        else
            result.skipped.insert(op.guid);
    }
    m_side.endUndoGroup(QStringLiteral("Sync"));

    for (const QString &guid : std::as_const(listsTouched)) {
        if (const auto list = db->todoListWithGuid(guid)) {
            m_side.reloadList(*list);
            result.applied.insert(guid);
        }
    }
    for (const QString &guid : std::as_const(result.applied)) {
        if (guid == R::PreferencesGuid) {
            if (m_side.preferences())
                result.representations.insert(guid, R::representationOfPreferences(*m_side.preferences()));
        } else if (const auto list = db->todoListWithGuid(guid)) {
            result.representations.insert(guid, R::representationOfTodoListData(*list));
        } else if (const auto todo = db->todoWithGuid(guid); todo && todo->list()) {
            result.representations.insert(guid, R::representationOfTodoData(*todo));
        }
    }
    m_side.saveLater();
    return result;
}

TodoSyncLocalApplier::Result TodoSyncLocalApplier::applyAndRecord(const QList<Op> &operations, HVSyncer &syncer)
{
    const Result result = apply(operations);
    for (const QString &guid : result.skipped)
        syncer.restoreRecordedPair(guid);
    for (auto it = result.representations.cbegin(); it != result.representations.cend(); ++it)
        syncer.replaceRecordedRepresentation(it.key(), true, it.value());
    return result;
}

bool TodoSyncLocalApplier::applyOne(const Op &op, QSet<QString> &listsTouched)
{
    const auto db = m_side.database();
    switch (op.kind) {
    case Op::CreateList: {
        if (db->todoListWithGuid(op.guid))
            return false;
        const auto list = m_side.createList(op.data);
        if (!list)
            return false;
        const auto patch = QuiloraPatch::patchForTodoListAddition(*list);
        patch->setOperation(QuiloraPatch::ListAddition);
        patch->setTitle(QStringLiteral("Sync"));
        m_side.registerUndo(patch);
        return true;
    }
    case Op::CreateTodo: {
        const auto list = db->todoListWithGuid(op.data.value(KeyListGuid).toString());
        if (!list || db->objectWithGUID(op.guid).todo || db->objectWithGUID(op.guid).list)
            return false;
        list->saveCurrentState();
        const auto todo = db->createTodo(op.guid);
        todo->loadFromDictionary(op.data);
        todo->setList(list);
        // A todo made by an earlier version names no font; here it takes its list's.
        if (RichText text = todo->text(); TodoAttributedString::giveFontWhereMissing(text, list->currentFont()))
            todo->setText(text);
        todo->setParent({});
        // Placed under its parent by the list's new order, which follows the creations.
        list->mutableRootTodos().append(todo);
        const auto patch = QuiloraPatch::patchForTodoAddition(*todo);
        patch->setOperation(QuiloraPatch::TodoAddition);
        patch->setTitle(QStringLiteral("Sync"));
        m_side.registerUndo(patch);
        todo->saveCurrentState();
        listsTouched.insert(list->guid());
        return true;
    }
    case Op::UpdateList: {
        const auto list = db->todoListWithGuid(op.guid);
        if (!list)
            return false;
        QVariantMap changes = R::storedValues(op.data);
        changes.remove(QStringLiteral("todoGUIDs")); // the order follows in its own operation
        for (auto it = changes.begin(); it != changes.end(); ++it)
            if (plist::isNull(it.value()))
                it.value() = QVariant();
        if (!changes.isEmpty() && !list->implementChanges(changes))
            qWarning("HVSyncer warning — syncer:updateLocalObject: was not successful");
        listsTouched.insert(list->guid());
        return true;
    }
    case Op::UpdateTodo: {
        const auto todo = db->todoWithGuid(op.guid);
        const auto list = todo ? todo->list() : nullptr;
        if (!list)
            return false;
        todo->saveCurrentState();
        const auto patch = QuiloraPatch::patchForTodoModification(*todo, QuiloraPatch::TodoChanges);
        QVariantMap changes = op.data;
        changes.remove(QStringLiteral("rawText"));
        const QVariant newList = changes.take(KeyListGuid);
        if (newList.typeId() == QMetaType::QString && newList.toString() != list->guid()) {
            const auto target = db->todoListWithGuid(newList.toString());
            if (!target)
                return false;
            patch->modifiedLists().insert(list->guid(), list->saveToDictionaryForPatch());
            patch->modifiedLists().insert(target->guid(), target->saveToDictionaryForPatch());
            patch->setOperation(QuiloraPatch::TodoMoving);
            target->changeListForTodos({todo}, nullptr, nullptr);
            listsTouched.insert(target->guid());
        }
        patch->setTitle(QStringLiteral("Sync"));
        m_side.registerUndo(patch);
        for (auto it = changes.begin(); it != changes.end(); ++it)
            if (plist::isNull(it.value()))
                it.value() = QVariant();
        if (!changes.isEmpty() && !todo->implementChanges(changes))
            qWarning("HVSyncer warning — syncer:updateLocalObject: was not successful");
        if (changes.contains(KeyParentGuid))
            listsTouched.insert(list->guid());
        listsTouched.insert(todo->list() ? todo->list()->guid() : list->guid());
        return true;
    }
    case Op::UpdatePreferences: {
        TodoPreferences *prefs = m_side.preferences();
        if (!prefs)
            return false;
        QVariantMap d = prefs->saveToDictionary();
        for (auto it = op.data.cbegin(); it != op.data.cend(); ++it) {
            if (it.key() == QLatin1String("guid"))
                continue;
            if (!it.value().isValid() || plist::isNull(it.value()))
                d.remove(it.key());
            else
                d.insert(it.key(), it.value());
        }
        prefs->loadFromDictionary(d);
        return true;
    }
    case Op::DeleteList: {
        const auto list = db->todoListWithGuid(op.guid);
        if (!list)
            return false;
        listsTouched.remove(op.guid);
        m_side.deleteList(*list, true);
        return true;
    }
    case Op::DeleteTodo: {
        const auto todo = db->todoWithGuid(op.guid);
        const auto list = todo ? todo->list() : nullptr;
        if (!list)
            return false;
        m_side.deleteTodo(todo, true);
        listsTouched.insert(list->guid());
        return true;
    }
    case Op::ReorderList: {
        const auto list = db->todoListWithGuid(op.guid);
        if (!list)
            return false;
        if (list->allTodosGUIDs() != op.order) {
            const auto patch = QuiloraPatch::patchForTodosReordering(list->allTodos());
            patch->setOperation(QuiloraPatch::TodoReordering);
            patch->setTitle(QStringLiteral("Sync"));
            m_side.registerUndo(patch);
            list->changeTodoOrderTo(op.order);
        }
        listsTouched.insert(list->guid());
        return true;
    }
    }
    return false;
}
