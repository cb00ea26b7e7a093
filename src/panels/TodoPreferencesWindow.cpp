#include "TodoPreferencesWindow.h"

#include "PanelAccessibility.h"
#include "ShortcutRecorder.h"
#include "ColorSelectMenuItemView.h"
#include "TodoPreferencesControls.h"
#include "TodoPreferencesHost.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoPreferences.h"
#include "platform/FileDialogs.h"
#include "platform/HotKeyService.h"
#include "platform/SoundPlayer.h"
#include "platform/SystemSounds.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QCursor>
#include <QDir>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

using namespace TodoPreferencesControls;

namespace {
constexpr int kResizeMilliseconds = 150;
constexpr int kPreviewMilliseconds = 10000;

// The page shown while the window changes size between two tabs. It has no toolbar action, so
// neither a click nor the tab keys can select it.
const QString kEmptyTab = QStringLiteral("tab_empty");

// Sets the box without its toggled signal, which would otherwise run checkboxValueChanged and
// write the value just read back to the preferences.
void setChecked(QCheckBox *box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

// A slider clamps to its range: a stored opacity of 0.1 becomes 10 and shows as 20. With the
// signal blocked, the clamped value is not written back, so the stored one stays until the user
// moves the slider.
void setSlider(QSlider *slider, int value)
{
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

QIcon colorIcon(const QColor &color)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(0, 0, 22, 22), color);
    painter.setPen(QColor(0x9A9A9A));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so 21 puts
    // it on the last row and column of the 22-pixel icon.
    painter.drawRect(QRect(0, 0, 21, 21));
    return QIcon(pixmap);
}

// A label that only assistive technology reads, for a control whose visible label is a check
// box beside it: on Linux a combo box is named by its value and takes its label from a label
// whose buddy it is.
QLabel *hiddenLabel(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    label->hide();
    return label;
}

// The builders make their controls without a parent; setLayout gives those in the layout to the
// page, which then owns them. A control left out of the layout would need a parent of its own.
QWidget *page(QLayout *layout)
{
    auto *widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}
} // namespace

TodoPreferencesWindow::TodoPreferencesWindow(TodoPreferences *prefs, TodoPreferencesHost *host, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_prefs(prefs)
    , m_host(host)
    , m_toolbar(new QToolBar)
    , m_tabActions(new QActionGroup(this))
    , m_tabs(new QStackedWidget)
    , m_resize(new QVariantAnimation(this))
{
    setWindowTitle(tr("Preferences"));
    // Closing hides the window and keeps it, so its pages, selected tab and position are there for
    // the next showing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolbar->setMovable(false);
    PanelAccessibility::presentAsTabs(m_toolbar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each tab has its own fixed size; the tallest page must not hold the others up.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_tabs->setMinimumSize(0, 0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_tabs, 1);

    // Identifiers and pages are matched by index, so this table and the array of builders below
    // must keep the same order. The identifiers are also the keys of sizeForTab.
    const std::pair<QString, QString> tabs[] = {
        {QStringLiteral("tab_1"), tr("General")}, {QStringLiteral("tab_2"), tr("Appearance")},
        {QStringLiteral("tab_3"), tr("Behavior")}, {QStringLiteral("tab_4"), tr("Export")},
        {QStringLiteral("tab_5"), tr("Sync")},    {QStringLiteral("tab_6"), tr("Controls")}};
    QWidget *pages[] = {buildGeneral(), buildAppearance(), buildBehavior(), buildExport(), buildSync(), buildControls()};
    // The pages first, so their controls come first when Tab goes round the window (and the
    // first control of the shown tab has the keyboard); the toolbar's buttons follow them.
    for (int i = 0; i < 6; ++i) {
        m_tabPages.insert(tabs[i].first, pages[i]);
        m_tabs->addWidget(pages[i]);
    }
    for (int i = 0; i < 6; ++i) {
        QAction *action = m_toolbar->addAction(tabs[i].second);
        action->setCheckable(true);
        // The identifier travels in the action's data, where activateTab finds the button to check
        // and activateNeighbourTab reads which tab comes next.
        action->setData(tabs[i].first);
        action->setObjectName(tabs[i].first);
        m_tabActions->addAction(action);
        connect(action, &QAction::triggered, this, [this, id = tabs[i].first] { activateTab(id); });
        // Tab reaches the toolbar's buttons; Space then shows their tab.
        if (QWidget *button = m_toolbar->widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
    }
    const auto tabKeys = [this](const QList<QKeySequence> &keys, int step) {
        for (const QKeySequence &keySequence : keys) {
            auto *shortcut = new QShortcut(keySequence, this);
            // The keys work wherever the focus is in this window, not just on the toolbar.
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, step] { activateNeighbourTab(step); });
        }
    };
    tabKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    // Qt reports Shift+Tab as Backtab, with or without the Shift modifier in the combination, so
    // the spellings are registered side by side to catch Ctrl+Shift+Tab.
    tabKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
            -1);
    auto *empty = new QWidget;
    m_tabPages.insert(kEmptyTab, empty);
    m_tabs->addWidget(empty);

    m_resize->setDuration(kResizeMilliseconds);
    // The animation runs over QSize values, and each step it reports becomes the window's size.
    connect(m_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        resize(value.toSize());
    });
    // The page is looked up when the animation ends, by the tab selected at that moment, so after
    // several quick switches the last one chosen is what appears.
    connect(m_resize, &QVariantAnimation::finished, this, [this] {
        m_tabs->setCurrentWidget(m_tabPages.value(m_selectedTab));
    });
    resize(sizeForTab(QStringLiteral("tab_1")));
}

// Falls back to the shared preferences when the window has none of its own. The result can still
// be null, which is why the handlers test it before use; the initialize functions for the single
// panels rely on their caller for that.
TodoPreferences *TodoPreferencesWindow::prefs() const
{
    return m_prefs ? m_prefs.data() : TodoPreferences::prefs();
}

TodoPreferencesWindow::~TodoPreferencesWindow()
{
    // A preview can run for some seconds, so it is stopped here in case the window goes without a
    // closeEvent.
    stopPreview();
}

// Finds the identifier from the visible page. During an animated switch this is the empty tab,
// while m_selectedTab already names the target.
QString TodoPreferencesWindow::shownTab() const
{
    return m_tabPages.key(m_tabs->currentWidget());
}

// The name ties three places together: the lookup in m_checkboxes, the object name by which
// checkboxValueChanged finds the setter, and the initialize function that shows the stored value.
// A new box needs an entry in the last two as well; without a branch in checkboxValueChanged, a
// click on it stores nothing.
QCheckBox *TodoPreferencesWindow::addCheckbox(const QString &name, const QString &text)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(name);
    m_checkboxes.insert(name, box);
    connect(box, &QCheckBox::toggled, this, [this, box] { checkboxValueChanged(box); });
    return box;
}

// ---- Pages

