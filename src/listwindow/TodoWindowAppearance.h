#pragma once

#include "model/ColorInt.h"

#include <QImage>
#include <optional>

class TodoPreferences;
class TodoWindow;

// How a list window looks as its list and the preferences say: title, text and background
// colours (the text kept readable on the background), background image, icons, opacity, staying
// on top and showing on every workspace.
class TodoWindowAppearance
{
public:
    // The text colour a background forces: white on a dark background that has dark text, dark
    // grey on a light one that has white text; none when the text stays as it is.
    static std::optional<ColorInt> forcedFontColor(ColorInt background, ColorInt text);
    // The window's opacity, active or not, translucent or not.
    static double opacity(const TodoPreferences &prefs, bool active, bool translucent);

    explicit TodoWindowAppearance(TodoWindow &window);

    void setupTitle();
    void setupFontColor();
    void setupBackgroundColor();
    void setupBackgroundImage();
    void setupFloating();
    void setupOpacity();
    void setupAllIcons();
    // Every workspace, or only the one the window is on, as the preferences say.
    void setupShowOnAllWorkspaces();
    void redrawBackground();
    bool useWhiteIcons() const;
    const QImage &backgroundImage() const { return m_backgroundImage; }

private:
    TodoWindow &m_window;
    QImage m_backgroundImage;
};
