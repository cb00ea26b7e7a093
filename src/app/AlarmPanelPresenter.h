#pragma once

#include <QtGlobal>
#include <memory>

class Sound;
class TodoAlarmWindow;
class TodoData;

// Shows the alarm panel for a due reminder as the scheduler asks: the todo's text in white, on
// top, sized to the text, centred, with the sound the panel stops when it closes; runs it modally
// and returns its result (0 dismissed, else the snooze code).
qint64 presentAlarmPanel(TodoAlarmWindow &panel, const std::shared_ptr<TodoData> &todo,
                         const std::shared_ptr<Sound> &sound, bool applicationActive);
