/*
 * Builds the reminder panel and runs it from display to result, placing its children by hand
 * instead of with a layout. Positions are reckoned y-up and flipped to widget coordinates as each
 * child is placed. The message text has to be in its document before layoutPanel measures it, and
 * layoutPanel also clears the result of the previous alarm. A choice from the menu stores its tag
 * in m_dialogResult and closes the panel; closing a visible panel leads through QDialog's reject
 * to done, which hands that tag to the modal loop.
 */
#include "TodoAlarmWindow.h"

#include "FreshKeyFilter.h"
#include "TodoAlarmLayout.h"
#include "platform/FlippedGeometry.h"
#include "platform/SoundPlayer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>

namespace {

constexpr int kContentWidth = 420;
constexpr int kInitialHeight = 100;
constexpr QSize kBellSize(64, 64);
constexpr double kButtonHeight = 28;
// Buttons keep their place above the bottom edge, at the right (y-up, content coordinates).
QRectF okayFrame() { return QRectF(kContentWidth - 90, 10, 80, kButtonHeight); }
// Spans x 210 to 320, which leaves a gap of 10 before OK at 330 to 410, itself 10 from the right
// edge.
QRectF rescheduleFrame() { return QRectF(kContentWidth - 210, 10, 110, kButtonHeight); }

} // namespace

// The titles are only marked for translation here; the constructor translates them as it fills the
// menu. Tag 0 belongs to the heading and doubles as the result for "dismissed", so a real delay
// must never use it.
const QList<std::pair<const char *, int>> &TodoAlarmWindow::rescheduleItems()
{
    static const QList<std::pair<const char *, int>> items = {
        {QT_TR_NOOP("Remind me again in:"), 0},
        {QT_TR_NOOP("5 minutes"), 1},
        {QT_TR_NOOP("15 minutes"), 2},
        {QT_TR_NOOP("30 minutes"), 3},
        {QT_TR_NOOP("1 hour"), 4},
        {QT_TR_NOOP("2 hours"), 5},
        {QT_TR_NOOP("3 hours"), 6},
        {QT_TR_NOOP("1 day"), 7},
        {QT_TR_NOOP("1 week"), 8},
    };
    return items;
}

TodoAlarmWindow::TodoAlarmWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(tr("Reminder"));
    setObjectName(QStringLiteral("TodoAlarmWindow"));
    // A dark panel, so the todo's text shows in white whatever its own colours.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);

    m_bell = new QLabel(this);
    m_bell->setPixmap(QIcon(QStringLiteral(":/images/alarm_bell.svg")).pixmap(kBellSize));
    m_bell->resize(kBellSize);

    m_message = new QTextEdit(this);
    m_message->setAccessibleName(tr("Reminder"));
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setReadOnly(true);
    // Must follow setReadOnly, which replaces the interaction flags with its own.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    m_message->setUndoRedoEnabled(false);
    m_message->setFrameShape(QFrame::NoFrame);
    m_message->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_message->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_message->setLineWrapMode(QTextEdit::WidgetWidth);
    // The viewport and the style sheet both have to leave the background unpainted for the dark
    // panel to show through.
    m_message->viewport()->setAutoFillBackground(false);
    m_message->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    m_message->viewport()->setCursor(Qt::ArrowCursor);
    m_message->setMinimumSize(int(TodoAlarmGeometry::kMinimumMessageWidth), int(TodoAlarmGeometry::kMinimumMessageHeight));

    m_okay = new QPushButton(tr("OK"), this);
    m_okay->setObjectName(QStringLiteral("okayButton"));
    m_okay->setDefault(true);
    connect(m_okay, &QPushButton::clicked, this, &TodoAlarmWindow::okayButtonPressed);

    m_reschedule = new QPushButton(tr("Reschedule"), this);
    m_reschedule->setObjectName(QStringLiteral("resheduleButton"));
    // An auto-default button becomes the dialog's default when it takes the focus; without this,
    // Return could open the menu instead of pressing OK.
    m_reschedule->setAutoDefault(false);
    connect(m_reschedule, &QPushButton::clicked, this, &TodoAlarmWindow::resheduleButtonPressed);

    m_menu = new QMenu(this);
    for (const auto &[title, tag] : rescheduleItems()) {
        QAction *item = m_menu->addAction(tr(title));
        item->setData(tag);
        if (tag == 0)
            item->setEnabled(false);
    }
    connect(m_menu, &QMenu::triggered, this, &TodoAlarmWindow::rescheduleTriggered);

    // An event filter sees only the events of the objects it is installed on, so every widget here
    // that can receive a key needs it, the menu included.
    m_freshKeys = new FreshKeyFilter(this);
    for (QObject *taker : {static_cast<QObject *>(this), static_cast<QObject *>(m_okay), static_cast<QObject *>(m_reschedule),
                           static_cast<QObject *>(m_message), static_cast<QObject *>(m_message->viewport()),
                           static_cast<QObject *>(m_menu)})
        taker->installEventFilter(m_freshKeys);

    resize(kContentWidth, kInitialHeight);
    placeChildren(kInitialHeight);
}

