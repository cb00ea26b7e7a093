#pragma once

#include "model/TodoData.h"
#include "platform/RichText.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;
class QObject;

// The private drag type through which todos travel between list windows, and the drag under way.
namespace TodoDragData {

// The private type keeps its name; its content is a property list {"todos": [GUID, ...]}.
inline const QString TodoItemsType = QStringLiteral("HalvornTaskItems2");

// The drag content of todos: the private type with their GUIDs, and their text as RTF and plain
// text for other programs.
QMimeData *mimeDataForTodos(const TodoData::List &todos, const RichText &text);
// The GUIDs of the private type; none when the data holds no readable list of them.
std::optional<QStringList> todoGuids(const QMimeData *data);

// What a drop did with todos dragged from a row, for the row that started the drag: Qt's drag
// operations know nothing of a move within one list or of a delete drag.
enum class Outcome { None, MovedWithinList, Moved, Copied };

struct Session {
    QPointer<QObject> sourceWindow;
    QStringList rootGuids; // the roots of the dragged selection
    bool deleteDrag = false;
    // How far right of its row's text start the drag was taken up (negative left of it): the
    // dragged text starts that far left of the pointer wherever it goes.
    double grabOffset = 0;
    Outcome outcome = Outcome::None;
};

// The drag started by a row of this program, while it runs; none otherwise.
Session *activeSession();
void setActiveSession(Session *session);

} // namespace TodoDragData
