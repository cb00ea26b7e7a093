// Where a note's rows are, read off the screen: the end-to-end tests click on rows' parts where
// they are drawn, so that a change of fonts or row padding moves the clicks with the rows.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>

namespace programtest {

class DrawnRows
{
public:
    // The rows of the note whose frame is given, from a picture of the screen: the thin grey
    // lines drawn under every row, looked for in a column right of the rows' text.
    static DrawnRows find(const QImage &screen, const QRect &frame)
    {
        DrawnRows rows;
        rows.m_frame = frame;
        rows.m_screen = screen;
        const int x = frame.left() + frame.width() * 2 / 3;
        // Between the title bar and the bottom bar.
        for (int y = frame.top() + 26; y < frame.bottom() - 26 && x < screen.width() && y + 1 < screen.height(); ++y) {
            const QColor line = screen.pixelColor(x, y);
            const bool grey = line.red() == line.green() && line.green() == line.blue() && line.red() > 150
                && line.red() < 240;
            if (grey && screen.pixelColor(x, y - 1).lightness() > line.lightness()
                && screen.pixelColor(x, y + 1).lightness() > line.lightness())
                rows.m_lines.append(y);
        }
        return rows;
    }

    qsizetype count() const { return m_lines.size(); }
    // The screen y of the line under a row.
    int line(int row) const { return m_lines.at(row); }
    // How high the dark marks of a row's text reach, from the top of the highest to the bottom of
    // the lowest, looked for between the row's text start and the column of the lines; 0 when
    // the row shows none.
    int textHeight(int row) const
    {
        const int top = row == 0 ? m_frame.top() + 26 : m_lines.at(row - 1) + 1;
        const int bottom = m_lines.at(row) - 1;
        int highest = bottom + 1, lowest = top - 1;
        for (int y = top; y <= bottom; ++y)
            for (int x = m_frame.left() + 45; x < m_frame.left() + m_frame.width() * 2 / 3 - 4; ++x)
                if (m_screen.pixelColor(x, y).lightness() < 100) {
                    highest = std::min(highest, y);
                    lowest = std::max(lowest, y);
                }
        return lowest >= highest ? lowest - highest + 1 : 0;
    }
    // A row's middle on the screen, for rows of one line of text like the ones below the first.
    int middle(int row) const
    {
        const int pitch = m_lines.size() > 1 ? m_lines.at(1) - m_lines.at(0) : 39;
        return row < m_lines.size() ? m_lines.at(row) - pitch / 2 : m_lines.last() + pitch / 2 + pitch * int(row - m_lines.size());
    }
    // A row's check box (it sits at the same place in every row of the top level).
    QPoint checkBox(int row) const { return {m_frame.left() + 17, middle(row)}; }
    // A point on a row's text.
    QPoint text(int row) const { return {m_frame.left() + 90, middle(row)}; }
    // The middle of the dark marks drawn in a row's band between its check box and its text: the
    // disclosure triangle; none when the row shows none.
    std::optional<QPoint> disclosure(int row) const
    {
        const int top = row == 0 ? m_frame.top() + 26 : m_lines.at(row - 1) + 1;
        const int bottom = m_lines.at(row) - 1;
        QPoint sum;
        int found = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = m_frame.left() + 30; x <= m_frame.left() + 42; ++x)
                if (m_screen.pixelColor(x, y).lightness() < 100) {
                    sum += QPoint(x, y);
                    ++found;
                }
        if (found == 0)
            return std::nullopt;
        return sum / found;
    }

private:
    QRect m_frame;
    QImage m_screen;
    QList<int> m_lines; // the line under each row, screen y
};

// Grabs the screen until the note shows at least `count` rows (it may not have drawn them yet
// when its window appears); the rows last found.
inline DrawnRows waitForDrawnRows(const std::function<QImage()> &grabScreen, const QRect &frame, int count,
                                  int timeoutMs = 20000)
{
    DrawnRows rows;
    (void)QTest::qWaitFor(
        [&] {
            rows = DrawnRows::find(grabScreen(), frame);
            return rows.count() >= count;
        },
        timeoutMs);
    return rows;
}

} // namespace programtest