QWidget *TodoPreferencesWindow::buildGeneral()
{
    auto *layout = new QVBoxLayout;
    layout->addWidget(addCheckbox(QStringLiteral("runAtStartup"), tr("Start Quilora when you log in")));
    layout->addWidget(addCheckbox(QStringLiteral("hideAfterStart"), tr("Hide lists after start")));
    layout->addWidget(addCheckbox(QStringLiteral("showOnAllWorkspaces"), tr("Show lists on all workspaces")));
    layout->addWidget(addCheckbox(QStringLiteral("automaticResize"), tr("Fit the height of lists to their to-dos")));
    layout->addWidget(addCheckbox(QStringLiteral("activateOnWake"), tr("Show lists when the computer wakes up")));
    layout->addWidget(addCheckbox(QStringLiteral("hideDockIcon"), tr("Keep lists out of the taskbar")));
    layout->addWidget(addCheckbox(QStringLiteral("showStatusItem"), tr("Show the icon in the system tray")));
    layout->addWidget(addCheckbox(QStringLiteral("bwSystemMenuIcon"), tr("Monochrome tray icon")));
    layout->addWidget(addCheckbox(QStringLiteral("showTasksCountMenubar"), tr("Show the number of to-dos on the icon")));
    layout->addWidget(addCheckbox(QStringLiteral("countOnlyUrgentMenubar"), tr("Count urgent to-dos only")));
    layout->addWidget(addCheckbox(QStringLiteral("countClosedMenubar"), tr("Count to-dos of hidden lists")));
    layout->addWidget(addCheckbox(QStringLiteral("disableSpellchecking"), tr("Disable spell checking")));
    layout->addSpacing(12);
    m_resetWarnings = new QPushButton(tr("Show All Warnings Again"));
    m_resetWarnings->setObjectName(QStringLiteral("resetWarnings"));
    m_resetWarnings->setToolTip(tr("Warnings switched off with \"Do not show this message again\" show again"));
    connect(m_resetWarnings, &QPushButton::clicked, this, [this] {
        if (m_host)
            m_host->resetAllWarnings();
    });
    auto *warnings = new QHBoxLayout;
    warnings->addWidget(m_resetWarnings);
    warnings->addStretch();
    layout->addLayout(warnings);
    layout->addStretch();
    return page(layout);
}

QWidget *TodoPreferencesWindow::buildAppearance()
{
    auto *form = new QFormLayout;
    // The caller places the slider in the form; until then it has no parent.
    auto slider = [this](int min, int max) {
        auto *s = new QSlider(Qt::Horizontal);
        s->setRange(min, max);
        return s;
    };
    // Whole percent. The lower end keeps the user from setting a list below 20 percent, that is
    // 0.2 as stored.
    m_inactiveWindowOpacity = slider(20, 100);
    m_translucentWindowOpacity = slider(20, 100);
    m_verticalSpacing = slider(0, 10);
    form->addRow(tr("Opacity of inactive lists:"), m_inactiveWindowOpacity);
    form->addRow(tr("Opacity of translucent lists:"), m_translucentWindowOpacity);
    // One handler serves both sliders, with the captured pointer choosing the setter. valueChanged
    // comes during a drag too, so the lists' opacity is stored step by step and not just on
    // release.
    for (QSlider *s : {m_inactiveWindowOpacity, m_translucentWindowOpacity}) {
        connect(s, &QSlider::valueChanged, this, [this, s](int value) {
            if (m_refreshing || !prefs())
                return;
            if (s == m_inactiveWindowOpacity)
                prefs()->setInactiveWindowOpacity(opacityFromSlider(value));
            else
                prefs()->setTranslucentWindowOpacity(opacityFromSlider(value));
            changed();
        });
    }
    m_popupButtonBackgroundColor = new QComboBox;
    // The numbers are the stored modes, kept as item data and read again by
    // updateBackgroundColorsView. The entries may be put in another order or renamed, but their
    // numbers must stay, or stored settings would change meaning.
    const std::pair<int, QString> modes[] = {{1, tr("Standard colour")}, {2, tr("Pastel colours")},
                                             {3, tr("Bright colours")},  {4, tr("Dark colours")},
                                             {5, tr("All colours")},     {6, tr("My own colour")}};
    for (const auto &[tag, text] : modes)
        m_popupButtonBackgroundColor->addItem(text, tag);
    // activated comes from the user's choice alone, not from setCurrentIndex, and also when the
    // entry already shown is chosen again.
    connect(m_popupButtonBackgroundColor, &QComboBox::activated, this, [this](int index) {
        if (m_refreshing || !prefs())
            return;
        prefs()->setBackgroundColorsMode(m_popupButtonBackgroundColor->itemData(index).toInt());
        changed();
    });
    form->addRow(tr("Colours of new lists:"), m_popupButtonBackgroundColor);
    m_backgroundColorsSelectionWrapper = new QWidget;
    new QHBoxLayout(m_backgroundColorsSelectionWrapper);
    m_backgroundColorsSelectionWrapper->layout()->setContentsMargins(0, 0, 0, 0);
    m_backgroundColorsSelectionWrapper->layout()->setSpacing(4);
    m_backgroundColorsLabel = new QLabel;
    form->addRow(m_backgroundColorsLabel, m_backgroundColorsSelectionWrapper);
    // The colour well shows only in the own-colour mode, yet belongs to the window in every mode.
    m_colorWellBackground = new QPushButton(m_backgroundColorsSelectionWrapper);
    m_colorWellBackground->setObjectName(QStringLiteral("colorWellBackground"));
    m_colorWellBackground->setAccessibleName(tr("Colour of new lists"));
    // As a child of the wrapper it would show along with it, before updateBackgroundColorsView has
    // put it in the layout for mode 6.
    m_colorWellBackground->hide();
    connect(m_colorWellBackground, &QPushButton::clicked, this, [this] {
        if (!prefs())
            return;
        const QColor color = QColorDialog::getColor(colorFromInt(prefs()->userBackgroundColor()), this);
        // A cancelled dialog gives an invalid colour, and the stored one stays.
        if (!color.isValid())
            return;
        prefs()->setUserBackgroundColor(intRepresentation(color));
        changed();
    });

    m_fontName = new QLabel;
    auto *changeFont = new QPushButton(tr("Change..."));
    auto *applyToAll = new QPushButton(tr("Apply to All Lists"));
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontName, 1);
    fontRow->addWidget(changeFont);
    fontRow->addWidget(applyToAll);
    form->addRow(tr("Default font:"), fontRow);
    connect(changeFont, &QPushButton::clicked, this, [this] {
        if (!prefs())
            return;
        // Starts from the font in use, the user's or the built-in default, so the comparison below
        // also holds when nothing has been stored yet.
        const QFont current = TodoDefaultAppearance::defaultFont(prefs());
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, this, tr("Default Font"));
        // The same face at the same size stores nothing.
        if (!ok || (font.family() == current.family() && font.pointSizeF() == current.pointSizeF()))
            return;
        prefs()->setUserDefinedDefaultFont(font);
        changed();
    });
    connect(applyToAll, &QPushButton::clicked, this, [this] {
        if (!m_host)
            return;
        // The lists change first and the save is asked for afterwards. No preference changes here,
        // so the panels are not read again.
        m_host->applyFontToAllLists();
        m_host->saveDatabaseDelayed();
    });
    form->addRow(QString(), addCheckbox(QStringLiteral("drawVerticalMarginLines"), tr("Draw the margin lines")));
    form->addRow(QString(), addCheckbox(QStringLiteral("drawHorizontalTodoSeparatorLines"),
                                        tr("Draw lines between to-dos")));
    form->addRow(tr("Space between to-dos:"), m_verticalSpacing);
    connect(m_verticalSpacing, &QSlider::valueChanged, this, [this](int value) {
        if (m_refreshing || !prefs())
            return;
        // The test asks whether there is a value, not whether it is nonzero, so a slider moved to
        // 0 is stored. A slider at 3 with 3.7 stored gives none and leaves the fraction alone.
        if (const auto spacing = verticalSpacingChange(value, prefs()->verticalSpacing())) {
            prefs()->setVerticalSpacing(*spacing);
            changed();
        }
    });
    return page(form);
}

