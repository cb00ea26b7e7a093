#include "TodoReminderWindow.h"

#include "TodoReminderPresets.h"
#include "platform/Clock.h"
#include "platform/FlippedGeometry.h"
#include "platform/WallTime.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace TodoReminderPresets;

const char *const kTagProperty = "tag";

struct TimeButton {
    int tag;
    const char *title;
};

// Titles are only marked for translation here; tr() in the constructor looks them up in the same
// context. The order sets the grid, two to a row: tag 53 has index 4 and lands in row 2, column 0,
// counted from zero.
const TimeButton kTimeButtons[] = {
    {49, QT_TRANSLATE_NOOP("TodoReminderWindow", "No reminder")},
    {50, QT_TRANSLATE_NOOP("TodoReminderWindow", "In 5 minutes")},
    {51, QT_TRANSLATE_NOOP("TodoReminderWindow", "In 15 minutes")},
    {52, QT_TRANSLATE_NOOP("TodoReminderWindow", "In 30 minutes")},
    {53, QT_TRANSLATE_NOOP("TodoReminderWindow", "In 1 hour")},
    {54, QT_TRANSLATE_NOOP("TodoReminderWindow", "In 2 hours")},
    {55, QT_TRANSLATE_NOOP("TodoReminderWindow", "In 3 hours")},
    {56, QT_TRANSLATE_NOOP("TodoReminderWindow", "Today at 19:00")},
    {57, QT_TRANSLATE_NOOP("TodoReminderWindow", "Tomorrow")},
    {58, QT_TRANSLATE_NOOP("TodoReminderWindow", "In a week")},
    {59, QT_TRANSLATE_NOOP("TodoReminderWindow", "In a month")},
    {60, QT_TRANSLATE_NOOP("TodoReminderWindow", "Other time")},
};

} // namespace

TodoReminderWindow::TodoReminderWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(tr("Reminder"));
    setObjectName(QStringLiteral("TodoReminderWindow"));
    auto *column = new QVBoxLayout(this);
    // With the default constraint the layout would impose its minimum size on the dialog and could
    // override the heights set below and in setDetailsShown.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    auto *grid = new QGridLayout;
    int index = 0;
    for (const TimeButton &entry : kTimeButtons) {
        auto *button = new QPushButton(tr(entry.title), this);
        button->setCheckable(true);
        // Push buttons in a dialog are auto-default, so Enter could press one and choose a time.
        button->setAutoDefault(false);
        button->setProperty(kTagProperty, entry.tag);
        // setChecked does not emit clicked, so the handler can switch buttons without calling
        // itself.
        connect(button, &QPushButton::clicked, this, [this, button] { reminderTimeButtonClicked(button); });
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
    column->addLayout(grid);

    auto *disclosure = new QHBoxLayout;
    m_triangle = new QToolButton(this);
    m_triangle->setCheckable(true);
    m_triangle->setArrowType(Qt::RightArrow);
    m_triangle->setAutoRaise(true);
    m_triangle->setText(tr("Date and time"));
    m_triangle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_triangle->setProperty(kTagProperty, kDisclosureTag);
    connect(m_triangle, &QToolButton::clicked, this, &TodoReminderWindow::triangleButtonClicked);
    disclosure->addWidget(m_triangle);
    disclosure->addStretch();
    column->addLayout(disclosure);

    m_details = new QWidget(this);
    m_details->setFixedHeight(int(kDetailsHeight));
    auto *pickers = new QHBoxLayout(m_details);
    m_datePicker = new QDateEdit(m_details);
    m_datePicker->setAccessibleName(tr("Reminder day"));
    m_datePicker->setCalendarPopup(true);
    m_timePicker = new QTimeEdit(m_details);
    m_timePicker->setAccessibleName(tr("Reminder time"));
    m_timePicker->setDisplayFormat(QStringLiteral("HH:mm"));
    pickers->addWidget(m_datePicker);
    pickers->addWidget(m_timePicker);
    connect(m_datePicker, &QDateEdit::dateChanged, this, [this] { reminderDatePickerChanged(); });
    connect(m_timePicker, &QTimeEdit::timeChanged, this, [this] { reminderDatePickerChanged(); });
    column->addWidget(m_details);

    setReminderTime(Clock::current().now());
    adjustSize();
    // Made with the details shown, then 54 points shorter: they start hidden.
    m_details->hide();
    resize(width(), height() - int(kDetailsHeight));
}

TodoReminderWindow::~TodoReminderWindow() = default;

QAbstractButton *TodoReminderWindow::buttonWithTag(int tag) const
{
    // A button without the property reads as 0 and so matches none of the tags 49 to 61.
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        if (button->property(kTagProperty).toInt() == tag)
            return button;
    return nullptr;
}

