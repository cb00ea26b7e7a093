/*
 * Configures a tool button that the caller made and keeps. It sets no image, and the button's size
 * must be final beforehand, as the icon size is read from it once.
 */
#include "TodoImageButton.h"

#include <QToolButton>

void setupImageButton(QToolButton *button, const QString &title, TodoImageButtonType type,
                      std::function<void()> action)
{
    if (!button)
        return;
    button->setText(title);
    button->setToolTip(button->text());
    button->setCheckable(type == TodoImageButtonType::Switch);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::NoFocus);
    // QIcon only ever scales an image down to the icon size, keeping its proportions.
    button->setIconSize(button->size());
    // An empty function is not connected, since calling one throws.
    if (action)
        QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
}