QWidget *TodoPreferencesWindow::buildBehavior()
{
    auto *layout = new QVBoxLayout;
    layout->addWidget(addCheckbox(QStringLiteral("markStrikeout"), tr("Strike out completed to-dos")));
    layout->addWidget(addCheckbox(QStringLiteral("makeGrayed"), tr("Grey out completed to-dos")));
    auto *remove = new QHBoxLayout;
    remove->addWidget(addCheckbox(QStringLiteral("removeCompleted"), tr("Remove completed to-dos")));
    // Stays empty here; initializeBehaviorPanel fills in the entries and selects one.
    m_removeCompletedDelay = new QComboBox;
    remove->addWidget(m_removeCompletedDelay);
    remove->addWidget(hiddenLabel(tr("Remove completed to-dos after"), m_removeCompletedDelay));
    remove->addStretch();
    layout->addLayout(remove);
    connect(m_removeCompletedDelay, &QComboBox::activated, this, [this](int index) {
        if (m_refreshing || !prefs())
            return;
        // The first entry yields an optional holding 0, which counts as a value and is stored;
        // none comes back just for an index outside the eight entries.
        if (const auto minutes = removalDelayMinutes(index)) {
            prefs()->setRemoveCompletedTasksDelay(*minutes);
            changed();
        }
    });
    layout->addWidget(addCheckbox(QStringLiteral("moveToBottom"), tr("Move completed to-dos down")));
    layout->addWidget(addCheckbox(QStringLiteral("moveUrgentUp"), tr("Move urgent to-dos up")));
    layout->addWidget(addCheckbox(QStringLiteral("sortByDueDate"), tr("Sort to-dos by due date")));
    layout->addWidget(addCheckbox(QStringLiteral("moveRepeatingDown"), tr("Move repeating to-dos down")));
    auto *sound = new QHBoxLayout;
    sound->addWidget(addCheckbox(QStringLiteral("enableReminderSound"), tr("Reminder sound:")));
    m_soundsBox = new QComboBox;
    // Editable, so that its text need not be one of the listed names, for instance when a file was
    // chosen. setEditText in initializeBehaviorPanel depends on this.
    m_soundsBox->setEditable(true);
    m_soundsBox->setMinimumWidth(200);
    m_selectSound = new QPushButton(tr("Choose File..."));
    sound->addWidget(m_soundsBox, 1);
    sound->addWidget(hiddenLabel(tr("Reminder sound"), m_soundsBox));
    sound->addWidget(m_selectSound);
    layout->addLayout(sound);
    connect(m_soundsBox, &QComboBox::activated, this, [this] { soundsBoxValueChanged(); });
    connect(m_selectSound, &QPushButton::clicked, this, [this] {
        // The helper supplies the folder to start in and runs the dialog through this callback. An
        // empty path means that the dialog was cancelled.
        const QString path = filedialog::chooseFrom([this](const QString &start) {
            return QFileDialog::getOpenFileName(this, tr("Choose a Sound"), start,
                                                tr("Sounds (*.wav *.aiff *.aif *.mp3 *.aac *.oga *.ogg);;All files (*)"));
        });
        if (!path.isEmpty())
            selectSoundFile(path);
    });
    auto *levels = new QHBoxLayout;
    levels->addWidget(addCheckbox(QStringLiteral("enableSubtasks"), tr("Allow sub-to-dos")));
    m_subtasksLevel = new QComboBox;
    // The order is that of maximumLevelForItem: item 0 stores level 1, item 1 stores level 2 and
    // item 2 stores -1 for no limit.
    m_subtasksLevel->addItems({tr("One level"), tr("Two levels"), tr("Unlimited")});
    levels->addWidget(m_subtasksLevel);
    levels->addWidget(hiddenLabel(tr("Levels of sub-to-dos"), m_subtasksLevel));
    levels->addStretch();
    layout->addLayout(levels);
    connect(m_subtasksLevel, &QComboBox::activated, this, [this](int item) {
        if (m_refreshing || !prefs())
            return;
        prefs()->setMaximumTodoLevel(maximumLevelForItem(item));
        changed();
    });
    layout->addWidget(addCheckbox(QStringLiteral("unrollWhenMouseOver"), tr("Unroll rolled-up lists under the pointer")));
    layout->addWidget(addCheckbox(QStringLiteral("activateOnLeftClick"), tr("A click on the tray icon shows the lists")));
    layout->addWidget(addCheckbox(QStringLiteral("addTodoOnDoubleClick"), tr("A double click on the tray icon adds a to-do")));
    layout->addWidget(addCheckbox(QStringLiteral("addTodoListOnDoubleClick"),
                                  tr("A double click on the tray icon adds a list")));
    layout->addStretch();
    return page(layout);
}

QWidget *TodoPreferencesWindow::buildExport()
{
    auto *layout = new QVBoxLayout;
    layout->addWidget(addCheckbox(QStringLiteral("includeTitle"), tr("Include the list's title")));
    layout->addWidget(addCheckbox(QStringLiteral("includeTaskNumbers"), tr("Number the to-dos")));
    layout->addWidget(addCheckbox(QStringLiteral("includeCompletedTasks"), tr("Include completed to-dos")));
    layout->addWidget(addCheckbox(QStringLiteral("checkboxNoEmptyLineBetweenTasks"),
                                  tr("No empty line between to-dos")));
    layout->addWidget(addCheckbox(QStringLiteral("printWithCheckboxes"), tr("Print with check boxes")));
    auto *form = new QFormLayout;
    m_taskPrefix = new QLineEdit;
    m_taskSuffix = new QLineEdit;
    form->addRow(tr("Before each to-do:"), m_taskPrefix);
    form->addRow(tr("After each to-do:"), m_taskSuffix);
    layout->addLayout(form);
    for (QLineEdit *field : {m_taskPrefix, m_taskSuffix}) {
        // textEdited reports typing but not setText, so filling the fields from the preferences
        // does not come back here. Each keystroke is stored at once and changed() brings the
        // preview up to date.
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            if (m_refreshing || !prefs())
                return;
            if (field == m_taskPrefix)
                prefs()->setTaskExportPrefix(text);
            else
                prefs()->setTaskExportSuffix(text);
            changed();
        });
    }
    auto *howItWillLook = new QLabel(tr("How it will look:"));
    layout->addWidget(howItWillLook);
    m_howItWillLookLike = new QTextEdit;
    howItWillLook->setBuddy(m_howItWillLookLike);
    // The text is produced by the host from the stored export settings, so it is for reading only
    // and is replaced at the next refresh.
    m_howItWillLookLike->setReadOnly(true);
    layout->addWidget(m_howItWillLookLike, 1);
    return page(layout);
}

