#pragma once

#include "TodoItemSettingsState.h"
#include "TodoToolWindow.h"

#include <QPointer>
#include <memory>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QToolButton;
class TodoItemDatePicker;
class TodoItemSettingsHost;
class TodoNumberField;
class WallTime;

// The options panel of one todo: completion, urgency, due date, show-before-due days, reminder,
// repetition and comments. The controls write only into the panel's edit state; Apply turns every
// edit into one undo step, Revert reloads the todo, Close and Escape drop the edits.
class TodoItemSettingsWindow : public TodoToolWindow
{
    Q_OBJECT
public:
    explicit TodoItemSettingsWindow(QWidget *parent = nullptr);
    ~TodoItemSettingsWindow() override;

    void setHost(TodoItemSettingsHost *host) { m_host = host; }

    // Loads a todo and refreshes every control.
    void setupForData(const std::shared_ptr<TodoData> &todo);
    // Moves the keyboard focus: 1 the reminder time, 2 the due date, 3 Stop Repeating, 4 the
    // comments; any other code does nothing.
    void focusControl(quint64 code);
    bool somethingChanged() const { return m_state.somethingChanged(); }
    std::shared_ptr<TodoData> dataBeingEdited() const { return m_state.editedData(); }
    const TodoItemSettingsState &state() const { return m_state; }
    // Closes the panel when it shows a todo that is no longer in the database.
    void closeIfTodoGone();

    // ---- The buttons (also what a click on them does)
    void buttonCloseApplyClick();
    void buttonRevertClick();

