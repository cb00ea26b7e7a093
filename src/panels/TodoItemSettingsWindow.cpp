#include "TodoItemSettingsWindow.h"

#include "IntNumberFormatter.h"
#include "TodoItemDatePicker.h"
#include "TodoItemSettingsHost.h"
#include "model/TodoDates.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/WallTime.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {
// Width of the content in pixels. It is fixed, so that fitPanelHeight() has only the height to
// adjust.
constexpr int kPanelWidth = 330;

// A picker holds what the clock of the todo's zone shows, as a UTC date and time, so that Qt
// converts nothing (its own local time reads a skipped or repeated hour its own way): the
// program's wall-time rules alone turn it into an instant and back. A date not set shows now.
QDateTime shownOnWall(const WallTime &wall, const QDateTime &instant)
{
    // An unset date is replaced for display only; nothing here writes the current time into the
    // state.
    const QDateTime at = TodoItemSettingsState::isSet(instant) ? instant : Clock::current().now();
    return QDateTime(wall.date(at), wall.time(at), Qt::UTC);
}

// The way back from shownOnWall(). In a zone two hours ahead of UTC, the instant 12:00 UTC is
// shown as 14:00 labelled UTC; here the 14:00 is read as wall time again and gives 12:00 UTC. The
// label itself is ignored, as only the date and time fields are passed on.
QDateTime instantOnWall(const WallTime &wall, const QDateTime &shown)
{
    return wall.instant(shown.date(), shown.time());
}

// The date of a calendar with the time of a date.
QDateTime withDay(const WallTime &wall, const QDate &day, const QDateTime &time)
{
    // With the time at 10 May 17:00 and 12 May clicked, the result is 12 May 17:00 on the zone's
    // clock. An unset time lends the current time of day.
    return wall.instant(day, shownOnWall(wall, time).time());
}

void showIf(QWidget *widget, bool visible)
{
    // isHidden() tells whether the widget itself was hidden, even while the panel is closed.
    // isVisible() would be false for every control of a closed panel and could not tell which of
    // them need a change.
    if (widget->isHidden() == visible)
        widget->setVisible(visible);
}

void setChecked(QCheckBox *box, bool on)
{
    // setChecked() would emit toggled, which the handlers take for a click of the user. The
    // blocker restores the signals when the function returns.
    const QSignalBlocker block(box);
    box->setChecked(on);
}

void setNumber(TodoNumberField *field, int value)
{
    // A number that already matches is not written again, which leaves the cursor alone while the
    // user types. An emptied field is the exception: it may still hold the old value, so it is
    // passed on to setValue() to get its text back.
    if (field->value() == value && !field->text().isEmpty())
        return;
    const QSignalBlocker block(field);
    field->setValue(value);
}

void setCalendarDate(const WallTime &wall, QCalendarWidget *calendar, const QDateTime &date)
{
    // The calendar's selectionChanged is held back here; its clicked signal, the one the panel
    // listens to, comes from the user's clicks alone.
    const QSignalBlocker block(calendar);
    calendar->setSelectedDate(shownOnWall(wall, date).date());
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}
} // namespace

TodoItemSettingsWindow::TodoItemSettingsWindow(QWidget *parent)
    : TodoToolWindow(parent)
{
    setWindowTitle(tr("To-do Options"));
    buildControls();
    connectControls();
    setContentView(m_commonTodoView);
    refresh();
}

TodoItemSettingsWindow::~TodoItemSettingsWindow() = default;

// Returns a button without a parent, which takes one when it is added to a grid, and hands the new
// calendar back through the reference. The menu belongs to the button and the calendar lives
// inside the menu, so deleting the button frees them all.
QToolButton *TodoItemSettingsWindow::makeDateMenuButton(QCalendarWidget *&calendar)
{
    auto *button = new QToolButton;
    button->setText(QStringLiteral("\u25BE"));
    button->setAutoRaise(true);
    // A press opens the menu at once; the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    // The arrow is the button's text; the style's own menu arrow beside it would be a second one.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(button);
    calendar = new QCalendarWidget(menu);
    calendar->setGridVisible(false);
    // A menu holds actions, not widgets, so the calendar is wrapped in an action that shows it as
    // its content.
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(calendar);
    menu->addAction(action);
    button->setMenu(menu);
    // Made before the connection in connectControls(), so on a click the menu closes first and the
    // day is taken in afterwards.
    connect(calendar, &QCalendarWidget::clicked, menu, &QMenu::close);
    return button;
}