QWidget *TodoPreferencesWindow::buildSync()
{
    auto *layout = new QVBoxLayout;
    layout->addWidget(addCheckbox(QStringLiteral("buttoniCloudSync"), tr("Sync lists through the sync folder")));
    auto *form = new QFormLayout;
    m_syncFolderPath = new QLabel;
    // The label may show a shortened path; initializeSyncPanel puts the whole one in the tool tip.
    m_syncFolderPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path is shortened in its middle rather than widening the window.
    m_syncFolderPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *folderLabel = new QLabel(tr("Sync folder:"));
    form->addRow(folderLabel, m_syncFolderPath);
    // Its text depends on whether a folder is set, so initializeSyncPanel writes it. The
    // accessible name below stays the same in both cases.
    m_changeSyncFolder = new QPushButton;
    m_changeSyncFolder->setAccessibleName(tr("Choose the Sync Folder"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_changeSyncFolder);
    buttonRow->addStretch();
    form->addRow(QString(), buttonRow);
    connect(m_changeSyncFolder, &QPushButton::clicked, this, [this] {
        if (!m_host)
            return;
        // The host runs the dialog and reports no result, so the panels are read again whether or
        // not the folder changed.
        m_host->changeSyncFolder();
        changed();
    });
    layout->addLayout(form);
    layout->addStretch();
    return page(layout);
}

QWidget *TodoPreferencesWindow::buildControls()
{
    auto *form = new QFormLayout;
    m_showHideListsShortcutView = new ShortcutRecorder;
    m_addTodoShortcutView = new ShortcutRecorder;
    m_showHideListsShortcutStatus = new QLabel;
    m_addTodoShortcutStatus = new QLabel;
    for (QLabel *status : {m_showHideListsShortcutStatus, m_addTodoShortcutStatus}) {
        status->setWordWrap(true);
        status->setStyleSheet(QStringLiteral("QLabel { color: #B3261E; }"));
        // Shown by initializeControlsPanel when a stored shortcut could not be registered.
        status->hide();
    }
    form->addRow(tr("Show or hide all lists:"), m_showHideListsShortcutView);
    form->addRow(QString(), m_showHideListsShortcutStatus);
    form->addRow(tr("Add a to-do:"), m_addTodoShortcutView);
    form->addRow(QString(), m_addTodoShortcutStatus);
    for (ShortcutRecorder *recorder : {m_showHideListsShortcutView, m_addTodoShortcutView}) {
        // Asked through m_host at the time of recording; without a host no combination counts as
        // taken.
        recorder->setTakenCheck([this](const Shortcut &s) { return m_host && m_host->isShortcutTaken(s); });
        connect(recorder, &ShortcutRecorder::valueChanged, this,
                [this, recorder](const std::optional<Shortcut> &s) { shortcutRecorded(recorder, s); });
    }
    m_returnAddsTodo = new QRadioButton(tr("Return adds a new to-do"));
    m_returnAddsNewLine = new QRadioButton(tr("Return starts a new line"));
    auto *group = new QButtonGroup(this);
    group->addButton(m_returnAddsTodo);
    group->addButton(m_returnAddsNewLine);
    auto *returnKey = new QVBoxLayout;
    returnKey->addWidget(m_returnAddsTodo);
    returnKey->addWidget(m_returnAddsNewLine);
    form->addRow(tr("Return key:"), returnKey);
    // buttonClicked comes from the user's click and not from setChecked. Two buttons share one
    // setting, so comparing with the first gives the value to store: true for a new to-do, false
    // for a new line.
    connect(group, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        if (m_refreshing || !prefs())
            return;
        prefs()->setReturnKeyAddsTodo(button == m_returnAddsTodo);
        changed();
    });
    form->addRow(QString(), addCheckbox(QStringLiteral("escapeHides"), tr("Escape hides the lists")));
    return page(form);
}

// ---- Actions

void TodoPreferencesWindow::changed()
{
    // The states that follow from other settings (enabled, hidden, the preview) at once.
    initializePanels();
}