void TodoReminderWindow::setReminderTime(const QDateTime &time)
{
    m_reminderTime = time;
    const QDateTime local = time.toLocalTime();
    // The setters below emit change signals at once. Without the flag, reminderDatePickerChanged
    // would replace the exact time just stored with one cut to the minute and light the custom
    // button.
    m_settingPickers = true;
    m_datePicker->setDate(local.date());
    m_timePicker->setTime(local.time());
    m_settingPickers = false;
}

void TodoReminderWindow::setDetailsShown(bool shown)
{
    // Each change adds or removes 54 points, so a call that changes nothing must stop here or the
    // window would grow or shrink again.
    if (shown == m_detailsShown)
        return;
    m_detailsShown = shown;
    m_triangle->setChecked(shown);
    m_triangle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    m_details->setVisible(shown);
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const FlippedGeometry flip = FlippedGeometry::current();
    // Without a screen the rectangle is empty and frameForDetails skips moving the frame into
    // view.
    const QRectF visible = screen ? flip.toYUp(QRectF(screen->availableGeometry())) : QRectF();
    // In y-up numbers a frame at y 300 with height 400 opens to y 246 with height 454: the top
    // edge stays at 700 and the bottom moves down.
    const QRectF frame = frameForDetails(flip.toYUp(QRectF(geometry())), shown, visible);
    setGeometry(flip.toYDown(frame).toRect());
}

void TodoReminderWindow::disableReminderTimeButtons(int tag)
{
    // The disclosure button, tag 61, lies outside the range and keeps its state.
    for (int t = kNoReminderTag; t <= kCustomTag; ++t)
        if (t != tag)
            if (QAbstractButton *button = buttonWithTag(t))
                button->setChecked(false);
}

QDateTime TodoReminderWindow::dateForPredefinedItem(int tag) const
{
    return TodoReminderPresets::dateForPredefinedItem(tag, Clock::current().now());
}

int TodoReminderWindow::nearestPredefinedItemForDate(const QDateTime &date) const
{
    // At 10:00, a date of 11:40 is 2400 seconds from tag 53 and 1200 from tag 54, so the answer is
    // 54.
    return TodoReminderPresets::nearestPredefinedItemForDate(date, Clock::current().now());
}

void TodoReminderWindow::initForTime(const QDateTime &time, bool noRemind)
{
    setReminderTime(time);
    m_noReminder = noRemind;
    // Tag 0 is outside the range, so no time button is spared.
    disableReminderTimeButtons(0);
    int tag = kNoReminderTag;
    if (!noRemind)
        tag = nearestPredefinedItemForDate(time);
    if (QAbstractButton *button = buttonWithTag(tag))
        button->setChecked(true);
    // Pickers that are already open stay open when a preset fits.
    if (!noRemind && tag == kCustomTag)
        setDetailsShown(true);
}

void TodoReminderWindow::triangleButtonClicked()
{
    setDetailsShown(!m_detailsShown);
}

void TodoReminderWindow::reminderTimeButtonClicked(QAbstractButton *sender)
{
    if (!sender)
        return;
    const int tag = sender->property(kTagProperty).toInt();
    // The button has toggled before clicked arrives, so unchecked means the lit one was pressed.
    // Pressing the lit "No reminder" lands here too and lights it again; the dialog stays open.
    if (!sender->isChecked()) {
        // The chosen button was switched off: no reminder.
        if (QAbstractButton *none = buttonWithTag(kNoReminderTag))
            none->setChecked(true);
        m_noReminder = true;
        return;
    }
    disableReminderTimeButtons(tag);
    // The answer is stored before close(), because closing ends the modal loop. With no reminder
    // m_reminderTime keeps its earlier value, so noReminder() must be asked first.
    if (tag == kNoReminderTag) {
        m_noReminder = true;
        close();
    } else if (tag == kCustomTag) {
        m_noReminder = false;
        setDetailsShown(true);
    } else {
        m_noReminder = false;
        setReminderTime(dateForPredefinedItem(tag));
        close();
    }
}

void TodoReminderWindow::reminderDatePickerChanged()
{
    if (m_settingPickers)
        return;
    QAbstractButton *custom = buttonWithTag(kCustomTag);
    if (custom && !custom->isChecked()) {
        disableReminderTimeButtons(kCustomTag);
        custom->setChecked(true);
        setDetailsShown(true);
    }
    // Seconds are dropped because the picker does not show them: a stored 14:05:37 becomes
    // 14:05:00 once the day is changed.
    const QTime time = m_timePicker->time();
    m_reminderTime = WallTime().instant(m_datePicker->date(), QTime(time.hour(), time.minute()));
}