void TodoItemSettingsWindow::nameFields()
{
    // The fields stand beside check boxes and short labels ("Show", "days before due") that a
    // screen reader does not connect to them: each gets a name of its own.
    const std::pair<QWidget *, QString> names[] = {
        {m_dueDatePicker, tr("Due date")},
        {m_dueDateSelectButton, tr("Choose the due date")},
        {m_textFieldShowBeforeDue, tr("Days before due to show the to-do")},
        {m_reminderDatePicker, tr("Reminder")},
        {m_reminderTimeSelectButton, tr("Choose the reminder day")},
        {m_textFieldReminderDaysBeforeDue, tr("Days before due to remind")},
        {m_textFieldRepeatUnits, tr("Repeat every")},
        {m_datePickerRepeatSince, tr("Repeat since")},
        {m_buttonSelectRepeatSince, tr("Choose the first day")},
        {m_datePickerRepeatUntil, tr("Repeat until")},
        {m_buttonSelectRepeatUntil, tr("Choose the last day")},
        {m_textFieldNumberOfTodos, tr("Number of more to-dos")},
        {m_textFieldRepeatCreateBeforeDue, tr("Days before due to create each to-do")},
        {m_repeatReminderDatePicker, tr("Reminder time")},
        {m_buttonSelectRepeatReminder, tr("Choose the reminder day")},
        {m_textFieldRepeatReminderDaysBeforeDue, tr("Days before due to remind")},
    };
    // Every field listed must exist by now, which is why buildControls() calls this method only
    // after both grids are filled.
    for (const auto &[field, name] : names)
        field->setAccessibleName(name);
    // On Linux a combo box takes its name from a label whose buddy it is.
    auto *unit = new QLabel(tr("Repeat unit"), m_repeatingTodoView);
    // The label is in no layout and stays hidden, so it lends its text to the combo box without
    // taking room in the grid.
    unit->setBuddy(m_repeatRuleBaseItem);
    unit->hide();
}