// Finds by the box's name what a click has to store. Boxes whose state is the stored value itself
// go through the table; those that need the host, an inverted value, a comparison or a conversion
// have branches of their own below.
void TodoPreferencesWindow::checkboxValueChanged(QCheckBox *box)
{
    if (m_refreshing || !prefs())
        return;
    const QString name = box->objectName();
    const bool on = box->isChecked();
    TodoPreferences &p = *prefs();
    // Built once, on the first call. A name listed here never reaches the branches below, so a box
    // that needs special handling must be left out of the table.
    static const QHash<QString, void (TodoPreferences::*)(bool)> plain = {
        {QStringLiteral("markStrikeout"), &TodoPreferences::setMarkCompletedTaskStrikeout},
        {QStringLiteral("makeGrayed"), &TodoPreferences::setMakeCompletedTaskGray},
        {QStringLiteral("moveToBottom"), &TodoPreferences::setMoveCompletedTaskDown},
        {QStringLiteral("moveUrgentUp"), &TodoPreferences::setMoveUrgentTaskUp},
        {QStringLiteral("sortByDueDate"), &TodoPreferences::setSortByDueDate},
        {QStringLiteral("moveRepeatingDown"), &TodoPreferences::setMoveRepeatingTaskDown},
        {QStringLiteral("removeCompleted"), &TodoPreferences::setRemoveCompletedTasks},
        {QStringLiteral("hideAfterStart"), &TodoPreferences::setHideAfterStart},
        {QStringLiteral("hideDockIcon"), &TodoPreferences::setHideTaskbarEntry},
        {QStringLiteral("drawVerticalMarginLines"), &TodoPreferences::setDrawVerticalMarginLines},
        {QStringLiteral("drawHorizontalTodoSeparatorLines"), &TodoPreferences::setDrawHorizontalTodoSeparatorLines},
        {QStringLiteral("includeTitle"), &TodoPreferences::setTaskExportAddTitle},
        {QStringLiteral("includeCompletedTasks"), &TodoPreferences::setTaskExportCompleted},
        {QStringLiteral("includeTaskNumbers"), &TodoPreferences::setTaskExportAddNumbers},
        {QStringLiteral("activateOnWake"), &TodoPreferences::setActivateOnWake},
        {QStringLiteral("activateOnLeftClick"), &TodoPreferences::setTrayIconLeftClickUnhides},
        {QStringLiteral("addTodoOnDoubleClick"), &TodoPreferences::setTrayIconDoubleClickAddsTodo},
        {QStringLiteral("addTodoListOnDoubleClick"), &TodoPreferences::setTrayIconDoubleClickAddsTodoList},
        {QStringLiteral("unrollWhenMouseOver"), &TodoPreferences::setShouldUnrollWhenMouseOver},
        {QStringLiteral("printWithCheckboxes"), &TodoPreferences::setPrintWithCheckboxes},
        {QStringLiteral("showOnAllWorkspaces"), &TodoPreferences::setShowListsOnAllWorkspaces},
        {QStringLiteral("escapeHides"), &TodoPreferences::setHideOnEscape},
        {QStringLiteral("checkboxNoEmptyLineBetweenTasks"), &TodoPreferences::setTaskExportNoEmptyLine},
        {QStringLiteral("showTasksCountMenubar"), &TodoPreferences::setShowBadge},
        {QStringLiteral("countOnlyUrgentMenubar"), &TodoPreferences::setShowUrgentOnly},
        {QStringLiteral("countClosedMenubar"), &TodoPreferences::setShowFromClosedLists},
        {QStringLiteral("disableSpellchecking"), &TodoPreferences::setDisableSpellchecking},
        {QStringLiteral("buttoniCloudSync"), &TodoPreferences::setShouldSyncWithFolder},
    };
    // For a name not in the table, value() gives a null member pointer, which tests as false and
    // leads on to the branches.
    if (const auto setter = plain.value(name))
        (p.*setter)(on);
    else if (name == QLatin1String("enableReminderSound")) {
        if (!on)
            p.setReminderSound(QString());
        else if (m_soundsBox->currentText() != p.reminderSound())
            p.setReminderSound(m_soundsBox->currentText()); // an empty box leaves the sound off
    } else if (name == QLatin1String("runAtStartup")) {
        // The login item is not a preference: the host sets it, and initializeGeneralPanel asks
        // the host for it again, so the box ends up showing what really holds.
        if (m_host)
            m_host->setRunsOnStartup(on);
    } else if (name == QLatin1String("showStatusItem")) {
        if (on != p.showTrayIcon())
            p.setShowTrayIcon(on);
    } else if (name == QLatin1String("bwSystemMenuIcon")) {
        // The box says monochrome while the setting says coloured, so the value is turned round
        // here and again in initializeGeneralPanel.
        p.setColoredSystemIcon(!on);
    } else if (name == QLatin1String("automaticResize")) {
        if (on != p.automaticHeightCalculation())
            p.setAutomaticHeightCalculation(on);
    } else if (name == QLatin1String("enableSubtasks")) {
        // Ticking the box stores -1 (no limit) and clearing it stores 0. A level of 1 or 2 chosen
        // earlier is not remembered across the two clicks.
        p.setMaximumTodoLevel(maximumLevelForCheckbox(on));
    } else {
        // An unknown name stores nothing, so there is nothing to read again.
        return;
    }
    changed();
}

// Choosing the sound that is already stored ends at the comparison, so it plays no preview.
// Otherwise the earlier preview is stopped before the new one starts, and a name without a file is
// stored in silence.
void TodoPreferencesWindow::soundsBoxValueChanged()
{
    if (m_refreshing || !prefs())
        return;
    const QString name = m_soundsBox->currentText();
    if (name == prefs()->reminderSound())
        return;
    stopPreview();
    if (const auto file = SystemSounds::fileForName(name))
        playPreview(*file);
    prefs()->setReminderSound(name);
    changed();
}

// Takes the path from the file dialog, stores it as the reminder sound and plays it once as a
// preview. Nothing happens for an empty path or without preferences.
void TodoPreferencesWindow::selectSoundFile(const QString &path)
{
    if (!prefs() || path.isEmpty())
        return;
    // The chosen file's own path is what the reminder plays; the remembered file always follows
    // it, so an earlier choice can never ring instead.
    const QFileInfo info(path);
    if (info.isFile())
        TodoPreferences::setDefaultsValue(QVariantMap{{QStringLiteral("path"), info.absoluteFilePath()}},
                                          QStringLiteral("reminderSoundBookmark"));
    else
        qWarning("Warning! Cannot obtain security bookmark for %s", qUtf8Printable(path));
    // An existing file is stored by its absolute path, so a relative one does not depend on the
    // folder the program runs in later. A path that names no file is stored as given.
    const QString stored = info.isFile() ? info.absoluteFilePath() : path;
    prefs()->setReminderSound(stored);
    stopPreview();
    playPreview(stored);
    changed();
}

// Replaces m_customSound, after which stopPreview can no longer reach the sound held before; the
// callers therefore stop that one first. Without a host, a player or a usable sound, nothing
// plays.
void TodoPreferencesWindow::playPreview(const QString &path)
{
    SoundPlayer *player = m_host ? m_host->soundPlayer() : nullptr;
    m_customSound = player ? player->soundFromFile(path) : nullptr;
    if (!m_customSound)
        return;
    m_customSound->play();
    // The timer holds the sound weakly, so it neither keeps a replaced sound alive nor stops a
    // newer preview that began within the ten seconds. With the window as its context, it does not
    // fire after the window is gone.
    const std::weak_ptr<Sound> sound = m_customSound;
    QTimer::singleShot(kPreviewMilliseconds, this, [sound] {
        if (const auto s = sound.lock(); s && s->isPlaying())
            s->stop();
    });
}

// Does nothing if no preview was made or it has already ended. The sound object is kept, so this
// may be called repeatedly.
void TodoPreferencesWindow::stopPreview()
{
    if (m_customSound && m_customSound->isPlaying())
        m_customSound->stop();
}

// Moves the registration over to the new keys and then stores them. An empty shortcut means that
// the user cleared the field: the registration is forgotten and none is stored. The closing
// changed() makes initializeControlsPanel ask whether registering failed, so the registration has
// to be done by then.
void TodoPreferencesWindow::shortcutRecorded(ShortcutRecorder *recorder, const std::optional<Shortcut> &shortcut)
{
    if (!prefs())
        return;
    const bool addTodo = recorder == m_addTodoShortcutView;
    // The same two keys name the shortcuts in initializeControlsPanel; they must agree there, or a
    // failure would be looked up under a name that was never registered.
    const QString key = addTodo ? QStringLiteral("shortcutAddTask") : QStringLiteral("shortcutShowHideLists");
    HotKeyService *service = m_host ? m_host->hotKeyService() : nullptr;
    const auto stored = addTodo ? prefs()->shortcutAddTask() : prefs()->shortcutShowHideLists();
    // Read before the setters below replace it: the old keys are given up only if there were some.
    if (service && stored)
        service->unregisterHotKey(key);
    // A service comes only from a host, so m_host needs no test of its own in this branch.
    if (service && shortcut)
        service->registerAndRemember(key, *shortcut, m_host->shortcutAction(key));
    else if (service)
        service->forgetRegistration(key);
    if (addTodo)
        prefs()->setShortcutAddTask(shortcut);
    else
        prefs()->setShortcutShowHideLists(shortcut);
    if (m_host)
        m_host->saveDatabaseDelayed();
    changed();
}

