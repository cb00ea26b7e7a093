#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QAction;

// A grid of colour swatches with one outlined as selected: the view of the text-colour menu items
// (a click selects a swatch, closes the menu and runs the item's command) and a sample strip of
// background colours. Geometry is kept in y-up numbers, with the origin at the bottom left.
class ColorSelectMenuItemView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal Pitch = 30;      // distance between swatches
    static constexpr qreal SwatchSize = 22;

    // A 4 x 4 grid.
    explicit ColorSelectMenuItemView(QWidget *parent = nullptr);
    ColorSelectMenuItemView(int cols, int rows, QWidget *parent = nullptr);

    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    QList<QColor> colors() const { return m_colors; }
    void setColors(const QList<QColor> &colors);
    // Selects the first swatch whose colour equals the colour's RGB (alpha is ignored); without
    // one nothing is selected and the answer is false.
    bool selectColor(const QColor &color);
    int selectedColor() const { return m_selectedColor; } // -1: none
    void setSelectedColor(int index);
    // The colour of the selected swatch; invalid without one.
    QColor selectedColorValue() const;
    QAction *owner() const { return m_owner; }
    void setOwner(QAction *owner) { m_owner = owner; }

    // ---- Geometry (y up)
    static QSizeF frameSize(int cols, int rows);
    static QRectF swatchRect(int index, int cols, int rows);
    // The swatch index under a point, or -1 outside the grid.
    static int indexAt(const QPointF &point, int cols, int rows);
    // The name of the colour under a point (y up), shown as the swatch's tool tip; empty where
    // there is no swatch.
    QString colorNameAt(const QPointF &point) const;

    // A click at a point (y up): selects the swatch under it when it has a colour, closes the
    // menu and runs the owner's command (or, in a panel, tells colorPicked). False when nothing
    // was selected.
    bool clickAt(const QPointF &point);

signals:
    // A swatch was picked by a click.
    void colorPicked(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_cols;
    int m_rows;
    QList<QColor> m_colors;
    int m_selectedColor = -1;
    int m_editedColor = -1;
    QPointer<QAction> m_owner;
};