void TodoItemSettingsWindow::buildControls()
{
    m_commonTodoView = new QWidget;
    m_commonTodoView->setObjectName(QStringLiteral("commonTodoView"));
    auto *common = new QVBoxLayout(m_commonTodoView);
    common->setContentsMargins(8, 8, 8, 8);
    common->setSpacing(6);

    // ---- The todo that does not repeat
    m_normalTodoView = new QWidget;
    auto *normal = new QGridLayout(m_normalTodoView);
    normal->setContentsMargins(0, 0, 0, 0);
    // Controls on one line use row, and the last of them uses row++ to step down. Completed is
    // thus on row 0, Urgent on 1, the due date on 2, its days on 3, the reminder on 4, its days on
    // 5 and the button on 6. A control added to a line must leave the increment to the last one.
    int row = 0;
    m_checkboxCompleted = new QCheckBox(tr("Completed"));
    m_completedDate = new QLabel;
    normal->addWidget(m_checkboxCompleted, row, 0);
    normal->addWidget(m_completedDate, row++, 1, 1, 3);
    m_checkboxUrgent = new QCheckBox(tr("Urgent"));
    normal->addWidget(m_checkboxUrgent, row++, 0, 1, 4);
    m_checkboxDue = new QCheckBox(tr("Due date"));
    m_dueDatePicker = new TodoItemDatePicker;
    m_dueDateSelectButton = makeDateMenuButton(m_datePickerView);
    normal->addWidget(m_checkboxDue, row, 0);
    normal->addWidget(m_dueDatePicker, row, 1, 1, 2);
    normal->addWidget(m_dueDateSelectButton, row++, 3);
    m_textFieldShowBeforeDue = new TodoNumberField(0);
    m_labelShowBeforeDue = label(tr("Show"), m_normalTodoView);
    m_labelShowBeforeDueDays = label(tr("days before due"), m_normalTodoView);
    normal->addWidget(m_labelShowBeforeDue, row, 0, Qt::AlignRight);
    normal->addWidget(m_textFieldShowBeforeDue, row, 1);
    normal->addWidget(m_labelShowBeforeDueDays, row++, 2, 1, 2);
    m_checkboxReminder = new QCheckBox(tr("Reminder"));
    m_reminderDatePicker = new TodoItemDatePicker;
    m_reminderTimeSelectButton = makeDateMenuButton(m_reminderDateMenuPicker);
    normal->addWidget(m_checkboxReminder, row, 0);
    normal->addWidget(m_reminderDatePicker, row, 1, 1, 2);
    normal->addWidget(m_reminderTimeSelectButton, row++, 3);
    m_checkboxReminderDaysBeforeDue = new QCheckBox(tr("Remind"));
    m_textFieldReminderDaysBeforeDue = new TodoNumberField(0);
    m_labelReminderDaysBeforeDue = label(tr("days before due"), m_normalTodoView);
    normal->addWidget(m_checkboxReminderDaysBeforeDue, row, 0, Qt::AlignRight);
    normal->addWidget(m_textFieldReminderDaysBeforeDue, row, 1);
    normal->addWidget(m_labelReminderDaysBeforeDue, row++, 2, 1, 2);
    m_buttonMakeRepeating = new QPushButton(tr("Make Repeating..."));
    normal->addWidget(m_buttonMakeRepeating, row++, 0, 1, 4, Qt::AlignLeft);
    // Column 2 takes the spare width, which keeps the number fields in column 1 narrow and the
    // date buttons in column 3 at the right edge.
    normal->setColumnStretch(2, 1);

    // ---- The repeating todo
    m_repeatingTodoView = new QWidget;
    // Uses the same four columns as the grid above, with its own copies of Completed and Urgent,
    // since a widget can stand in only one layout.
    auto *repeating = new QGridLayout(m_repeatingTodoView);
    repeating->setContentsMargins(0, 0, 0, 0);
    row = 0;
    m_checkboxRepeatCompleted = new QCheckBox(tr("Completed"));
    m_checkboxRepeatUrgentTask = new QCheckBox(tr("Urgent"));
    repeating->addWidget(m_checkboxRepeatCompleted, row, 0);
    repeating->addWidget(m_checkboxRepeatUrgentTask, row++, 1, 1, 3);
    m_textFieldRepeatUnits = new TodoNumberField(1);
    m_repeatRuleBaseItem = new QComboBox;
    // The position is the stored value: setRepeatBase() receives the index, 0 for days up to 3 for
    // years, and setupRepeating() selects by it. New units can only go at the end, together with
    // the upper bound there.
    m_repeatRuleBaseItem->addItems({tr("days"), tr("weeks"), tr("months"), tr("years")});
    repeating->addWidget(label(tr("Repeat every"), m_repeatingTodoView), row, 0, Qt::AlignRight);
    repeating->addWidget(m_textFieldRepeatUnits, row, 1);
    repeating->addWidget(m_repeatRuleBaseItem, row++, 2, 1, 2);
    m_datePickerRepeatSince = new TodoItemDatePicker;
    m_buttonSelectRepeatSince = makeDateMenuButton(m_repeatSinceMenuPicker);
    repeating->addWidget(label(tr("Since"), m_repeatingTodoView), row, 0, Qt::AlignRight);
    repeating->addWidget(m_datePickerRepeatSince, row, 1, 1, 2);
    repeating->addWidget(m_buttonSelectRepeatSince, row++, 3);
    m_checkboxRepeatEndsByDate = new QCheckBox(tr("Until"));
    m_datePickerRepeatUntil = new TodoItemDatePicker;
    m_buttonSelectRepeatUntil = makeDateMenuButton(m_repeatUntilMenuPicker);
    repeating->addWidget(m_checkboxRepeatEndsByDate, row, 0);
    repeating->addWidget(m_datePickerRepeatUntil, row, 1, 1, 2);
    repeating->addWidget(m_buttonSelectRepeatUntil, row++, 3);
    m_checkboxRepeatEndsByOccurences = new QCheckBox(tr("After"));
    m_textFieldNumberOfTodos = new TodoNumberField(1);
    repeating->addWidget(m_checkboxRepeatEndsByOccurences, row, 0);
    m_labelMoreTodos = label(tr("more to-dos"), m_repeatingTodoView);
    repeating->addWidget(m_textFieldNumberOfTodos, row, 1);
    repeating->addWidget(m_labelMoreTodos, row++, 2, 1, 2);
    m_checkboxRepeatHasDueDate = new QCheckBox(tr("Has due date"));
    repeating->addWidget(m_checkboxRepeatHasDueDate, row++, 0, 1, 4);
    m_textFieldRepeatCreateBeforeDue = new TodoNumberField(0);
    m_labelRepeatingShowBeforeDue = label(tr("days before due"), m_repeatingTodoView);
    m_labelRepeatCreate = label(tr("Create"), m_repeatingTodoView);
    repeating->addWidget(m_labelRepeatCreate, row, 0, Qt::AlignRight);
    repeating->addWidget(m_textFieldRepeatCreateBeforeDue, row, 1);
    repeating->addWidget(m_labelRepeatingShowBeforeDue, row++, 2, 1, 2);
    m_checkboxRepeatingReminder = new QCheckBox(tr("Reminder"));
    m_repeatReminderDatePicker = new TodoItemDatePicker;
    // This picker shows a time of day only. The day is chosen in the calendar beside it or as a
    // number of days on the next row.
    m_repeatReminderDatePicker->setDisplayFormat(
        formatToTheMinute(QLocale().timeFormat(QLocale::ShortFormat)));
    m_buttonSelectRepeatReminder = makeDateMenuButton(m_repeatReminderMenuDatePicker);
    repeating->addWidget(m_checkboxRepeatingReminder, row, 0);
    repeating->addWidget(m_repeatReminderDatePicker, row, 1, 1, 2);
    repeating->addWidget(m_buttonSelectRepeatReminder, row++, 3);
    m_textFieldRepeatReminderDaysBeforeDue = new TodoNumberField(0);
    m_labelRepeatReminderDays = label(tr("days before due"), m_repeatingTodoView);
    repeating->addWidget(m_textFieldRepeatReminderDaysBeforeDue, row, 1);
    repeating->addWidget(m_labelRepeatReminderDays, row++, 2, 1, 2);
    // The text is filled in by setupRepeating() at each refresh.
    m_labelNumberOfCopiesCreated = new QLabel;
    m_buttonStopRepeating = new QPushButton(tr("Stop Repeating"));
    repeating->addWidget(label(tr("Created:"), m_repeatingTodoView), row, 0, Qt::AlignRight);
    repeating->addWidget(m_labelNumberOfCopiesCreated, row, 1);
    repeating->addWidget(m_buttonStopRepeating, row++, 2, 1, 2, Qt::AlignRight);
    repeating->setColumnStretch(2, 1);

    // Both grids are stacked in the same column; the hidden one takes no room, so the common part
    // moves up under the one shown.
    common->addWidget(m_normalTodoView);
    common->addWidget(m_repeatingTodoView);
    nameFields();

    // ---- The common part
    QLabel *comments = label(tr("Comments:"), m_commonTodoView);
    common->addWidget(comments);
    m_textComments = new QTextEdit;
    comments->setBuddy(m_textComments);
    // Pasted text loses its formatting and comes in as plain text.
    m_textComments->setAcceptRichText(false);
    // Tab moves on to the next control instead of writing a tab into the comments, so the panel
    // can be walked through by keyboard.
    m_textComments->setTabChangesFocus(true);
    m_textComments->setFixedHeight(80);
    common->addWidget(m_textComments);
    m_creationDate = new QLabel;
    // Disabled only to be drawn in grey; a label takes no input anyway. The time zone label below
    // does the same.
    m_creationDate->setEnabled(false);
    common->addWidget(m_creationDate);
    m_labelTimeZone = new QLabel;
    m_labelTimeZone->setEnabled(false);
    m_labelTimeZone->setWordWrap(true);
    m_labelTimeZone->hide();
    common->addWidget(m_labelTimeZone);
    auto *buttons = new QHBoxLayout;
    m_buttonRevert = new QPushButton(tr("Revert"));
    m_buttonCloseApply = new QPushButton(tr("Close"));
    m_buttonCloseApply->setDefault(true);
    buttons->addWidget(m_buttonRevert);
    buttons->addStretch();
    buttons->addWidget(m_buttonCloseApply);
    common->addLayout(buttons);
    m_commonTodoView->setFixedWidth(kPanelWidth);
}