// Ends what belongs to the open window, the preview and the shared colour panel, and has the
// global shortcuts registered afresh. closed() is sent last, when the base class has handled the
// event.
void TodoPreferencesWindow::closeEvent(QCloseEvent *event)
{
    stopPreview();
    if (m_host) {
        m_host->closeColorPanel();
        m_host->setupGlobalShortcuts();
    }
    QWidget::closeEvent(event);
    emit closed();
}

// ---- Tabs

void TodoPreferencesWindow::activateTab(const QString &identifier)
{
    // Worked out before m_selectedTab is overwritten. The first selection and a repeated choice of
    // the same tab do not count as switching and so are not animated.
    const bool switching = !m_selectedTab.isEmpty() && m_selectedTab != identifier;
    m_selectedTab = identifier;
    // The group lets one action be checked at a time, so checking this one clears the last.
    // setChecked does not send triggered, so activateTab is not entered again.
    for (QAction *action : m_tabActions->actions())
        if (action->data().toString() == identifier)
            action->setChecked(true);
    QSize target = sizeForTab(identifier);
    if (isVisible()) {
        // The top edge stays, unless the tab would run off the bottom of the screen.
        const QSize decorations = frameGeometry().size() - size();
        // The tab's size is that of the contents, while the screen limits hold for the whole
        // frame. The decorations are added for the check and taken off after it: 600 by 500 with
        // decorations of 2 by 30 is checked as 602 by 530.
        const QRect frame = frameForSize(frameGeometry(), target + decorations, availableArea());
        target = frame.size() - decorations;
        // Moved at once, before the size changes, so the growing window has room below it.
        if (frame.topLeft() != frameGeometry().topLeft())
            move(frame.topLeft());
    }
    // A hidden window has no animation to show, so page and size are set directly. Stopping the
    // animation first keeps an earlier one from changing the size again afterwards.
    if (!switching || !isVisible()) {
        m_resize->stop();
        m_tabs->setCurrentWidget(m_tabPages.value(identifier));
        resize(target);
        return;
    }
    // The top edge stays: Qt's window origin is its top-left corner.
    m_tabs->setCurrentWidget(m_tabPages.value(kEmptyTab));
    // Stopping does not send finished, so a switch that interrupts another does not briefly bring
    // up a page. The new run then starts from whatever size the window has reached.
    m_resize->stop();
    m_resize->setStartValue(size());
    m_resize->setEndValue(target);
    m_resize->start();
}

// Steps through the toolbar's tabs in their order and wraps round at both ends. With no tab
// selected yet, it counts from the first.
void TodoPreferencesWindow::activateNeighbourTab(int step)
{
    const QList<QAction *> tabs = m_tabActions->actions();
    qsizetype index = 0;
    for (qsizetype i = 0; i < tabs.size(); ++i)
        if (tabs.at(i)->data().toString() == m_selectedTab)
            index = i;
    const qsizetype count = tabs.size();
    // The remainder of a negative number is negative in C++, hence the added count: from the first
    // of six, -1 gives (-1 + 6) % 6 = 5, the last tab. From the last, 6 % 6 gives 0, the first.
    activateTab(tabs.at(((index + step) % count + count) % count)->data().toString());
}

// Before the window is first placed, its own screen says little, so the one under the pointer is
// taken; afterwards the screen it stands on counts. The primary screen steps in if neither is
// found, and an empty rectangle tells the callers that there is no limit to apply.
QRect TodoPreferencesWindow::availableArea() const
{
    QScreen *shown = screen();
    if (!m_placed || !shown)
        shown = QGuiApplication::screenAt(QCursor::pos());
    if (!shown)
        shown = QGuiApplication::primaryScreen();
    return shown ? shown->availableGeometry() : QRect();
}

void TodoPreferencesWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later showings leave the window where the user put it.
    if (m_placed)
        return;
    // The first showing: centred on the screen, a little above the middle.
    const QRect available = availableArea();
    // Set after availableArea has run, since that function picks the pointer's screen only while
    // this is still false.
    m_placed = true;
    if (available.isEmpty())
        return;
    const QSize decorations = frameGeometry().size() - size();
    // The first call gives the corner for the full size; frameForSize then cuts a frame larger
    // than the free area and keeps its edges inside.
    const QRect frame = frameForSize(QRect(initialFramePosition(size() + decorations, available), size() + decorations),
                                     size() + decorations, available);
    move(frame.topLeft());
    // resize takes the size of the contents, so the decorations come off again.
    resize(frame.size() - decorations);
}

void TodoPreferencesWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, as it does a dialog; a control that wants Escape takes it first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through closeEvent, so the same tidying up is done as for the window's close
        // button.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Panels

void TodoPreferencesWindow::receivePrefsChangeNotification()
{
    // A hidden window is not kept up to date and showEvent does not refresh it, so it holds its
    // old values until initializePanels runs again.
    if (isVisible())
        initializePanels();
}

// Follows the current preferences and hot key service, then reads the stored values into the six
// panels. It can be called as often as needed: the connections are made anew only when the object
// behind them has changed.
void TodoPreferencesWindow::initializePanels()
{
    if (!prefs())
        return;
    // prefs() can return another object than last time. The old connection is removed first, so
    // changes to preferences no longer shown do not refresh the window, and an unchanged object is
    // not connected twice, which would refresh it twice.
    if (m_observed != prefs()) {
        if (m_observed)
            disconnect(m_observed, nullptr, this, nullptr);
        m_observed = prefs();
        connect(m_observed, &TodoPreferences::preferencesDidChange, this,
                &TodoPreferencesWindow::receivePrefsChangeNotification);
    }
    // Also covers a service that appears later or goes away, when the host answers with null.
    if (HotKeyService *service = m_host ? m_host->hotKeyService() : nullptr; service != m_observedHotKeys) {
        if (m_observedHotKeys)
            disconnect(m_observedHotKeys, nullptr, this, nullptr);
        m_observedHotKeys = service;
        if (service)
            connect(service, &HotKeyService::triggersChanged, this, [this] {
                // This refresh runs without m_refreshing, so initializeControlsPanel has to block
                // the signals of the buttons it sets by itself.
                if (prefs())
                    initializeControlsPanel();
            });
    }
    // Tells the handlers that the changes to come are not the user's. It is cleared after the last
    // panel, so a return in between would leave the controls dead.
    m_refreshing = true;
    initializeGeneralPanel();
    initializeAppearancePanel();
    initializeBehaviorPanel();
    initializeExportPanel();
    initializeSyncPanel();
    initializeControlsPanel();
    m_refreshing = false;
}

