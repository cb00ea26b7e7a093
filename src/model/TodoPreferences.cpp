#include "model/TodoPreferences.h"

namespace {
TodoPreferences *s_instance = nullptr;
}

TodoPreferences::TodoPreferences(QObject *parent)
    : QObject(parent)
{
    s_instance = this;
    loadDefaults();
}

TodoPreferences::~TodoPreferences()
{
    if (s_instance == this)
        s_instance = nullptr;
}

TodoPreferences *TodoPreferences::prefs() { return s_instance; }

void TodoPreferences::loadFromDictionary(const QVariantMap &) {}
void TodoPreferences::loadDefaults() { loadFromDictionary(QVariantMap()); }
QVariantMap TodoPreferences::saveToDictionary() const { return m_otherKeys; }

const QStringList &TodoPreferences::knownKeys()
{
    static const QStringList keys;
    return keys;
}

bool TodoPreferences::isTextColorsArrayCustom(const std::optional<QVariantList> &) { return false; }
QList<QColor> TodoPreferences::defaultTextColors() { return {}; }
Shortcut TodoPreferences::defaultShortcutAddTask() { return {0, 0xA0000}; }
Shortcut TodoPreferences::defaultShortcutShowHideLists() { return {1, 0xA0000}; }
std::optional<Shortcut> TodoPreferences::shortcutAddTaskFromDictionary(const QVariantMap &) { return defaultShortcutAddTask(); }
std::optional<Shortcut> TodoPreferences::shortcutShowHideListsFromDictionary(const QVariantMap &) { return defaultShortcutShowHideLists(); }

void TodoPreferences::setMarkCompletedTaskStrikeout(bool value) { m_markCompletedTaskStrikeout = value; }
void TodoPreferences::setMakeCompletedTaskGray(bool value) { m_makeCompletedTaskGray = value; }
void TodoPreferences::setMoveCompletedTaskDown(bool value) { m_moveCompletedTaskDown = value; }
void TodoPreferences::setMoveUrgentTaskUp(bool value) { m_moveUrgentTaskUp = value; }
void TodoPreferences::setMoveRepeatingTaskDown(bool value) { m_moveRepeatingTaskDown = value; }
void TodoPreferences::setSortByDueDate(bool value) { m_sortByDueDate = value; }
void TodoPreferences::setRemoveCompletedTasks(bool value) { m_removeCompletedTasks = value; }
void TodoPreferences::setShowListsOnAllSpaces(bool value) { m_showListsOnAllSpaces = value; }
void TodoPreferences::setTaskExportCompleted(bool value) { m_taskExportCompleted = value; }
void TodoPreferences::setTaskExportAddTitle(bool value) { m_taskExportAddTitle = value; }
void TodoPreferences::setTaskExportAddNumbers(bool value) { m_taskExportAddNumbers = value; }
void TodoPreferences::setTaskExportNoEmptyLine(bool value) { m_taskExportNoEmptyLine = value; }
void TodoPreferences::setPrintWithCheckboxes(bool value) { m_printWithCheckboxes = value; }
void TodoPreferences::setShowStatusItem(bool value) { m_showStatusItem = value; }
void TodoPreferences::setActivateOnWake(bool value) { m_activateOnWake = value; }
void TodoPreferences::setDrawVerticalMarginLines(bool value) { m_drawVerticalMarginLines = value; }
void TodoPreferences::setDrawHorizontalTodoSeparatorLines(bool value) { m_drawHorizontalTodoSeparatorLines = value; }
void TodoPreferences::setColoredSystemIcon(bool value) { m_coloredSystemIcon = value; }
void TodoPreferences::setHideDockIcon(bool value) { m_hideDockIcon = value; }
void TodoPreferences::setDisableSpellchecking(bool value) { m_disableSpellchecking = value; }
void TodoPreferences::setReturnKeyAddsTodo(bool value) { m_returnKeyAddsTodo = value; }
void TodoPreferences::setStatusItemLeftClickUnhides(bool value) { m_statusItemLeftClickUnhides = value; }
void TodoPreferences::setStatusItemDoubleClickAddsTodo(bool value) { m_statusItemDoubleClickAddsTodo = value; }
void TodoPreferences::setStatusItemDoubleClickAddsTodoList(bool value) { m_statusItemDoubleClickAddsTodoList = value; }
void TodoPreferences::setAutomaticHeightCalculation(bool value) { m_automaticHeightCalculation = value; }
void TodoPreferences::setHideOnEscape(bool value) { m_hideOnEscape = value; }
void TodoPreferences::setHideAfterStart(bool value) { m_hideAfterStart = value; }
void TodoPreferences::setShouldUnrollWhenMouseOver(bool value) { m_shouldUnrollWhenMouseOver = value; }
void TodoPreferences::setShowBadge(bool value) { m_showBadge = value; }
void TodoPreferences::setShowUrgentOnly(bool value) { m_showUrgentOnly = value; }
void TodoPreferences::setShowFromClosedLists(bool value) { m_showFromClosedLists = value; }
void TodoPreferences::setShouldSyncWithICloud(bool value) { m_shouldSyncWithICloud = value; }
void TodoPreferences::setRemoveCompletedTasksDelay(int minutes) { m_removeCompletedTasksDelay = minutes; }
void TodoPreferences::setAutoBackupsCount(int value) { m_autoBackupsCount = value; }
void TodoPreferences::setMaximumTodoLevel(int value) { m_maximumTodoLevel = value; }
void TodoPreferences::setActiveWindowOpacity(double value) { m_activeWindowOpacity = value; }
void TodoPreferences::setInactiveWindowOpacity(double value) { m_inactiveWindowOpacity = value; }
void TodoPreferences::setTranslucentWindowOpacity(double value) { m_translucentWindowOpacity = value; }
void TodoPreferences::setInactiveTranslucentWindowOpacity(double value) { m_inactiveTranslucentWindowOpacity = value; }
void TodoPreferences::setReminderSound(const QString &value) { m_reminderSound = value; }
void TodoPreferences::setVerticalSpacing(double value) { m_verticalSpacing = value; }
void TodoPreferences::setTaskExportPrefix(const QString &value) { m_taskExportPrefix = value; }
void TodoPreferences::setTaskExportSuffix(const QString &value) { m_taskExportSuffix = value; }
void TodoPreferences::setShortcutAddTask(const std::optional<Shortcut> &value) { m_shortcutAddTask = value; }
void TodoPreferences::setShortcutShowHideLists(const std::optional<Shortcut> &value) { m_shortcutShowHideLists = value; }
void TodoPreferences::setUserDefinedDefaultFont(const std::optional<QFont> &value) { m_userDefinedDefaultFont = value; }
void TodoPreferences::setBackgroundColorsMode(qint64 value) { m_backgroundColorsMode = value; }
void TodoPreferences::setUserBackgroundColor(ColorInt value) { m_userBackgroundColor = value; }
void TodoPreferences::setTextColors(const QList<QColor> &value) { m_textColors = value; }

QVariant TodoPreferences::getDefaultsValueForKey(const QString &, const QVariant &defValue) { return defValue; }
bool TodoPreferences::getDefaultsBoolForKey(const QString &, bool defValue) { return defValue; }
void TodoPreferences::setDefaultsValue(const QVariant &, const QString &) {}
void TodoPreferences::setDefaultsBool(bool, const QString &) {}
QString TodoPreferences::userDefaultsFilePath() { return QString(); }
void TodoPreferences::setUserDefaultsFilePath(const QString &) {}