// The four helpers below give each kind of control the same handler: ignore the signal during a
// refresh, write the value into the state, then call edited(). A new control should go through one
// of them, or it has to keep these three steps itself.
void TodoItemSettingsWindow::connectControls()
{
    auto onToggle = [this](QCheckBox *box, auto action) {
        // The action is captured by value, as the connection outlives both this helper and the
        // method.
        connect(box, &QCheckBox::toggled, this, [this, action](bool on) {
            if (m_refreshing)
                return;
            action(on);
            edited();
        });
    };
    auto onNumber = [this](TodoNumberField *field, auto action) {
        connect(field, &QSpinBox::valueChanged, this, [this, action](int value) {
            if (m_refreshing)
                return;
            action(value);
            edited();
        });
    };
    auto onDate = [this](TodoItemDatePicker *picker, auto action) {
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, picker, action](const QDateTime &shown) {
            if (m_refreshing)
                return;
            // Marks the picker for as long as edited() runs, so that setPickerDate() passes over
            // it. It is reset right after, or later refreshes would leave this field stale.
            m_typedInto = picker;
            action(instantOnWall(wall(), shown));
            edited();
            m_typedInto = nullptr;
        });
        // Left, the field shows what its time reads as (a time the clock skips, after the jump).
        connect(picker, &QAbstractSpinBox::editingFinished, this, [this] {
            if (!m_refreshing && m_state.editedData())
                refresh();
        });
    };
    auto onDay = [this](QCalendarWidget *calendar, auto action) {
        // Only clicked counts as a choice: moving the selection from code, as setCalendarDate()
        // does, does not emit it.
        connect(calendar, &QCalendarWidget::clicked, this, [this, action](QDate day) {
            if (m_refreshing)
                return;
            action(day);
            edited();
        });
    };
    // The lambdas keep this reference to a member, which stays valid as long as the window, the
    // receiver of the connections, exists.
    auto &s = m_state;
    // Urgent and Completed exist once in each grid. Either box writes the same value, and the
    // refresh that follows brings its twin in line.
    onToggle(m_checkboxUrgent, [&s](bool on) { s.setUrgent(on); });
    onToggle(m_checkboxRepeatUrgentTask, [&s](bool on) { s.setUrgent(on); });
    onToggle(m_checkboxCompleted, [&s](bool on) { s.setCompleted(on); });
    onToggle(m_checkboxRepeatCompleted, [&s](bool on) { s.setCompleted(on); });
    onToggle(m_checkboxDue, [&s](bool on) { s.setHasDueDate(on); });
    onToggle(m_checkboxReminder, [&s](bool on) { s.setReminderOn(on); });
    onToggle(m_checkboxReminderDaysBeforeDue, [&s](bool on) { s.setReminderDaysBeforeDueMode(on); });
    onToggle(m_checkboxRepeatingReminder, [&s](bool on) { s.setRepeatingReminderOn(on); });
    onToggle(m_checkboxRepeatHasDueDate, [&s](bool on) { s.setRepeatHasDueDate(on); });
    onNumber(m_textFieldShowBeforeDue, [&s](int v) { s.setShowBeforeDue(v); });
    onNumber(m_textFieldReminderDaysBeforeDue, [&s](int v) { s.setReminderDaysBeforeDue(v); });
    onNumber(m_textFieldRepeatUnits, [&s](int v) { s.setRepeatUnits(v); });
    onNumber(m_textFieldNumberOfTodos, [&s](int v) { s.setRepeatCount(v); });
    onNumber(m_textFieldRepeatReminderDaysBeforeDue, [&s](int v) { s.setRepeatReminderDaysBeforeDue(v); });
    onNumber(m_textFieldRepeatCreateBeforeDue, [&s](int v) { s.setRepeatShowBeforeDue(v); });
    onDate(m_dueDatePicker, [&s](const QDateTime &d) { s.setDueDate(d); });
    onDate(m_reminderDatePicker, [&s](const QDateTime &d) { s.setReminderTime(d); });
    onDate(m_datePickerRepeatSince, [&s](const QDateTime &d) { s.setRepeatStart(d); });
    onDate(m_datePickerRepeatUntil, [&s](const QDateTime &d) { s.setRepeatEnd(d); });
    onDate(m_repeatReminderDatePicker, [&s](const QDateTime &d) { s.setRepeatReminderTime(d); });
    const auto day = [&s](QDate d, const QDateTime &time) { return withDay(WallTime(s.zone()), d, time); };
    onDay(m_datePickerView, [&s, day](QDate d) { s.setDueDate(day(d, s.anewDueDate)); });
    onDay(m_reminderDateMenuPicker, [&s, day](QDate d) { s.setReminderTime(day(d, s.anewReminderTime)); });
    onDay(m_repeatSinceMenuPicker, [&s, day](QDate d) { s.setRepeatStart(day(d, s.anewRepeatStart)); });
    onDay(m_repeatUntilMenuPicker, [&s, day](QDate d) { s.setRepeatEnd(day(d, s.anewRepeatEnd)); });
    // Both grids edit the same anewReminderTime, but the repeating one goes through a setter of
    // its own.
    onDay(m_repeatReminderMenuDatePicker, [&s, day](QDate d) { s.setRepeatReminderTime(day(d, s.anewReminderTime)); });
    // The index is -1 when the combo box has no current item; such a value must not reach the
    // state.
    connect(m_repeatRuleBaseItem, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing || index < 0)
            return;
        m_state.setRepeatBase(index);
        edited();
    });
    // Uses clicked rather than toggled: setChecked() does not emit it, so no refresh guard is
    // needed, and the handler learns which of the two boxes the user hit.
    connect(m_checkboxRepeatEndsByDate, &QCheckBox::clicked, this, [this] { repeatEndsClicked(true); });
    connect(m_checkboxRepeatEndsByOccurences, &QCheckBox::clicked, this,
            [this] { repeatEndsClicked(false); });
    connect(m_buttonMakeRepeating, &QPushButton::clicked, this, &TodoItemSettingsWindow::makeRepeatingClicked);
    connect(m_buttonStopRepeating, &QPushButton::clicked, this, [this] {
        m_state.stopRepeating();
        edited();
    });
    // Only the first keystroke does any work: once the state is marked changed, the handler
    // returns at once. The text is not copied, and no other control depends on it, so updating the
    // two buttons is enough and a full refresh is spared.
    connect(m_textComments, &QTextEdit::textChanged, this, [this] {
        if (m_refreshing || m_state.somethingChanged())
            return;
        m_state.markChanged();
        setupCloseButtons();
    });
    connect(m_buttonCloseApply, &QPushButton::clicked, this, &TodoItemSettingsWindow::buttonCloseApplyClick);
    connect(m_buttonRevert, &QPushButton::clicked, this, &TodoItemSettingsWindow::buttonRevertClick);
    // Opening a date menu shows the current dates; it marks nothing changed.
    for (QToolButton *button : {m_dueDateSelectButton, m_reminderTimeSelectButton, m_buttonSelectRepeatSince,
                                m_buttonSelectRepeatUntil, m_buttonSelectRepeatReminder}) {
        connect(button->menu(), &QMenu::aboutToShow, this, [this] {
            // In this mode the reminder time follows from other values, so it is worked out anew
            // before the calendar shows it. It is assigned to the field directly, not through
            // setReminderTime(), since opening a menu is not an edit.
            if (m_state.newIsReminderDaysBeforeDue)
                m_state.anewReminderTime = m_state.calculateReminderTime();
            refresh();
        });
    }
}

