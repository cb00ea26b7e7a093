#include "TodoWindowBottomPanel.h"

#include "TodoImageButton.h"
#include "TodoImages.h"
#include "TodoWindow.h"
#include "platform/FlippedGeometry.h"

#include <QToolButton>

TodoWindowBottomPanel::TodoWindowBottomPanel(TodoWindow *window)
    : QWidget(window)
    , m_buttonAddItem(new QToolButton(this))
{
    m_buttonAddItem->resize(14, 14);
    setupImageButton(m_buttonAddItem, tr("Add new To-do"), TodoImageButtonType::MomentaryChange,
                     [window] { window->buttonAddItemPressed(); });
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
}

void TodoWindowBottomPanel::layout()
{
    m_buttonAddItem->setGeometry(
        FlippedGeometry::localToYDown(QRectF(QPointF(6, 6), m_buttonAddItem->size()), height()).toRect());
}

void TodoWindowBottomPanel::resizeEvent(QResizeEvent *)
{
    layout();
}
