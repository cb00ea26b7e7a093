#include "AlarmPanelPresenter.h"

#include "listwindow/TodoTextDocument.h"
#include "model/TodoData.h"
#include "panels/TodoAlarmWindow.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

qint64 presentAlarmPanel(TodoAlarmWindow &panel, const std::shared_ptr<TodoData> &todo,
                         const std::shared_ptr<Sound> &sound, bool applicationActive)
{
    panel.setAlarmData(todo);
    // The title names the todo, so the taskbar and window lists say what the alarm is about.
    const QString firstLine = todo ? todo->textAsString().section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
    panel.setWindowTitle(firstLine.isEmpty() ? TodoAlarmWindow::tr("Reminder")
                                             : TodoAlarmWindow::tr("Reminder: %1").arg(firstLine));
    QTextDocument *document = panel.message()->document();
    TodoTextDocument::setRichText(*document, todo ? todo->textInListFont() : RichText());
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    QTextCharFormat white;
    white.setForeground(Qt::white);
    // Merging changes only the colour and keeps the text's other formatting.
    all.mergeCharFormat(white);

    // Changing a window flag hides a widget already on screen, so this precedes show().
    panel.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    panel.layoutPanel();
    panel.center();
    panel.show();
    panel.raise();
    panel.activateWindow();
    panel.setNeedsToHide(!applicationActive);
    panel.setSound(sound);
    panel.exec();
    return panel.dialogResult();
}