WallTime TodoItemSettingsWindow::wall() const
{
    return WallTime(m_state.zone());
}

void TodoItemSettingsWindow::setPickerDate(TodoItemDatePicker *picker, const QDateTime &date)
{
    // The field being typed into keeps what was typed until it is left: rewritten at each key (a
    // typed time the clock skips reads as another), the typing would lose its place.
    if (picker == m_typedInto)
        return;
    const QDateTime shown = shownOnWall(wall(), date);
    // A picker that already shows the date is left alone, so the part of the date the user is in
    // stays selected.
    if (picker->dateTime() == shown)
        return;
    const QSignalBlocker block(picker);
    picker->setDateTime(shown);
}

void TodoItemSettingsWindow::edited()
{
    if (!m_state.liveData()) {
        close();
        return;
    }
    refresh();
}

// makeRepeating() answers false when it refuses. The user is then told why, and the panel stays as
// it is, without a refresh.
void TodoItemSettingsWindow::makeRepeatingClicked()
{
    if (!m_state.makeRepeating()) {
        alert::Request request;
        request.style = alert::Style::Informational;
        request.message = tr("Operation is not permited");
        request.informativeText = tr("Task, which has subtasks, cannot be repeating. Please remove subtasks before.");
        request.buttons = {tr("Ok")};
        alert::run(request);
        return;
    }
    edited();
}