TodoAlarmWindow::~TodoAlarmWindow() = default;

// Places the buttons and the bell for a given content height; the message waits for layoutPanel.
// With a height of 100, the OK button at y-up 10 and 28 high gets its top at 62. No message height
// is passed in, and only the bell's origin is used from the result.
void TodoAlarmWindow::placeChildren(double contentHeight)
{
    const auto put = [contentHeight](QWidget *widget, const QRectF &yUp) {
        widget->setGeometry(FlippedGeometry::localToYDown(yUp, contentHeight).toRect());
    };
    put(m_okay, okayFrame());
    put(m_reschedule, rescheduleFrame());
    TodoAlarmLayoutInput in;
    in.bellSize = m_bell->size();
    in.contentHeight = contentHeight;
    in.scrollWidth = kContentWidth - 100;
    const TodoAlarmLayout out = TodoAlarmGeometry::layout(in);
    put(m_bell, QRectF(out.bellOrigin, in.bellSize));
}

void TodoAlarmWindow::layoutPanel()
{
    m_dialogResult = 0;
    const double scrollWidth = kContentWidth - 100;
    // The width must be set before the size is read, since the height depends on where the lines
    // wrap at 320.
    m_message->document()->setTextWidth(scrollWidth);
    TodoAlarmLayoutInput in;
    in.messageHeight = std::max(m_message->document()->size().height(), TodoAlarmGeometry::kMinimumMessageHeight);
    in.bellSize = m_bell->size();
    in.scrollWidth = scrollWidth;
    in.contentHeight = height();
    const QRect frame = geometry();
    // The frame in y-up global numbers, flipped once here and once back.
    const FlippedGeometry flip = FlippedGeometry::current();
    in.frame = flip.toYUp(QRectF(frame));
    const TodoAlarmLayout out = TodoAlarmGeometry::layout(in);

    // Flips within the new height, not the current one, because the children are placed before the
    // panel is resized.
    const auto put = [&out](QWidget *widget, const QRectF &yUp) {
        widget->setGeometry(FlippedGeometry::localToYDown(yUp, out.height).toRect());
    };
    put(m_bell, QRectF(out.bellOrigin, in.bellSize));
    put(m_message, out.scrollFrame);
    put(m_okay, okayFrame());
    put(m_reschedule, rescheduleFrame());
    // The fixed size comes first: the limits left by an earlier alarm would otherwise clamp the
    // geometry set next.
    setFixedSize(kContentWidth, int(out.height));
    setGeometry(flip.toYDown(out.frame).toRect());
}

// Works with the current size, so it belongs after layoutPanel, which keeps the top edge and would
// move the middle again. Without any screen the panel stays where it is.
void TodoAlarmWindow::center()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TodoAlarmWindow::okayButtonPressed()
{
    close();
}

// Sets no tag, so the panel ends just as it does with OK.
void TodoAlarmWindow::remindLaterButtonPressed()
{
    close();
}

// popup returns at once; the choice arrives later in rescheduleTriggered, and a menu closed
// without one leaves the panel open.
void TodoAlarmWindow::resheduleButtonPressed()
{
    // Below the button's bottom left corner (its frame origin), 5 points to the right.
    m_menu->popup(m_reschedule->mapToGlobal(QPoint(5, m_reschedule->height())));
}

void TodoAlarmWindow::rescheduleTriggered(QAction *item)
{
    const qint64 tag = item ? item->data().toLongLong() : 0;
    if (tag == 0)
        return;
    // Stored before close, which runs done, where the tag is read.
    m_dialogResult = tag;
    close();
}

// Can run twice in one closing, from closeEvent and then from done; dropping the pointer makes the
// second call do nothing.
void TodoAlarmWindow::stopSound()
{
    if (m_sound && m_sound->isPlaying())
        m_sound->stop();
    m_sound.reset();
}

// The argument is ignored on purpose: QDialog passes 1 for accept, which would read as the tag of
// "5 minutes".
void TodoAlarmWindow::done(int)
{
    stopSound();
    QDialog::done(int(m_dialogResult));
}

void TodoAlarmWindow::showEvent(QShowEvent *event)
{
    // Every alarm is new: what was pressed for the one before is held from before this one.
    m_freshKeys->reset();
    QDialog::showEvent(event);
}

void TodoAlarmWindow::closeEvent(QCloseEvent *event)
{
    // Needed besides the call in done, because QDialog rejects only a visible dialog when it
    // closes.
    stopSound();
    QDialog::closeEvent(event);
}
