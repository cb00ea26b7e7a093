#include "TodoDragData.h"

#include "platform/Plist.h"
#include "platform/Rtf.h"

#include <QMimeData>

namespace TodoDragData {

namespace {
Session *g_session = nullptr;
}

QMimeData *mimeDataForTodos(const TodoData::List &todos, const RichText &text)
{
    QVariantList guids;
    for (const auto &todo : todos) {
        // Null entries are left out, so the list can be shorter than the one given.
        if (todo)
            guids.append(todo->guid());
    }
    auto *data = new QMimeData;
    data->setData(TodoItemsType, plist::writeBinary(QVariantMap{{QStringLiteral("todos"), guids}}));
    data->setData(QStringLiteral("text/rtf"), rtf::write(text));
    data->setText(text.text());
    return data;
}

std::optional<QStringList> todoGuids(const QMimeData *data)
{
    // No value means that no list was found, while an empty list means that one was read without
    // any usable GUID. Entries that are not strings are skipped.
    if (!data || !data->hasFormat(TodoItemsType))
        return std::nullopt;
    const auto value = plist::read(data->data(TodoItemsType));
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant todos = value->toMap().value(QStringLiteral("todos"));
    if (todos.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList guids;
    for (const QVariant &guid : todos.toList()) {
        if (guid.typeId() == QMetaType::QString)
            guids.append(guid.toString());
    }
    return guids;
}

Session *activeSession()
{
    return g_session;
}

void setActiveSession(Session *session)
{
    g_session = session;
}

} // namespace TodoDragData
