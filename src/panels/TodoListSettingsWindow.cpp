/*
 * Builds the settings panel of one list, sends the user's changes to the host as list commands and
 * shows the list's state again after them. With no host set, setupForList finds no colour samples,
 * so setHost comes first; setupForList then makes the swatch grids and calls refresh. The panel
 * holds the list weakly, so the handlers ask list() again at the time of an action and do nothing
 * once it is gone. m_refreshing marks the time in which refresh writes the controls, so that
 * switchClicked does not take those changes for clicks.
 */
#include "TodoListSettingsWindow.h"

#include "ColorSelectMenuItemView.h"
#include "TodoListSettingsHost.h"
#include "model/TodoListData.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Used for the layout's margins and again for the content's fixed width; the two must agree, or
// the background grid no longer fits.
constexpr int kMargin = 8;

// A grid of the size in place of the one in the layout.
ColorSelectMenuItemView *replaceGrid(QLayout *layout, ColorSelectMenuItemView *old, int cols, int rows)
{
    auto *grid = new ColorSelectMenuItemView(cols, rows);
    // replaceWidget hands back the old layout item, which the caller then owns, and leaves the old
    // widget alive, so both are deleted. The recursive search is needed for the text grid, which
    // sits in a nested row.
    delete layout->replaceWidget(old, grid, Qt::FindChildrenRecursively);
    delete old;
    return grid;
}

// Keeps the order, because a picked swatch's index is looked up in the list the colours came from.
QList<QColor> colorsOf(const QList<ColorInt> &colors)
{
    QList<QColor> result;
    for (const ColorInt color : colors)
        result.append(colorFromInt(color));
    return result;
}
} // namespace

TodoListSettingsWindow::TodoListSettingsWindow(QWidget *parent)
    : TodoToolWindow(parent)
    , m_content(new QWidget)
    , m_customBackground(new QPushButton(tr("Other...")))
    , m_customText(new QPushButton(tr("Other...")))
    , m_fontLabel(new QLabel)
    , m_changeFont(new QPushButton(tr("Change...")))
    , m_defaultFont(new QPushButton(tr("Default")))
    , m_hideCompleted(new QCheckBox(tr("Hide completed to-dos")))
    , m_showRepeating(new QCheckBox(tr("Show repeating to-dos")))
    , m_floating(new QCheckBox(tr("Float on top of other windows")))
    , m_translucent(new QCheckBox(tr("Translucent")))
{
    setWindowTitle(tr("List Settings"));
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(6);
    // The grids are made again for the colours the host offers (rebuildSwatches).
    m_backgroundGrid = new ColorSelectMenuItemView(kBackgroundColumns, 1);
    m_textGrid = new ColorSelectMenuItemView(kTextColumns, kTextRows);
    layout->addWidget(new QLabel(tr("Background colour:")));
    layout->addWidget(m_backgroundGrid);
    layout->addWidget(m_customBackground, 0, Qt::AlignRight);
    layout->addWidget(new QLabel(tr("Text colour:")));
    auto *text = new QHBoxLayout;
    text->addWidget(m_textGrid, 0, Qt::AlignTop);
    text->addStretch();
    text->addWidget(m_customText, 0, Qt::AlignBottom);
    layout->addLayout(text);
    // The font's name on a line of its own, so a long family is never cut by the buttons.
    auto *font = new QHBoxLayout;
    font->addWidget(new QLabel(tr("Font:")));
    font->addWidget(m_fontLabel, 1);
    layout->addLayout(font);
    auto *fontButtons = new QHBoxLayout;
    fontButtons->addStretch();
    fontButtons->addWidget(m_defaultFont);
    fontButtons->addWidget(m_changeFont);
    layout->addLayout(fontButtons);
    for (QCheckBox *box : {m_hideCompleted, m_showRepeating, m_floating, m_translucent}) {
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, box] { switchClicked(box); });
    }
    // As wide as the background grid at the grid's own size.
    m_content->setFixedWidth(int(ColorSelectMenuItemView::frameSize(kBackgroundColumns, 1).width()) + 2 * kMargin);

    connect(m_customBackground, &QPushButton::clicked, this, [this] {
        const auto l = list();
        if (!l)
            return;
        // A cancelled dialog returns an invalid colour and changes nothing.
        const QColor color = QColorDialog::getColor(colorFromInt(l->backgroundColor()), this,
                                                    tr("Background Colour"));
        if (color.isValid())
            chooseBackgroundColor(intRepresentation(color));
    });
    connect(m_customText, &QPushButton::clicked, this, [this] {
        const auto l = list();
        if (!l)
            return;
        const QColor color = QColorDialog::getColor(colorFromInt(l->fontColor()), this, tr("Text Colour"));
        if (color.isValid())
            chooseTextColor(intRepresentation(color));
    });
    connect(m_changeFont, &QPushButton::clicked, this, [this] {
        const auto l = list();
        if (!l)
            return;
        // On cancel getFont returns the font it was given, so the flag is what tells a choice from
        // a cancel.
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, l->currentFont(), this, tr("Font"));
        if (ok)
            chooseFont(chosen);
    });
    connect(m_defaultFont, &QPushButton::clicked, this, [this] { chooseFont(std::nullopt); });
    setContentView(m_content);
}

TodoListSettingsWindow::~TodoListSettingsWindow() = default;

QString TodoListSettingsWindow::fontText(const QFont &font)
{
    // Truncated, not rounded: 13.5 points read as 13.
    return QStringLiteral("%1, %2").arg(font.family()).arg(int(std::trunc(font.pointSizeF())));
}

