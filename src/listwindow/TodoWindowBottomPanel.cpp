#include "TodoWindowBottomPanel.h"

#include "TodoImageButton.h"
#include "TodoImages.h"
#include "TodoWindow.h"
#include "TodoWindowController.h"
#include "platform/FlippedGeometry.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

// ---- TodoSearchField

TodoSearchField::TodoSearchField(QWidget *parent)
    : QLineEdit(parent)
    , m_magnifier(new QAction(this))
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Out of the focus chain: activating the window must not put the caret here.
    setFocusPolicy(Qt::ClickFocus);
    QFont font(QStringLiteral("Helvetica Neue"));
    font.setWeight(QFont::Light);
    font.setPixelSize(12);
    setFont(font);
    setPlaceholderText(tr("Search..."));
    setAccessibleName(tr("Search"));
    addAction(m_magnifier, QLineEdit::LeadingPosition);
    setClearButtonEnabled(true);
    // The field's two buttons are named by their actions.
    m_magnifier->setText(tr("Search"));
    // This action belongs to Qt and is found by its internal object name. It exists only once the
    // clear button is enabled, so the order matters; if it is not found, the button just goes
    // without this name.
    if (auto *clear = findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(tr("Clear search"));
    // Needed although m_light already starts false: this first call sets the palette and gives the
    // magnifier its icon.
    setLightAppearance(false);
}

QColor TodoSearchField::placeholderColor(bool light)
{
    // A pure grey, as hue and saturation are 0: 0.6 is about 153 of 255 and 0.35 about 89.
    return QColor::fromHsvF(0, 0, light ? 0.6 : 0.35);
}

void TodoSearchField::setLightAppearance(bool light)
{
    m_light = light;
    const QColor tint = placeholderColor(light);
    QPalette p = palette();
    // A transparent base lets the bar's background show through the field.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, light ? Qt::white : Qt::black);
    p.setColor(QPalette::PlaceholderText, tint);
    setPalette(p);
    // The magnifier drawn in the placeholder's colour.
    QPixmap pixmap = TodoImages::image(QStringLiteral("search_magnifier")).pixmap(QSize(12, 12), devicePixelRatioF());
    QPainter painter(&pixmap);
    // SourceIn keeps the image's alpha and replaces its colour, so the fill takes the shape of the
    // magnifier instead of covering the whole square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    painter.end();
    m_magnifier->setIcon(QIcon(pixmap));
}

void TodoSearchField::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape cancels; with a modifier held it goes on to QLineEdit like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Q_EMIT cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- TodoWindowBottomPanel

TodoWindowBottomPanel::TodoWindowBottomPanel(TodoWindow *window)
    : QWidget(window)
    , m_window(window)
    , m_buttonAddItem(new QToolButton(this))
    , m_buttonSettings(new QToolButton(this))
    , m_searchField(new TodoSearchField(this))
{
    // The sizes are set before layout() runs at the end, because it reads them to place the
    // widgets.
    m_buttonAddItem->resize(14, 14);
    setupImageButton(m_buttonAddItem, tr("Add new To-do"), TodoImageButtonType::MomentaryChange,
                     [window] { window->buttonAddItemPressed(); });
    m_buttonSettings->resize(17, 17);
    setupImageButton(m_buttonSettings, tr("Click for list's settings and options"),
                     TodoImageButtonType::MomentaryChange, [this] { settingsButtonClick(); });
    // Only the height counts here; layout() keeps the 17 and works out the width.
    m_searchField->resize(0, 17);
    // The search runs as the user types; text set by the program does not search.
    connect(m_searchField, &QLineEdit::textEdited, window, &TodoWindow::searchTextEdited);
    connect(m_searchField, &TodoSearchField::cancelled, window, &TodoWindow::cancelSearch);
    // Called directly, since setUseWhiteIcons(false) would return early while the flag still has
    // its initial value.
    setAllIcons();
    layout();
}

void TodoWindowBottomPanel::setUseWhiteIcons(bool white)
{
    if (m_useWhiteIcons == white)
        return;
    m_useWhiteIcons = white;
    setAllIcons();
}

void TodoWindowBottomPanel::setAllIcons()
{
    m_buttonAddItem->setIcon(TodoImages::image(m_useWhiteIcons ? QStringLiteral("button_list_add_light")
                                                               : QStringLiteral("button_list_add_dark")));
    m_buttonSettings->setIcon(TodoImages::image(m_useWhiteIcons ? QStringLiteral("button_list_cogwheel_light")
                                                                : QStringLiteral("button_list_cogwheel_dark")));
    m_searchField->setLightAppearance(m_useWhiteIcons);
}

void TodoWindowBottomPanel::layout()
{
    const double H = height(), W = width();
    auto place = [H](QWidget *widget, const QRectF &yUp) {
        // In a bar 25 high, the add button is 14 high with its lower edge at 6, so its top lands
        // at 25 - 6 - 14 = 5.
        widget->setGeometry(FlippedGeometry::localToYDown(yUp, H).toRect());
    };
    place(m_buttonAddItem, QRectF(QPointF(6, 6), m_buttonAddItem->size()));
    const QRectF settings(QPointF(W - 20, 3), m_buttonSettings->size());
    place(m_buttonSettings, settings);
    // The field fills the space between the buttons: in a bar 200 wide the settings button starts
    // at 180, and the field runs from 33 for 147.
    place(m_searchField, QRectF(33, 5, settings.x() - 33, m_searchField->height()));
}

void TodoWindowBottomPanel::resizeEvent(QResizeEvent *)
{
    layout();
}

void TodoWindowBottomPanel::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void TodoWindowBottomPanel::clicked(int clickCount)
{
    // Later clicks of a series arrive with a count of 2 or more and are dropped, so a double click
    // clears the selection once.
    if (clickCount != 1)
        return;
    m_window->controller().deactivateCurrentItem();
    m_window->selectSingleItem(nullptr);
}

void TodoWindowBottomPanel::settingsButtonClick()
{
    TodoWindowController &controller = m_window->controller();
    // The menu comes from the controller, not from this window, so the controller is told which
    // window is current before the menu is requested and shown.
    controller.setCurrentWindow(m_window);
    if (QMenu *menu = controller.todoListSettingsMenu())
        menu->popup(m_buttonSettings->mapToGlobal(QPoint(m_buttonSettings->width(), m_buttonSettings->height())));
}
