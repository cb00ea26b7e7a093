#include "PlaceholderListWindow.h"

#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "platform/FlippedGeometry.h"

#include <QPainter>

namespace {
constexpr int TitleHeight = 22;
constexpr int RowHeight = 18;
constexpr int IndentPerLevel = 16;
constexpr ColorInt StandardBackground = 0xFDF498;
} // namespace

PlaceholderListWindow::PlaceholderListWindow(const std::shared_ptr<TodoListData> &list)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    // hide() and closeWindow() both go through QWidget::close(); without this setting to rely on,
    // a closed window might not survive to be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(200, 115);
    // Has to come before setupFromData, which reads everything through m_list.
    setData(list);
    setupFromData();
}

PlaceholderListWindow::~PlaceholderListWindow() = default;

void PlaceholderListWindow::setData(const std::shared_ptr<TodoListData> &list)
{
    // Clears the old list's back pointer only if it still names this window; another window may
    // have taken that list over meanwhile.
    if (const auto old = m_list.lock(); old && old != list && old->guiObject() == this)
        old->setGuiObject(nullptr);
    m_list = list;
    if (list)
        list->setGuiObject(this);
}

// Leaves the list's visible flag alone, unlike hide(), which clears it.
void PlaceholderListWindow::closeWindow()
{
    QWidget::close();
}

bool PlaceholderListWindow::isKeyWindow() const
{
    return isActiveWindow();
}

void PlaceholderListWindow::makeKeyAndOrderFront()
{
    raise();
    activateWindow();
}

void PlaceholderListWindow::activateWindow(bool unroll)
{
    const auto list = m_list.lock();
    if (!list)
        return;
    // Read before the flag is set, as it would always be true afterwards. The list is marked
    // changed only if it became visible or was unrolled, so activating an already open list
    // records nothing.
    const bool wasVisible = list->isVisible();
    list->setIsVisible(true);
    show();
    makeKeyAndOrderFront();
    const bool unrolled = unroll && list->isRolledUp();
    if (unrolled)
        list->setIsRolledUp(false);
    if (!wasVisible || unrolled)
        TodoModelDelegate::current().markListChanged(*list);
}

qsizetype PlaceholderListWindow::rowCount() const
{
    const auto list = m_list.lock();
    return list ? list->allTodos().size() : 0;
}

void PlaceholderListWindow::setupFromData()
{
    setupTitle();
    setupOpacity();
    pickupPosition();
    update();
}

void PlaceholderListWindow::setupTitle()
{
    if (const auto list = m_list.lock())
        setWindowTitle(list->title());
}

void PlaceholderListWindow::setupOpacity()
{
    const auto list = m_list.lock();
    setWindowOpacity(list && list->isTranslucent() ? 0.9 : 1.0);
}

void PlaceholderListWindow::pickupPosition()
{
    const auto list = m_list.lock();
    if (!list)
        return;
    QRectF frame = list->storedFrame();
    // A stored size of 150 x 300 becomes 200 x 300. This happens before the conversion to y-down
    // coordinates, because the flipped top edge depends on the height.
    if (frame.width() < minimumWidth() || frame.height() < minimumHeight())
        frame.setSize(frame.size().expandedTo(QSizeF(minimumWidth(), minimumHeight())));
    setGeometry(FlippedGeometry::current().toYDown(frame).toRect());
}

void PlaceholderListWindow::show()
{
    if (const auto list = m_list.lock(); list && !list->isVisible())
        list->setIsVisible(true);
    // Returns the window to the list's stored frame on every show, wherever the widget was before.
    pickupPosition();
    setupOpacity();
    QWidget::show();
    raise();
}

void PlaceholderListWindow::hide()
{
    if (const auto list = m_list.lock())
        list->setIsVisible(false);
    QWidget::close();
}

void PlaceholderListWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto list = m_list.lock();
    // Resolved once, so that the automatic text colour below is chosen against the background
    // really painted, including the standard one.
    const ColorInt background =
        list && list->backgroundColor() != kColorNotSet ? list->backgroundColor() : StandardBackground;
    const QColor backgroundColor = colorFromInt(background);
    painter.fillRect(rect(), backgroundColor);
    if (!list)
        return;

    const QColor textColor = list->fontColor() != kColorNotSet
        ? colorFromInt(list->fontColor())
        : (isColorDark(background) ? QColor(Qt::white) : QColor(0x2B, 0x2B, 0x2B));
    painter.setPen(textColor);
    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.drawText(QRect(6, 0, width() - 12, TitleHeight), Qt::AlignVCenter | Qt::AlignHCenter,
                     list->title());

    painter.setFont(font());
    int y = TitleHeight + 4;
    for (const auto &todo : list->allTodos()) {
        // Rows start at y = 26, 44, 62 and so on; at the minimum height of 115 the fifth starts at
        // 98, and the sixth, at 116, ends the loop.
        if (y > height())
            break;
        // A level 2 to-do is indented 8 + 2 * 16 = 40, so its text starts at 56 and, in a window
        // 200 wide, gets 138 pixels, ending 6 short of the edge.
        const int indent = 8 + IndentPerLevel * todo->todoLevel();
        const QRect box(indent, y + 4, 10, 10);
        painter.drawRect(box);
        // A fresh copy for each row, so the strike-out of a completed to-do does not carry over to
        // the next.
        QFont rowFont = font();
        rowFont.setStrikeOut(todo->isCompleted());
        painter.setFont(rowFont);
        // Only the first line is drawn, since a row has room for one.
        const QString text = todo->textAsString().section(QLatin1Char('\n'), 0, 0);
        painter.drawText(QRect(indent + 16, y, width() - indent - 22, RowHeight),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, width() - indent - 22));
        y += RowHeight;
    }
}