// The two boxes stand for three cases: until a date, after a count, or forever with neither
// checked. Qt has already flipped the clicked box, so clicking After while Until is checked passes
// true, true and false, the last telling that the count box was hit. The state settles which one
// holds.
void TodoItemSettingsWindow::repeatEndsClicked(bool byDate)
{
    const auto [date, count] = m_state.clickRepeatEnds(m_checkboxRepeatEndsByDate->isChecked(),
                                                       m_checkboxRepeatEndsByOccurences->isChecked(), byDate);
    // The answer is not needed here, as edited() sets both boxes from the state.
    Q_UNUSED(date);
    Q_UNUSED(count);
    edited();
    // edited() may have closed the panel; there is nothing to focus then.
    if (!isVisible())
        return;
    // The boxes are read again after the refresh, so they show what the state decided. The focus
    // goes to the field only when its box stayed checked, which is also when setupRepeating() has
    // enabled it.
    if (byDate && m_checkboxRepeatEndsByDate->isChecked())
        m_datePickerRepeatUntil->setFocus(Qt::OtherFocusReason);
    else if (!byDate && m_checkboxRepeatEndsByOccurences->isChecked())
        m_textFieldNumberOfTodos->setFocus(Qt::OtherFocusReason);
}

void TodoItemSettingsWindow::setupForData(const std::shared_ptr<TodoData> &todo)
{
    setCustomBackgroundColor(0xF0F0F0);
    m_state.setupForData(todo);
    m_refreshing = true;
    // The host, when there is one, writes the comments into the document, and
    // buttonCloseApplyClick() reads them back through it. Without a host only the plain text is
    // shown.
    if (m_host && todo)
        m_host->setDocumentText(*m_textComments->document(), todo->comments());
    else
        m_textComments->setPlainText(todo ? todo->comments().text() : QString());
    m_refreshing = false;
    m_creationDate->setText(todo ? tr("Created: %1").arg(humanReadableDateTime(todo->creationDate(), m_state.zone()))
                                 : QString());
    // Dates kept in another zone than this computer's are shown and typed in that zone: say so.
    const QString zone = QString::fromUtf8(m_state.zone().id());
    m_labelTimeZone->setText(tr("Dates in the time zone %1").arg(zone));
    showIf(m_labelTimeZone, todo && m_state.zone() != QTimeZone::systemTimeZone());
    refresh();
}

void TodoItemSettingsWindow::closeIfTodoGone()
{
    if (m_state.editedData() && !m_state.liveData())
        close();
}

void TodoItemSettingsWindow::focusControl(quint64 code)
{
    switch (code) {
    // Each grid has its own reminder picker, and a hidden one cannot take the keyboard, so the
    // choice follows the grid being shown.
    case 1:
        (m_state.newIsRepeating ? m_repeatReminderDatePicker : m_reminderDatePicker)->setFocus(Qt::OtherFocusReason);
        break;
    case 2: m_dueDatePicker->setFocus(Qt::OtherFocusReason); break;
    case 3: m_buttonStopRepeating->setFocus(Qt::OtherFocusReason); break;
    case 4: m_textComments->setFocus(Qt::OtherFocusReason); break;
    default: break;
    }
}

// Serves both captions of the button: with changes it applies them and closes, without changes it
// just closes. The comments are read here, as the state does not hold them, and all of it must
// happen before close() clears the state.
void TodoItemSettingsWindow::buttonCloseApplyClick()
{
    if (m_state.somethingChanged() && m_host)
        m_state.apply(*m_host, m_host->documentText(*m_textComments->document()));
    close();
}

void TodoItemSettingsWindow::buttonRevertClick()
{
    const auto todo = m_state.liveData();
    if (!todo) {
        close();
        return;
    }
    setupForData(todo);
}

void TodoItemSettingsWindow::closeEvent(QCloseEvent *event)
{
    m_state.clear();
    TodoToolWindow::closeEvent(event);
}

// fitPanelHeight() has resized only the content while the panel was hidden; here the content takes
// its preferred size once more.
void TodoItemSettingsWindow::aboutToPopup()
{
    m_commonTodoView->adjustSize();
}

// ---- Refreshers

void TodoItemSettingsWindow::refresh()
{
    // The flag is a plain bool, not a counter: a refresh started inside another would lower it too
    // early, so the setup methods below must not call refresh() or edited().
    m_refreshing = true;
    setupIsUrgent();
    setupIsCompleted();
    setupDueDate();
    setupReminder();
    setupRepeating();
    setupCloseButtons();
    m_refreshing = false;
}