    // ---- Controls, for the interface controller and tests
    QCheckBox *checkboxCompleted() const { return m_checkboxCompleted; }
    QCheckBox *checkboxUrgent() const { return m_checkboxUrgent; }
    QCheckBox *checkboxDue() const { return m_checkboxDue; }
    TodoItemDatePicker *dueDatePicker() const { return m_dueDatePicker; }
    QToolButton *dueDateSelectButton() const { return m_dueDateSelectButton; }
    QCalendarWidget *datePickerView() const { return m_datePickerView; }
    TodoNumberField *textFieldShowBeforeDue() const { return m_textFieldShowBeforeDue; }
    QCheckBox *checkboxReminder() const { return m_checkboxReminder; }
    TodoItemDatePicker *reminderDatePicker() const { return m_reminderDatePicker; }
    QCheckBox *checkboxReminderDaysBeforeDue() const { return m_checkboxReminderDaysBeforeDue; }
    TodoNumberField *textFieldReminderDaysBeforeDue() const { return m_textFieldReminderDaysBeforeDue; }
    QPushButton *buttonMakeRepeating() const { return m_buttonMakeRepeating; }
    QWidget *normalTodoView() const { return m_normalTodoView; }
    QWidget *repeatingTodoView() const { return m_repeatingTodoView; }
    QCheckBox *checkboxRepeatCompleted() const { return m_checkboxRepeatCompleted; }
    QCheckBox *checkboxRepeatUrgentTask() const { return m_checkboxRepeatUrgentTask; }
    QComboBox *repeatRuleBaseItem() const { return m_repeatRuleBaseItem; }
    TodoNumberField *textFieldRepeatUnits() const { return m_textFieldRepeatUnits; }
    TodoItemDatePicker *datePickerRepeatSince() const { return m_datePickerRepeatSince; }
    TodoItemDatePicker *datePickerRepeatUntil() const { return m_datePickerRepeatUntil; }
    QCheckBox *checkboxRepeatEndsByDate() const { return m_checkboxRepeatEndsByDate; }
    QCheckBox *checkboxRepeatEndsByOccurences() const { return m_checkboxRepeatEndsByOccurences; }
    TodoNumberField *textFieldNumberOfTodos() const { return m_textFieldNumberOfTodos; }
    QCheckBox *checkboxRepeatingReminder() const { return m_checkboxRepeatingReminder; }
    TodoItemDatePicker *repeatReminderDatePicker() const { return m_repeatReminderDatePicker; }
    TodoNumberField *textFieldRepeatReminderDaysBeforeDue() const { return m_textFieldRepeatReminderDaysBeforeDue; }
    QCheckBox *checkboxRepeatHasDueDate() const { return m_checkboxRepeatHasDueDate; }
    TodoNumberField *textFieldRepeatCreateBeforeDue() const { return m_textFieldRepeatCreateBeforeDue; }
    QLabel *labelNumberOfCopiesCreated() const { return m_labelNumberOfCopiesCreated; }
    // The words around the number fields, shown and enabled with their field.
    QLabel *labelShowBeforeDue() const { return m_labelShowBeforeDue; }
    QLabel *labelMoreTodos() const { return m_labelMoreTodos; }
    QLabel *labelRepeatCreate() const { return m_labelRepeatCreate; }
    QPushButton *buttonStopRepeating() const { return m_buttonStopRepeating; }
    QTextEdit *textComments() const { return m_textComments; }
    QLabel *creationDate() const { return m_creationDate; }
    // Shown when the todo's dates are kept in another zone than this computer's.
    QLabel *labelTimeZone() const { return m_labelTimeZone; }
    QLabel *completedDate() const { return m_completedDate; }
    QPushButton *buttonCloseApply() const { return m_buttonCloseApply; }
    QPushButton *buttonRevert() const { return m_buttonRevert; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void aboutToPopup() override;

private:
    void buildControls();
    // Names for screen readers of the fields no label names.
    void nameFields();
    void connectControls();
    // After every action: the state changed; bring the controls up to date.
    void edited();
    void refresh();
    void setupCloseButtons();
    void setupIsUrgent();
    void setupIsCompleted();
    void setupDueDate();
    void setupReminder();
    void setupRepeating();
    void setupCheckboxRepeatingReminder();
    void fitPanelHeight();
    // The clock the pickers show: that of the todo's zone.
    WallTime wall() const;
    void setPickerDate(TodoItemDatePicker *picker, const QDateTime &date);
    void makeRepeatingClicked();
    void repeatEndsClicked(bool byDate);
    QToolButton *makeDateMenuButton(QCalendarWidget *&calendar);

    TodoItemSettingsState m_state;
    TodoItemSettingsHost *m_host = nullptr;
    bool m_refreshing = false;
    TodoItemDatePicker *m_typedInto = nullptr; // the field whose edit is being taken in

    QWidget *m_commonTodoView = nullptr;
    QWidget *m_normalTodoView = nullptr;
    QWidget *m_repeatingTodoView = nullptr;
    QCheckBox *m_checkboxCompleted = nullptr;
    QLabel *m_completedDate = nullptr;
    QCheckBox *m_checkboxUrgent = nullptr;
    QCheckBox *m_checkboxDue = nullptr;
    TodoItemDatePicker *m_dueDatePicker = nullptr;
    QToolButton *m_dueDateSelectButton = nullptr;
    QCalendarWidget *m_datePickerView = nullptr;
    TodoNumberField *m_textFieldShowBeforeDue = nullptr;
    QCheckBox *m_checkboxReminder = nullptr;
    TodoItemDatePicker *m_reminderDatePicker = nullptr;
    QToolButton *m_reminderTimeSelectButton = nullptr;
    QCalendarWidget *m_reminderDateMenuPicker = nullptr;
    QCheckBox *m_checkboxReminderDaysBeforeDue = nullptr;
    TodoNumberField *m_textFieldReminderDaysBeforeDue = nullptr;
    QPushButton *m_buttonMakeRepeating = nullptr;
    QCheckBox *m_checkboxRepeatCompleted = nullptr;
    QCheckBox *m_checkboxRepeatUrgentTask = nullptr;
    QComboBox *m_repeatRuleBaseItem = nullptr;
    TodoNumberField *m_textFieldRepeatUnits = nullptr;
    TodoItemDatePicker *m_datePickerRepeatSince = nullptr;
    QToolButton *m_buttonSelectRepeatSince = nullptr;
    QCalendarWidget *m_repeatSinceMenuPicker = nullptr;
    TodoItemDatePicker *m_datePickerRepeatUntil = nullptr;
    QToolButton *m_buttonSelectRepeatUntil = nullptr;
    QCalendarWidget *m_repeatUntilMenuPicker = nullptr;
    QCheckBox *m_checkboxRepeatEndsByDate = nullptr;
    QCheckBox *m_checkboxRepeatEndsByOccurences = nullptr;
    TodoNumberField *m_textFieldNumberOfTodos = nullptr;
    QCheckBox *m_checkboxRepeatingReminder = nullptr;
    TodoItemDatePicker *m_repeatReminderDatePicker = nullptr;
    QToolButton *m_buttonSelectRepeatReminder = nullptr;
    QCalendarWidget *m_repeatReminderMenuDatePicker = nullptr;
    TodoNumberField *m_textFieldRepeatReminderDaysBeforeDue = nullptr;
    QLabel *m_labelRepeatReminderDays = nullptr;
    QCheckBox *m_checkboxRepeatHasDueDate = nullptr;
    TodoNumberField *m_textFieldRepeatCreateBeforeDue = nullptr;
    QLabel *m_labelRepeatingShowBeforeDue = nullptr;
    QLabel *m_labelShowBeforeDue = nullptr;
    QLabel *m_labelShowBeforeDueDays = nullptr;
    QLabel *m_labelReminderDaysBeforeDue = nullptr;
    QLabel *m_labelMoreTodos = nullptr;
    QLabel *m_labelRepeatCreate = nullptr;
    QLabel *m_labelNumberOfCopiesCreated = nullptr;
    QPushButton *m_buttonStopRepeating = nullptr;
    QTextEdit *m_textComments = nullptr;
    QLabel *m_creationDate = nullptr;
    QLabel *m_labelTimeZone = nullptr;
    QPushButton *m_buttonCloseApply = nullptr;
    QPushButton *m_buttonRevert = nullptr;
};