// Like the other panel functions it uses prefs() untested; initializePanels has made sure that it
// is there.
void TodoPreferencesWindow::initializeGeneralPanel()
{
    const TodoPreferences &p = *prefs();
    // Asked of the host at each refresh, as the login item is not kept in the preferences. Without
    // a host the box is off.
    setChecked(checkbox(QStringLiteral("runAtStartup")), m_host && m_host->runsOnStartup());
    setChecked(checkbox(QStringLiteral("hideAfterStart")), p.hideAfterStart());
    setChecked(checkbox(QStringLiteral("showStatusItem")), p.showTrayIcon());
    setChecked(checkbox(QStringLiteral("bwSystemMenuIcon")), !p.coloredSystemIcon());
    setChecked(checkbox(QStringLiteral("activateOnWake")), p.activateOnWake());
    setChecked(checkbox(QStringLiteral("hideDockIcon")), p.hideTaskbarEntry());
    setChecked(checkbox(QStringLiteral("showOnAllWorkspaces")), p.showListsOnAllWorkspaces());
    setChecked(checkbox(QStringLiteral("automaticResize")), p.automaticHeightCalculation());
    setChecked(checkbox(QStringLiteral("showTasksCountMenubar")), p.showBadge());
    setChecked(checkbox(QStringLiteral("countOnlyUrgentMenubar")), p.showUrgentOnly());
    setChecked(checkbox(QStringLiteral("countClosedMenubar")), p.showFromClosedLists());
    setChecked(checkbox(QStringLiteral("disableSpellchecking")), p.disableSpellchecking());
}

void TodoPreferencesWindow::initializeAppearancePanel()
{
    const TodoPreferences &p = *prefs();
    // Before the first refresh no tab is selected; this checks the first toolbar button and sets
    // the page and its size.
    if (m_selectedTab.isEmpty())
        activateTab(QStringLiteral("tab_1"));
    setSlider(m_inactiveWindowOpacity, sliderFromOpacity(p.inactiveWindowOpacity()));
    setSlider(m_translucentWindowOpacity, sliderFromOpacity(p.translucentWindowOpacity()));
    {
        // findData looks for the stored number, not the position. A mode not in the list gives -1,
        // which leaves the pop-up without a current entry.
        const QSignalBlocker block(m_popupButtonBackgroundColor);
        m_popupButtonBackgroundColor->setCurrentIndex(
            m_popupButtonBackgroundColor->findData(int(p.backgroundColorsMode())));
    }
    updateBackgroundColorsView();
    // The font the notes are drawn in when none is chosen, not the toolkit's.
    m_fontName->setText(fontDisplayName(TodoDefaultAppearance::defaultFont(&p)));
    setChecked(checkbox(QStringLiteral("drawVerticalMarginLines")), p.drawVerticalMarginLines());
    setChecked(checkbox(QStringLiteral("drawHorizontalTodoSeparatorLines")), p.drawHorizontalTodoSeparatorLines());
    // Cut to a whole number just as verticalSpacingChange compares it, so a stored 3.7 stands at 3
    // and is not taken for a move.
    setSlider(m_verticalSpacing, int(p.verticalSpacing()));
}

// Empties the row beside the label and fills it anew for the stored mode: a strip of samples for
// modes 1 to 5, the colour button for mode 6, nothing for others.
void TodoPreferencesWindow::updateBackgroundColorsView()
{
    QLayout *layout = m_backgroundColorsSelectionWrapper->layout();
    // takeAt hands over the layout item, which is deleted here, but not its widget. The colour
    // button is used again and so is just hidden, while a strip is made new each time; the stretch
    // at the end has no widget.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (w == m_colorWellBackground)
                w->hide();
            else
                w->deleteLater();
        }
        delete item;
    }
    const qint64 mode = prefs()->backgroundColorsMode();
    if (mode >= 1 && mode <= 5) {
        // A strip of the colours new lists take, shown only: the pop-up above chooses them.
        QList<QColor> colors;
        for (const ColorInt color : m_host ? m_host->backgroundColorSamples() : QList<ColorInt>())
            colors.append(colorFromInt(color));
        // Mode 1 shows one swatch and the others up to six. With ten samples the first six are
        // taken; with four, mid returns just those four.
        auto *strip = new ColorSelectMenuItemView(mode == 1 ? 1 : 6, 1);
        strip->setColors(colors.mid(0, strip->cols()));
        strip->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(strip);
        m_backgroundColorsLabel->setText(mode == 1 ? tr("New lists are:") : tr("New lists take one of:"));
    } else if (mode == 6) {
        m_colorWellBackground->setIcon(colorIcon(colorFromInt(prefs()->userBackgroundColor())));
        m_colorWellBackground->setToolTip(tr("Choose the colour of new lists"));
        layout->addWidget(m_colorWellBackground);
        m_colorWellBackground->show();
        m_backgroundColorsLabel->setText(tr("New lists are:"));
    } else {
        m_backgroundColorsLabel->clear();
    }
    // The loop above removed the last stretch along with the rest, so it is added again to keep
    // the swatches at the left. The cast relies on buildAppearance having given the wrapper a
    // QHBoxLayout.
    static_cast<QHBoxLayout *>(layout)->addStretch();
}