// Also called on its own by the comments handler, so it must depend on nothing the other setup
// methods do.
void TodoItemSettingsWindow::setupCloseButtons()
{
    const bool changed = m_state.somethingChanged();
    m_buttonCloseApply->setText(changed ? tr("Apply") : tr("Close"));
    showIf(m_buttonRevert, changed);
    // The button keeps its place while Revert comes and goes.
    QSizePolicy policy = m_buttonRevert->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_buttonRevert->setSizePolicy(policy);
}

void TodoItemSettingsWindow::setupIsUrgent()
{
    setChecked(m_checkboxUrgent, m_state.newIsUrgent);
    setChecked(m_checkboxRepeatUrgentTask, m_state.newIsUrgent);
}

void TodoItemSettingsWindow::setupIsCompleted()
{
    setChecked(m_checkboxCompleted, m_state.newIsCompleted);
    setChecked(m_checkboxRepeatCompleted, m_state.newIsCompleted);
    m_completedDate->setText(humanReadableDateTime(m_state.anewCompletionDate, m_state.zone()));
    showIf(m_completedDate, m_state.newIsCompleted);
}

void TodoItemSettingsWindow::setupDueDate()
{
    const bool due = m_state.newHasDueDate;
    setChecked(m_checkboxDue, due);
    const WallTime wall = this->wall();
    // The picker and the calendar are filled even while hidden, so that ticking the box shows the
    // right date at once; an unset date appears as the current time.
    setPickerDate(m_dueDatePicker, m_state.anewDueDate);
    setCalendarDate(wall, m_datePickerView, m_state.anewDueDate);
    showIf(m_dueDatePicker, due);
    showIf(m_dueDateSelectButton, due);
    setNumber(m_textFieldShowBeforeDue, m_state.newShowBeforeDue);
    // Days before a due date mean nothing without one.
    for (QWidget *part : {static_cast<QWidget *>(m_textFieldShowBeforeDue), static_cast<QWidget *>(m_labelShowBeforeDue),
                          static_cast<QWidget *>(m_labelShowBeforeDueDays)})
        part->setEnabled(due);
}

void TodoItemSettingsWindow::setupReminder()
{
    const bool completed = m_state.newIsCompleted;
    const bool on = m_state.newIsReminderOn;
    const bool due = m_state.newHasDueDate;
    setChecked(m_checkboxReminder, on);
    m_checkboxReminder->setEnabled(!completed);
    const WallTime wall = this->wall();
    setPickerDate(m_reminderDatePicker, m_state.anewReminderTime);
    m_reminderDatePicker->setEnabled(!completed);
    showIf(m_reminderDatePicker, on);
    m_reminderTimeSelectButton->setEnabled(!completed);
    showIf(m_reminderTimeSelectButton, on);
    setCalendarDate(wall, m_reminderDateMenuPicker, m_state.anewReminderTime);
    setChecked(m_checkboxReminderDaysBeforeDue, m_state.newIsReminderDaysBeforeDue);
    m_checkboxReminderDaysBeforeDue->setEnabled(due);
    setNumber(m_textFieldReminderDaysBeforeDue, m_state.newReminderDaysBeforeDue);
    m_textFieldReminderDaysBeforeDue->setEnabled(due && m_state.newIsReminderDaysBeforeDue);
    m_labelReminderDaysBeforeDue->setEnabled(due && m_state.newIsReminderDaysBeforeDue);
}

void TodoItemSettingsWindow::setupCheckboxRepeatingReminder()
{
    if (m_state.newHasDueDate) {
        m_checkboxRepeatingReminder->setEnabled(!m_state.newIsCompleted);
        setChecked(m_checkboxRepeatingReminder, m_state.newIsReminderOn);
    } else {
        m_checkboxRepeatingReminder->setEnabled(false);
        setChecked(m_checkboxRepeatingReminder, false);
    }
}

