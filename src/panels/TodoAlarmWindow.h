#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class FreshKeyFilter;
class Sound;
class TodoData;

// The panel of a due reminder: the todo's text beside a bell, OK, and a reschedule button with a
// menu of snooze delays. It runs modally (exec) and ends with its dialogResult: 0 when dismissed
// in any way, otherwise the tag (QAction data) of the chosen reschedule item. It sizes itself to
// the text and stops its sound when it closes. One panel serves every alarm of the run.
class TodoAlarmWindow : public QDialog
{
    Q_OBJECT
public:
    // The reschedule items: (title, tag), the tag being the snooze code.
    static const QList<std::pair<const char *, int>> &rescheduleItems();

    explicit TodoAlarmWindow(QWidget *parent = nullptr);
    ~TodoAlarmWindow() override;

    qint64 dialogResult() const { return m_dialogResult; }
    // Set by the scheduler when the program was not active as the panel opened.
    bool needsToHide() const { return m_needsToHide; }
    void setNeedsToHide(bool hide) { m_needsToHide = hide; }
    std::shared_ptr<TodoData> alarmData() const { return m_alarmData.lock(); }
    void setAlarmData(const std::shared_ptr<TodoData> &todo) { m_alarmData = todo; }
    // The sound playing for this alarm; stopped and dropped when the panel closes.
    std::shared_ptr<Sound> sound() const { return m_sound; }
    void setSound(const std::shared_ptr<Sound> &sound) { m_sound = sound; }

    QTextEdit *message() const { return m_message; }
    QLabel *bellImage() const { return m_bell; }
    QPushButton *okayButton() const { return m_okay; }
    QPushButton *resheduleButton() const { return m_reschedule; }
    QMenu *rescheduleMenu() const { return m_menu; }

    // Resets the result to 0 and sizes the panel to the message (the top edge stays).
    void layoutPanel();
    // Puts the panel in the middle of its screen's visible area.
    void center();

    void okayButtonPressed();
    void remindLaterButtonPressed();
    void resheduleButtonPressed();
    void rescheduleTriggered(QAction *item);

    // Ends the modal loop with dialogResult, whatever closed the panel.
    void done(int) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void stopSound();
    void placeChildren(double contentHeight);

    qint64 m_dialogResult = 0;
    bool m_needsToHide = false;
    std::weak_ptr<TodoData> m_alarmData;
    std::shared_ptr<Sound> m_sound;
    QLabel *m_bell = nullptr;
    QTextEdit *m_message = nullptr;
    QPushButton *m_okay = nullptr;
    QPushButton *m_reschedule = nullptr;
    QMenu *m_menu = nullptr;
    // Keys held when the alarm appeared, and keys the keyboard repeats, answer nothing.
    FreshKeyFilter *m_freshKeys = nullptr;
};
