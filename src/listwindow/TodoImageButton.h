#pragma once

#include <QString>
#include <functional>

class QToolButton;

// The two kinds of small image buttons: a switch keeps an on and an off state (check box,
// disclosure triangle); a momentary-change button shows its image and acts when pressed.
enum class TodoImageButtonType { Switch, MomentaryChange };

// Turns a plain button into a borderless, image-only button that never takes the focus, whose
// tool tip is its title (already localized by the caller), whose image is scaled down
// proportionally to fit, and which runs the action when clicked. Every small button of the list
// windows is made this way.
void setupImageButton(QToolButton *button, const QString &title, TodoImageButtonType type,
                      std::function<void()> action);