void TodoPreferencesWindow::initializeBehaviorPanel()
{
    const TodoPreferences &p = *prefs();
    setChecked(checkbox(QStringLiteral("markStrikeout")), p.markCompletedTaskStrikeout());
    setChecked(checkbox(QStringLiteral("makeGrayed")), p.makeCompletedTaskGray());
    setChecked(checkbox(QStringLiteral("moveToBottom")), p.moveCompletedTaskDown());
    setChecked(checkbox(QStringLiteral("moveUrgentUp")), p.moveUrgentTaskUp());
    setChecked(checkbox(QStringLiteral("sortByDueDate")), p.sortByDueDate());
    setChecked(checkbox(QStringLiteral("moveRepeatingDown")), p.moveRepeatingTaskDown());
    setChecked(checkbox(QStringLiteral("removeCompleted")), p.removeCompletedTasks());
    {
        const QSignalBlocker block(m_removeCompletedDelay);
        // The entries are put in again on each refresh. A stored delay that matches none shows a
        // neighbouring one, 20 minutes as "In 15 minutes", and is kept until the user picks an
        // entry.
        m_removeCompletedDelay->clear();
        m_removeCompletedDelay->addItems(removalDelayTexts());
        m_removeCompletedDelay->setCurrentIndex(removalDelayIndex(p.removeCompletedTasksDelay()));
        m_removeCompletedDelay->setEnabled(p.removeCompletedTasks());
    }
    {
        const QSignalBlocker block(m_soundsBox);
        // Filling an empty editable box makes the first entry current and puts its name in the
        // edit field, so setEditText has to come after addItems.
        m_soundsBox->clear();
        m_soundsBox->addItems(SystemSounds::names());
        // There is no separate switch in the preferences: an empty name means that the sound is
        // off, and then the box and the file button are hidden.
        const bool sound = !p.reminderSound().isEmpty();
        m_soundsBox->setVisible(sound);
        m_selectSound->setVisible(sound);
        setChecked(checkbox(QStringLiteral("enableReminderSound")), sound);
        // What rings here: a name of no sound here shows the sound played instead.
        m_soundsBox->setEditText(sound ? SystemSounds::playedName(p.reminderSound()) : QString());
    }
    const bool tray = p.showTrayIcon();
    setChecked(checkbox(QStringLiteral("activateOnLeftClick")), p.trayIconLeftClickUnhides());
    setChecked(checkbox(QStringLiteral("addTodoOnDoubleClick")), p.trayIconDoubleClickAddsTodo());
    setChecked(checkbox(QStringLiteral("addTodoListOnDoubleClick")), p.trayIconDoubleClickAddsTodoList());
    // Clicks on the tray icon need the icon. Without it the boxes are disabled but still show
    // their stored values, which take effect again when the icon returns.
    for (const char *name : {"activateOnLeftClick", "addTodoOnDoubleClick", "addTodoListOnDoubleClick"})
        checkbox(QLatin1String(name))->setEnabled(tray);
    // Level 0 forbids sub-to-dos and hides the pop-up; a negative level has no limit.
    const int level = p.maximumTodoLevel();
    setChecked(checkbox(QStringLiteral("enableSubtasks")), level != 0);
    m_subtasksLevel->setVisible(level != 0);
    // There is no entry for level 0 or for levels above 2; the pop-up then keeps the one it had.
    if (const auto item = levelItemFor(level)) {
        const QSignalBlocker block(m_subtasksLevel);
        m_subtasksLevel->setCurrentIndex(*item);
    }
    setChecked(checkbox(QStringLiteral("unrollWhenMouseOver")), p.shouldUnrollWhenMouseOver());
}

void TodoPreferencesWindow::initializeExportPanel()
{
    const TodoPreferences &p = *prefs();
    setChecked(checkbox(QStringLiteral("includeTitle")), p.taskExportAddTitle());
    setChecked(checkbox(QStringLiteral("includeTaskNumbers")), p.taskExportAddNumbers());
    setChecked(checkbox(QStringLiteral("includeCompletedTasks")), p.taskExportCompleted());
    // setText moves the cursor to the end, and this runs after each keystroke through changed().
    // Writing only a text that differs lets the user go on typing in the middle of a field.
    if (m_taskPrefix->text() != p.taskExportPrefix())
        m_taskPrefix->setText(p.taskExportPrefix());
    // Numbering the to-dos disables the prefix field; its text is kept.
    m_taskPrefix->setEnabled(!p.taskExportAddNumbers());
    if (m_taskSuffix->text() != p.taskExportSuffix())
        m_taskSuffix->setText(p.taskExportSuffix());
    setChecked(checkbox(QStringLiteral("printWithCheckboxes")), p.printWithCheckboxes());
    setChecked(checkbox(QStringLiteral("checkboxNoEmptyLineBetweenTasks")), p.taskExportNoEmptyLine());
    // Made after the settings have been stored, so the sample reflects the latest change. Without
    // a host or without lists there is none, and a hint takes its place.
    const auto preview = m_host ? m_host->exportPreview(p.taskExportAddTitle()) : std::nullopt;
    m_howItWillLookLike->setPlainText(preview ? *preview : tr("Add at least one To-do List to make preview work"));
}

void TodoPreferencesWindow::initializeSyncPanel()
{
    setChecked(checkbox(QStringLiteral("buttoniCloudSync")), prefs()->shouldSyncWithFolder());
    const QString folder = m_host ? QDir::toNativeSeparators(m_host->syncFolder()) : QString();
    // Taken from the tab's own size, 600 - 160 = 440 pixels, and not from the label's width, which
    // is not settled before the page has been laid out.
    const int room = std::max(120, sizeForTab(QStringLiteral("tab_5")).width() - 160);
    m_syncFolderPath->setText(folder.isEmpty() ? tr("None chosen")
                                               : m_syncFolderPath->fontMetrics().elidedText(folder, Qt::ElideMiddle, room));
    m_syncFolderPath->setToolTip(folder);
    m_changeSyncFolder->setText(folder.isEmpty() ? tr("Choose…") : tr("Change…"));
    // When something other than the settings names the folder, a choice made here is not offered:
    // the button is disabled and its tool tip gives the reason.
    const bool fixed = m_host && m_host->syncFolderIsFixed();
    m_changeSyncFolder->setEnabled(m_host && !fixed);
    m_changeSyncFolder->setToolTip(fixed ? tr("QUILORA_CLOUD_DIR names the sync folder") : QString());
}

void TodoPreferencesWindow::initializeControlsPanel()
{
    const TodoPreferences &p = *prefs();
    HotKeyService *service = m_host ? m_host->hotKeyService() : nullptr;
    // The recorder, the key under which the service knows the shortcut, and the stored value. The
    // keys are those used in shortcutRecorded.
    const std::pair<ShortcutRecorder *, std::pair<QString, std::optional<Shortcut>>> recorders[] = {
        {m_addTodoShortcutView, {QStringLiteral("shortcutAddTask"), p.shortcutAddTask()}},
        {m_showHideListsShortcutView, {QStringLiteral("shortcutShowHideLists"), p.shortcutShowHideLists()}}};
    for (const auto &[recorder, entry] : recorders) {
        recorder->setShortcut(entry.second);
        // Where the desktop chooses the keys, what it chose is what works.
        if (service && entry.second)
            recorder->setShownText(service->shownText(entry.first, *entry.second));
        QLabel *status = recorder == m_addTodoShortcutView ? m_addTodoShortcutStatus : m_showHideListsShortcutStatus;
        // A shortcut that is not set cannot fail, and without a service there is nobody to ask, so
        // in both cases the line stays hidden.
        const bool failed = service && entry.second && service->registrationFailed(entry.first);
        // Two reasons are told apart: the service works but did not get these keys, or the desktop
        // offers no global shortcuts.
        status->setText(!failed                  ? QString()
                        : service->isAvailable() ? tr("These keys could not be had: another program holds them.")
                                                 : tr("Global shortcuts are not available on this desktop."));
        status->setVisible(failed);
    }
    {
        // Checking one button clears the other, so both are kept from sending signals.
        const QSignalBlocker a(m_returnAddsTodo);
        const QSignalBlocker b(m_returnAddsNewLine);
        (p.returnKeyAddsTodo() ? m_returnAddsTodo : m_returnAddsNewLine)->setChecked(true);
    }
    setChecked(checkbox(QStringLiteral("escapeHides")), p.hideOnEscape());
}
