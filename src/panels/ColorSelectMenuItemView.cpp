/*
 * Shows a grid of colour swatches and turns a mouse release into a selected index, a signal and
 * the owner action's command. Cells are numbered row by row from the top left, while the geometry
 * functions count y upwards from the bottom, so the tool tip, mouse and paint handlers each flip y
 * against the widget's height. swatchRect and indexAt must agree on that numbering, since one
 * places the swatches and the other finds them again under the pointer.
 */
#include "ColorSelectMenuItemView.h"

#include "ColorNames.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

ColorSelectMenuItemView::ColorSelectMenuItemView(QWidget *parent)
    : ColorSelectMenuItemView(4, 4, parent)
{
}

ColorSelectMenuItemView::ColorSelectMenuItemView(int cols, int rows, QWidget *parent)
    : QWidget(parent)
    , m_cols(std::max(cols, 0))
    , m_rows(std::max(rows, 0))
{
    // The widget never resizes after this: a 4 x 4 grid is 4 * 30 + 4 = 124 wide and 120 high.
    const QSizeF size = frameSize(m_cols, m_rows);
    setFixedSize(int(size.width()), int(size.height()));
    Q_UNUSED(m_editedColor);
}

// The selected index is kept, so after a change of list it points at whatever colour now has that
// position.
void ColorSelectMenuItemView::setColors(const QList<QColor> &colors)
{
    m_colors = colors;
    // A screen reader reads the swatches' colours in order.
    QStringList names;
    for (const QColor &color : colors)
        names.append(ColorNames::nameOf(color));
    setAccessibleDescription(names.join(QStringLiteral(", ")));
    update();
}

QString ColorSelectMenuItemView::colorNameAt(const QPointF &point) const
{
    const int index = indexAt(point, m_cols, m_rows);
    return index >= 0 && index < m_colors.size() ? ColorNames::nameOf(m_colors.at(index)) : QString();
}

bool ColorSelectMenuItemView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QPointF yUp(help->pos().x(), height() - help->pos().y());
        const QString name = colorNameAt(yUp);
        if (name.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), name, this);
        // Handled even without a name, so the base class does not process the tool tip as well.
        return true;
    }
    return QWidget::event(event);
}

bool ColorSelectMenuItemView::selectColor(const QColor &color)
{
    const QRgb wanted = color.rgb() & 0xFFFFFF;
    for (qsizetype i = 0; i < m_colors.size(); ++i) {
        if ((m_colors.at(i).rgb() & 0xFFFFFF) == wanted) {
            setSelectedColor(int(i));
            return true;
        }
    }
    setSelectedColor(-1);
    return false;
}

// The index is stored unchecked; selectedColorValue() answers an invalid colour for one outside
// the list.
void ColorSelectMenuItemView::setSelectedColor(int index)
{
    m_selectedColor = index;
    update();
}

QColor ColorSelectMenuItemView::selectedColorValue() const
{
    if (m_selectedColor < 0 || m_selectedColor >= m_colors.size())
        return QColor();
    return m_colors.at(m_selectedColor);
}

QSizeF ColorSelectMenuItemView::frameSize(int cols, int rows)
{
    return {cols * Pitch + 4, rows * Pitch};
}

QRectF ColorSelectMenuItemView::swatchRect(int index, int cols, int rows)
{
    if (cols <= 0)
        return {};
    const int c = index % cols;
    const int r = index / cols;
    // Index 5 of a 4 x 4 grid is column 1, row 1 from the top: x = 36.5, y = (4 - 1 - 1) * 30 +
    // 4.5 = 64.5.
    return {c * Pitch + 6.5, (rows - 1 - r) * Pitch + 4.5, SwatchSize, SwatchSize};
}

int ColorSelectMenuItemView::indexAt(const QPointF &point, int cols, int rows)
{
    if (point.x() < 2 || point.y() < 0)
        return -1;
    // The whole 30-wide cell counts, gaps included. Point (40, 70) gives column 1 and row 2 from
    // the bottom, hence index (4 - 1 - 2) * 4 + 1 = 5.
    const int column = int(std::floor((point.x() - 2) / Pitch));
    const int rowFromBottom = int(std::floor(point.y() / Pitch));
    if (column >= cols || rowFromBottom >= rows)
        return -1;
    return (rows - 1 - rowFromBottom) * cols + column;
}

bool ColorSelectMenuItemView::clickAt(const QPointF &point)
{
    const int index = indexAt(point, m_cols, m_rows);
    // A cell beyond the end of the colour list is painted black but cannot be picked.
    if (index < 0 || index >= m_colors.size())
        return false;
    // Selected before the signal and the command, so both can read the new colour from
    // selectedColorValue().
    setSelectedColor(index);
    emit colorPicked(index);
    if (m_owner) {
        // The menu closes before the command runs, as a chosen menu item's does.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        m_owner->trigger();
    }
    return true;
}

void ColorSelectMenuItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal h = height();
    const QColor selected = palette().color(QPalette::Highlight);
    const QColor unselected = palette().color(QPalette::Disabled, QPalette::WindowText);
    for (int c = 0; c < m_cols; ++c) {
        for (int r = 0; r < m_rows; ++r) {
            const int i = r * m_cols + c;
            const QRectF yUp = swatchRect(i, m_cols, m_rows);
            // Turns the y-up bottom edge into Qt's top edge: 120 - 64.5 - 22 = 33.5 for index 5
            // above.
            const QRectF rect(yUp.x(), h - yUp.y() - yUp.height(), yUp.width(), yUp.height());
            painter.fillRect(rect, i < m_colors.size() ? m_colors.at(i) : QColor(Qt::black));
            painter.setPen(QPen(i == m_selectedColor ? selected : unselected, 1));
            painter.drawRect(rect);
        }
    }
}

void ColorSelectMenuItemView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    clickAt(QPointF(p.x(), height() - p.y()));
}