// A null list is allowed: refresh then disables the panel. The swatches are made before refresh,
// which looks up the list's colours among them.
void TodoListSettingsWindow::setupForList(const std::shared_ptr<TodoListData> &list)
{
    m_list = list;
    if (list)
        setCustomBackgroundColor(list->backgroundColor());
    rebuildSwatches();
    refresh();
}

void TodoListSettingsWindow::rebuildSwatches()
{
    const QList<ColorInt> background = m_host ? m_host->backgroundColorSamples() : QList<ColorInt>();
    const QList<ColorInt> text = m_host ? m_host->textColorSamples() : QList<ColorInt>();
    // Unchanged samples keep the grid. A new grid needs its colours, tool tip and connection
    // again, as those of the old one went with it.
    if (background != m_backgroundColors) {
        m_backgroundColors = background;
        // Rounded up to full rows, with one at least: 23 colours in ten columns give (23 + 9) / 10
        // = 3 rows.
        const int rows = std::max<int>(1, int((background.size() + kBackgroundColumns - 1) / kBackgroundColumns));
        m_backgroundGrid = replaceGrid(m_content->layout(), m_backgroundGrid, kBackgroundColumns, rows);
        m_backgroundGrid->setColors(colorsOf(background));
        m_backgroundGrid->setToolTip(tr("Background colour"));
        connect(m_backgroundGrid, &ColorSelectMenuItemView::colorPicked, this, [this](int index) {
            if (index >= 0 && index < m_backgroundColors.size())
                chooseBackgroundColor(m_backgroundColors.at(index));
        });
    }
    if (text != m_textColors) {
        m_textColors = text;
        // Three rows at least: 5 colours need (5 + 3) / 4 = 2 and still get three, while 13 get
        // four.
        const int rows = std::max<int>(kTextRows, int((text.size() + kTextColumns - 1) / kTextColumns));
        m_textGrid = replaceGrid(m_content->layout(), m_textGrid, kTextColumns, rows);
        m_textGrid->setColors(colorsOf(text));
        m_textGrid->setToolTip(tr("Text colour"));
        connect(m_textGrid, &ColorSelectMenuItemView::colorPicked, this, [this](int index) {
            if (index >= 0 && index < m_textColors.size())
                chooseTextColor(m_textColors.at(index));
        });
    }
}

// Copies the list's state into the controls. Without a list the content is disabled and the
// controls keep what they last showed.
void TodoListSettingsWindow::refresh()
{
    const auto l = list();
    m_refreshing = true;
    m_content->setEnabled(bool(l));
    if (l) {
        // indexOf gives -1 for a colour that is not among the samples, such as one from the colour
        // dialog.
        m_backgroundGrid->setSelectedColor(int(m_backgroundColors.indexOf(l->backgroundColor())));
        m_textGrid->setSelectedColor(int(m_textColors.indexOf(l->fontColor())));
        m_fontLabel->setText(fontText(l->currentFont()));
        m_hideCompleted->setChecked(l->hideCompleted());
        m_showRepeating->setChecked(l->showRepeating());
        m_floating->setChecked(l->isFloating());
        m_translucent->setChecked(l->isTranslucent());
    }
    m_refreshing = false;
}

// A colour equal to the present one sends no command, so it adds no undo step. The window's own
// colour is read from the list after the command, not taken from the argument.
void TodoListSettingsWindow::chooseBackgroundColor(ColorInt color)
{
    const auto l = list();
    if (!l || !m_host || l->backgroundColor() == color)
        return;
    m_host->changeBackgroundColor(*l, color);
    setCustomBackgroundColor(l->backgroundColor());
    refresh();
}

void TodoListSettingsWindow::chooseTextColor(ColorInt color)
{
    const auto l = list();
    if (!l || !m_host || l->fontColor() == color)
        return;
    m_host->changeTextColor(*l, color);
    refresh();
}

// Going back to the default is skipped when the list has no font of its own; a chosen font is
// passed on even if it equals the current one.
void TodoListSettingsWindow::chooseFont(const std::optional<QFont> &font)
{
    const auto l = list();
    if (!l || !m_host)
        return;
    if (!font && !l->customFont())
        return;
    m_host->changeFont(*l, font);
    refresh();
}

// The host's commands flip a setting rather than set it, so one is sent only where the box differs
// from the list; without that check a call could turn the setting the wrong way. The closing
// refresh brings the boxes back to the list's state, whatever the command did.
void TodoListSettingsWindow::switchClicked(QCheckBox *box)
{
    const auto l = list();
    if (m_refreshing || !l || !m_host)
        return;
    if (box == m_hideCompleted && box->isChecked() != l->hideCompleted())
        m_host->switchHideCompleted(*l);
    else if (box == m_showRepeating && box->isChecked() != l->showRepeating())
        m_host->switchShowRepeating(*l);
    else if (box == m_floating && box->isChecked() != l->isFloating())
        m_host->switchFloating(*l);
    else if (box == m_translucent && box->isChecked() != l->isTranslucent())
        m_host->switchTranslucent(*l);
    refresh();
}

void TodoListSettingsWindow::aboutToPopup()
{
    // Refreshed first, because the texts written here count towards the size computed next.
    refresh();
    // Laid out before it is placed: the panel's size decides where it goes.
    m_content->layout()->activate();
    m_content->adjustSize();
}