// Fills the repeating grid even while the plain one is shown, so that switching over needs no
// extra step.
void TodoItemSettingsWindow::setupRepeating()
{
    const auto &s = m_state;
    showIf(m_repeatingTodoView, s.newIsRepeating);
    showIf(m_normalTodoView, !s.newIsRepeating);

    setNumber(m_textFieldRepeatUnits, s.newRepeatUnits);
    // A value outside the list is shown as the nearest unit, 7 as years (index 3) for example,
    // while the state keeps the 7 until the user picks another unit.
    if (m_repeatRuleBaseItem->currentIndex() != int(s.newRepeatBase)) {
        const QSignalBlocker block(m_repeatRuleBaseItem);
        m_repeatRuleBaseItem->setCurrentIndex(int(qBound<qint64>(qint64(0), s.newRepeatBase, qint64(3))));
    }
    const WallTime wall = this->wall();
    setPickerDate(m_datePickerRepeatSince, s.anewRepeatStart);
    setCalendarDate(wall, m_repeatSinceMenuPicker, s.anewRepeatStart);
    {
        // The minimum has to be set before the date, as a picker pulls a date below its minimum up
        // to it. If the start moves from 10 May to 3 May with the end on 5 May, the old minimum
        // would turn the end into 10 May. Changing the minimum can itself move the shown date,
        // hence the blocker.
        const QSignalBlocker block(m_datePickerRepeatUntil);
        m_datePickerRepeatUntil->setMinimumDateTime(shownOnWall(wall, s.anewRepeatStart));
    }
    setPickerDate(m_datePickerRepeatUntil, s.anewRepeatEnd);
    {
        // The same order for the calendar, which compares whole days only.
        const QSignalBlocker block(m_repeatUntilMenuPicker);
        m_repeatUntilMenuPicker->setMinimumDate(shownOnWall(wall, s.anewRepeatStart).date());
    }
    setCalendarDate(wall, m_repeatUntilMenuPicker, s.anewRepeatEnd);

    // At most one of the two is true. A rule that runs forever makes both false, whatever
    // newRepeatEndsByOccurences says.
    const bool byDate = !s.newRepeatForever && !s.newRepeatEndsByOccurences;
    const bool byCount = !s.newRepeatForever && s.newRepeatEndsByOccurences;
    setChecked(m_checkboxRepeatEndsByDate, byDate);
    setChecked(m_checkboxRepeatEndsByOccurences, byCount);
    // As soon as the repetition ends in either way, both lines show their fields, and only the
    // chosen one is enabled below.
    showIf(m_datePickerRepeatUntil, !s.newRepeatForever);
    showIf(m_buttonSelectRepeatUntil, !s.newRepeatForever);
    showIf(m_textFieldNumberOfTodos, !s.newRepeatForever);
    // "After" alone, as "Until" is, rather than words around an empty gap.
    showIf(m_labelMoreTodos, !s.newRepeatForever);
    m_datePickerRepeatUntil->setEnabled(byDate);
    m_buttonSelectRepeatUntil->setEnabled(byDate);
    m_textFieldNumberOfTodos->setEnabled(byCount);
    // A stored count of 0 is shown as 1; the state itself is not changed by this.
    setNumber(m_textFieldNumberOfTodos, qMax(1, s.newRepeatCount));

    // A repeating reminder is tied to a due date. Without one its controls are only hidden and not
    // filled, as nobody sees them.
    if (s.newHasDueDate) {
        showIf(m_repeatReminderDatePicker, s.newIsReminderOn);
        showIf(m_buttonSelectRepeatReminder, s.newIsReminderOn);
        m_repeatReminderDatePicker->setEnabled(!s.newIsCompleted);
        m_buttonSelectRepeatReminder->setEnabled(!s.newIsCompleted);
        setPickerDate(m_repeatReminderDatePicker, s.anewReminderTime);
        setCalendarDate(wall, m_repeatReminderMenuDatePicker, s.anewReminderTime);
        setNumber(m_textFieldRepeatReminderDaysBeforeDue, s.newReminderDaysBeforeDue);
    } else {
        showIf(m_repeatReminderDatePicker, false);
        showIf(m_buttonSelectRepeatReminder, false);
    }
    showIf(m_textFieldRepeatReminderDaysBeforeDue, s.newHasDueDate && s.newIsReminderOn);
    showIf(m_labelRepeatReminderDays, s.newHasDueDate && s.newIsReminderOn);
    setupCheckboxRepeatingReminder();

    setChecked(m_checkboxRepeatHasDueDate, s.newHasDueDate);
    // Unlike the plain grid, which disables its days line when there is no due date, this one
    // hides it.
    showIf(m_textFieldRepeatCreateBeforeDue, s.newHasDueDate);
    showIf(m_labelRepeatingShowBeforeDue, s.newHasDueDate);
    showIf(m_labelRepeatCreate, s.newHasDueDate);
    setNumber(m_textFieldRepeatCreateBeforeDue, s.newShowBeforeDue);
    m_labelNumberOfCopiesCreated->setText(QString::number(s.repeatingCreated()));
    // Comes after all the rows have been shown or hidden, since the height follows from them. For
    // the same reason setupRepeating() must stay behind the other setup methods that show or hide
    // rows.
    fitPanelHeight();
}

// Without activate() the size hint could still be the one from before rows were shown or hidden.
void TodoItemSettingsWindow::fitPanelHeight()
{
    // The top edge stays where it is; the panel grows or shrinks downwards.
    if (QLayout *layout = m_commonTodoView->layout())
        layout->activate();
    // With a hint of 420 and a height of 380 the difference is 40, and a window 500 high becomes
    // 540; a negative difference shrinks both. Adding the difference, rather than setting the
    // height, keeps whatever room the window has around its content.
    const int delta = m_commonTodoView->sizeHint().height() - m_commonTodoView->height();
    if (delta == 0)
        return;
    m_commonTodoView->resize(m_commonTodoView->width(), m_commonTodoView->height() + delta);
    if (isVisible())
        resize(width(), height() + delta);
}
