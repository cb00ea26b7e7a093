#include "TodoListSettingsWindow.h"

#include "TodoListSettingsHost.h"
#include "model/TodoListData.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kSwatchSize = 18;
constexpr int kSwatchColumns = 10;

QIcon swatchIcon(const QColor &color, bool selected)
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(1, 1, kSwatchSize - 2, kSwatchSize - 2), color);
    painter.setPen(selected ? QPen(QColor(0x2F6FDF), 2) : QPen(QColor(0x9A9A9A), 1));
    painter.drawRect(QRectF(1, 1, kSwatchSize - 2, kSwatchSize - 2).adjusted(0.5, 0.5, -0.5, -0.5));
    return QIcon(pixmap);
}

QString fontText(const QFont &font)
{
    return QStringLiteral("%1, %2").arg(font.family()).arg(int(font.pointSizeF()));
}
} // namespace

TodoListSettingsWindow::TodoListSettingsWindow(QWidget *parent)
    : TodoToolWindow(parent)
    , m_content(new QWidget)
    , m_backgroundRow(new QWidget)
    , m_textRow(new QWidget)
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
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(tr("Background colour:")));
    layout->addWidget(m_backgroundRow);
    layout->addWidget(m_customBackground, 0, Qt::AlignRight);
    layout->addWidget(new QLabel(tr("Text colour:")));
    layout->addWidget(m_textRow);
    layout->addWidget(m_customText, 0, Qt::AlignRight);
    auto *font = new QHBoxLayout;
    font->addWidget(new QLabel(tr("Font:")));
    font->addWidget(m_fontLabel, 1);
    font->addWidget(m_defaultFont);
    font->addWidget(m_changeFont);
    layout->addLayout(font);
    for (QCheckBox *box : {m_hideCompleted, m_showRepeating, m_floating, m_translucent}) {
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, box] { switchClicked(box); });
    }
    new QGridLayout(m_backgroundRow);
    new QGridLayout(m_textRow);
    for (QWidget *row : {m_backgroundRow, m_textRow}) {
        row->layout()->setContentsMargins(0, 0, 0, 0);
        row->layout()->setSpacing(2);
    }
    m_content->setFixedWidth(300);

    connect(m_customBackground, &QPushButton::clicked, this, [this] {
        const auto l = list();
        if (!l)
            return;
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
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, l->currentFont(), this, tr("Font"));
        if (ok)
            chooseFont(font);
    });
    connect(m_defaultFont, &QPushButton::clicked, this, [this] { chooseFont(std::nullopt); });
    setContentView(m_content);
}

TodoListSettingsWindow::~TodoListSettingsWindow() = default;

void TodoListSettingsWindow::setupForList(const std::shared_ptr<TodoListData> &list)
{
    m_list = list;
    if (list)
        setCustomBackgroundColor(list->backgroundColor());
    rebuildSwatches();
    refresh();
}

QToolButton *TodoListSettingsWindow::swatch(ColorInt color, bool background)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setIconSize(QSize(kSwatchSize, kSwatchSize));
    button->setProperty("colorInt", QVariant::fromValue(quint64(color)));
    button->setToolTip(colorFromInt(color).name());
    connect(button, &QToolButton::clicked, this, [this, color, background] {
        if (background)
            chooseBackgroundColor(color);
        else
            chooseTextColor(color);
    });
    return button;
}

void TodoListSettingsWindow::rebuildSwatches()
{
    for (auto *button : std::as_const(m_backgroundSwatches))
        delete button;
    for (auto *button : std::as_const(m_textSwatches))
        delete button;
    m_backgroundSwatches.clear();
    m_textSwatches.clear();
    if (!m_host)
        return;
    for (const ColorInt color : m_host->backgroundColorSamples()) {
        const int index = int(m_backgroundSwatches.size());
        m_backgroundSwatches.append(swatch(color, true));
        static_cast<QGridLayout *>(m_backgroundRow->layout())
            ->addWidget(m_backgroundSwatches.last(), index / kSwatchColumns, index % kSwatchColumns);
    }
    for (const ColorInt color : m_host->textColorSamples()) {
        const int index = int(m_textSwatches.size());
        m_textSwatches.append(swatch(color, false));
        static_cast<QGridLayout *>(m_textRow->layout())
            ->addWidget(m_textSwatches.last(), index / kSwatchColumns, index % kSwatchColumns);
    }
}

void TodoListSettingsWindow::refresh()
{
    const auto l = list();
    m_refreshing = true;
    m_content->setEnabled(bool(l));
    if (l) {
        for (auto *button : std::as_const(m_backgroundSwatches)) {
            const ColorInt color = button->property("colorInt").toULongLong();
            button->setIcon(swatchIcon(colorFromInt(color), color == l->backgroundColor()));
        }
        for (auto *button : std::as_const(m_textSwatches)) {
            const ColorInt color = button->property("colorInt").toULongLong();
            button->setIcon(swatchIcon(colorFromInt(color), color == l->fontColor()));
        }
        m_fontLabel->setText(fontText(l->currentFont()));
        m_defaultFont->setEnabled(l->customFont().has_value());
        m_hideCompleted->setChecked(l->hideCompleted());
        m_showRepeating->setChecked(l->showRepeating());
        m_floating->setChecked(l->isFloating());
        m_translucent->setChecked(l->isTranslucent());
    }
    m_refreshing = false;
}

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
    refresh();
    m_content->adjustSize();
}
