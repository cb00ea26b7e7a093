#pragma once

#include <QDateTime>
#include <QDialog>

class QAbstractButton;
class QDateEdit;
class QTimeEdit;
class QToolButton;

// A panel offering reminder times: no reminder, ten presets, or a custom day and time in pickers
// that a disclosure button shows (the panel is then 54 points taller). Its buttons are found by
// tag (the "tag" property): 49 no reminder, 50..59 the presets, 60 the custom time, 61 the
// disclosure button. Closing it ends its modal loop.
class TodoReminderWindow : public QDialog
{
    Q_OBJECT
public:
    explicit TodoReminderWindow(QWidget *parent = nullptr);
    ~TodoReminderWindow() override;

    bool detailsShown() const { return m_detailsShown; }
    void setDetailsShown(bool shown);
    bool noReminder() const { return m_noReminder; }
    void setNoReminder(bool none) { m_noReminder = none; }
    QDateTime reminderTime() const { return m_reminderTime; }
    // Also sets both pickers to the time.
    void setReminderTime(const QDateTime &time);

    QDateEdit *datePicker() const { return m_datePicker; }
    QTimeEdit *timePicker() const { return m_timePicker; }
    QAbstractButton *buttonWithTag(int tag) const;

    // Every time button (49..60) off except the one with the tag.
    void disableReminderTimeButtons(int tag);
    QDateTime dateForPredefinedItem(int tag) const;
    int nearestPredefinedItemForDate(const QDateTime &date) const;
    // Sets the time and the no-reminder flag and turns on the button that shows them.
    void initForTime(const QDateTime &time, bool noRemind);

    void triangleButtonClicked();
    void reminderTimeButtonClicked(QAbstractButton *sender);
    void reminderDatePickerChanged();

private:
    bool m_detailsShown = false;
    bool m_noReminder = true;
    QDateTime m_reminderTime;
    QDateEdit *m_datePicker = nullptr;
    QTimeEdit *m_timePicker = nullptr;
    QToolButton *m_triangle = nullptr;
    QWidget *m_details = nullptr;
    bool m_settingPickers = false;
};
