#pragma once

#include "model/ColorInt.h"
#include "platform/Shortcut.h"
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Every setting of the application. The values live in memory, travel in the database file as the
// "preferences" dictionary and are read back at every load. Keys this version does not know are
// kept and written back unchanged, so a file written by a newer version loses nothing here.
//
// One instance serves the whole process (prefs()); it is created by the data controller and lives
// for the whole run. Loading only stores values: no setter runs, so nothing reacts to a load.
class TodoPreferences : public QObject
{
    Q_OBJECT

public:
    explicit TodoPreferences(QObject *parent = nullptr);
    ~TodoPreferences() override;

    // The process-wide instance; null before one is created and after it is destroyed.
    static TodoPreferences *prefs();

    // Replaces every value from the dictionary; an empty one gives the defaults. Legacy keys are read
    // in preference to their successors. Never fails: wrong-class entries read as their defaults.
    void loadFromDictionary(const QVariantMap &dictionary);
    void loadDefaults();
    // The preferences dictionary: the unknown keys, then every setting over them. Legacy keys and
    // "textColors" are never written.
    QVariantMap saveToDictionary() const;
    // The dictionary of the defaults, what saveToDictionary() gives before anything is set.
    // Main thread (it makes an instance, which leaves prefs() as it was).
    static QVariantMap defaultDictionary();

    // The 50 known dictionary keys, in their fixed order (the legacy shortcut keys are not in it).
    static const QStringList &knownKeys();
    // True for an array that is present and differs from the legacy palette of sixteen colours.
    static bool isTextColorsArrayCustom(const std::optional<QVariantList> &array);
    // The twelve text colours offered when the file holds no palette of its own.
    static QList<QColor> defaultTextColors();

    static Shortcut defaultShortcutAddTask();
    static Shortcut defaultShortcutShowHideLists();
    // One shortcut from a preferences dictionary, from its legacy ".code"/".flags" pair when both
    // are numbers, else from the shortcut dictionary under the key (nullopt = no shortcut).
    static std::optional<Shortcut> shortcutAddTaskFromDictionary(const QVariantMap &dictionary);
    static std::optional<Shortcut> shortcutShowHideListsFromDictionary(const QVariantMap &dictionary);

signals:
    // "TodoPreferencesDidChange": a second after the last change of a burst.
    void preferencesDidChange();

public:
    // Unknown keys of the last load, with their values exactly as read.
    const QVariantMap &otherKeys() const { return m_otherKeys; }

    // The removal delay is kept within [0, this] minutes, so a delay in seconds fits 32 bits.
    static constexpr int kMaximumRemoveCompletedTasksDelay = 35791394; // INT32_MAX / 60

    // Getters.
    bool markCompletedTaskStrikeout() const { return m_markCompletedTaskStrikeout; }
    bool makeCompletedTaskGray() const { return m_makeCompletedTaskGray; }
    bool moveCompletedTaskDown() const { return m_moveCompletedTaskDown; }
    bool moveUrgentTaskUp() const { return m_moveUrgentTaskUp; }
    bool moveRepeatingTaskDown() const { return m_moveRepeatingTaskDown; }
    bool sortByDueDate() const { return m_sortByDueDate; }
    bool removeCompletedTasks() const { return m_removeCompletedTasks; }
    bool showListsOnAllWorkspaces() const { return m_showListsOnAllWorkspaces; }
    bool taskExportCompleted() const { return m_taskExportCompleted; }
    bool taskExportAddTitle() const { return m_taskExportAddTitle; }
    bool taskExportAddNumbers() const { return m_taskExportAddNumbers; }
    bool taskExportNoEmptyLine() const { return m_taskExportNoEmptyLine; }
    bool printWithCheckboxes() const { return m_printWithCheckboxes; }
    bool showTrayIcon() const { return m_showTrayIcon; }
    bool activateOnWake() const { return m_activateOnWake; }
    bool drawVerticalMarginLines() const { return m_drawVerticalMarginLines; }
    bool drawHorizontalTodoSeparatorLines() const { return m_drawHorizontalTodoSeparatorLines; }
    bool coloredSystemIcon() const { return m_coloredSystemIcon; }
    bool hideTaskbarEntry() const { return m_hideTaskbarEntry; }
    bool disableSpellchecking() const { return m_disableSpellchecking; }
    bool returnKeyAddsTodo() const { return m_returnKeyAddsTodo; }
    bool trayIconLeftClickUnhides() const { return m_trayIconLeftClickUnhides; }
    bool trayIconDoubleClickAddsTodo() const { return m_trayIconDoubleClickAddsTodo; }
    bool trayIconDoubleClickAddsTodoList() const { return m_trayIconDoubleClickAddsTodoList; }
    bool automaticHeightCalculation() const { return m_automaticHeightCalculation; }
    bool hideOnEscape() const { return m_hideOnEscape; }
    bool hideAfterStart() const { return m_hideAfterStart; }
    bool shouldUnrollWhenMouseOver() const { return m_shouldUnrollWhenMouseOver; }
    bool showBadge() const { return m_showBadge; }
    bool showUrgentOnly() const { return m_showUrgentOnly; }
    bool showFromClosedLists() const { return m_showFromClosedLists; }
    bool shouldSyncWithFolder() const { return m_shouldSyncWithFolder; }
    int removeCompletedTasksDelay() const { return m_removeCompletedTasksDelay; } // minutes
    int autoBackupsCount() const { return m_autoBackupsCount; }
    int maximumTodoLevel() const { return m_maximumTodoLevel; } // negative: no limit
    // A stored limit above this one reads as no limit, a negative one as -1.
    static constexpr int kDeepestTodoLevelLimit = 1000;
    double activeWindowOpacity() const { return m_activeWindowOpacity; }
    double inactiveWindowOpacity() const { return m_inactiveWindowOpacity; }
    double translucentWindowOpacity() const { return m_translucentWindowOpacity; }
    double inactiveTranslucentWindowOpacity() const { return m_inactiveTranslucentWindowOpacity; }
    QString reminderSound() const { return m_reminderSound; } // a sound name or a file path
    double verticalSpacing() const { return m_verticalSpacing; }
    QString taskExportPrefix() const { return m_taskExportPrefix; }
    QString taskExportSuffix() const { return m_taskExportSuffix; }
    std::optional<Shortcut> shortcutAddTask() const { return m_shortcutAddTask; }
    std::optional<Shortcut> shortcutShowHideLists() const { return m_shortcutShowHideLists; }
    std::optional<QFont> userDefinedDefaultFont() const { return m_userDefinedDefaultFont; }
    qint64 backgroundColorsMode() const { return m_backgroundColorsMode; }
    ColorInt userBackgroundColor() const { return m_userBackgroundColor; }
    QList<QColor> textColors() const { return m_textColors; }

    // ---- Changes and their effects
    // The name of the announcement of a change, one second after the last change of a burst.
    static constexpr const char *DidChangeNotification = "TodoPreferencesDidChange";
    // Schedules the database save and moves the pending announcement one second ahead.
    void preferencesChanged();
    void notifyAboutChanges();
    // Whether the depth limit may become the level: no question when nothing would move, else the
    // user is asked.
    bool askToChangeTodoLevel(int level) const;
    // Applies a dictionary of preference values through the setters; false when a key matched no
    // preference (logged).
    bool implementChanges(const QVariantMap &changes);

    // The user's default font, else the built-in one (evaluated at every call).
    static QFont defaultFont();
    ColorInt colorForNewList() const;
    std::optional<QList<ColorInt>> arrayOfCurrentBackgroundColors() const;
    static constexpr int amountOfColorsInSet = 6;
    // The two global shortcuts by their keys ("shortcutAddTask", "shortcutShowHideLists").
    void setShortcutForDefaultsKey(const std::optional<Shortcut> &shortcut, const QString &key);

    // Setters. Each stores its value and then applies it to the running program (through the
    // model delegate), keeps exclusive settings consistent and, for most, announces the change
    // (preferencesChanged). Loading never runs them.
    void setMarkCompletedTaskStrikeout(bool value);
    void setMakeCompletedTaskGray(bool value);
    void setMoveCompletedTaskDown(bool value);
    void setMoveUrgentTaskUp(bool value);
    void setMoveRepeatingTaskDown(bool value);
    void setSortByDueDate(bool value);
    void setRemoveCompletedTasks(bool value);
    void setShowListsOnAllWorkspaces(bool value);
    void setTaskExportCompleted(bool value);
    void setTaskExportAddTitle(bool value);
    void setTaskExportAddNumbers(bool value);
    void setTaskExportNoEmptyLine(bool value);
    void setPrintWithCheckboxes(bool value);
    void setShowTrayIcon(bool value);
    void setActivateOnWake(bool value);
    void setDrawVerticalMarginLines(bool value);
    void setDrawHorizontalTodoSeparatorLines(bool value);
    void setColoredSystemIcon(bool value);
    void setHideTaskbarEntry(bool value);
    void setDisableSpellchecking(bool value);
    void setReturnKeyAddsTodo(bool value);
    void setTrayIconLeftClickUnhides(bool value);
    void setTrayIconDoubleClickAddsTodo(bool value);
    void setTrayIconDoubleClickAddsTodoList(bool value);
    void setAutomaticHeightCalculation(bool value);
    void setHideOnEscape(bool value);
    void setHideAfterStart(bool value);
    void setShouldUnrollWhenMouseOver(bool value);
    void setShowBadge(bool value);
    void setShowUrgentOnly(bool value);
    void setShowFromClosedLists(bool value);
    void setShouldSyncWithFolder(bool value);
    void setRemoveCompletedTasksDelay(int minutes); // clamped to [0, kMaximumRemoveCompletedTasksDelay]
    void setAutoBackupsCount(int value);
    void setMaximumTodoLevel(int value);
    void setActiveWindowOpacity(double value);
    void setInactiveWindowOpacity(double value);
    void setTranslucentWindowOpacity(double value);
    void setInactiveTranslucentWindowOpacity(double value);
    void setReminderSound(const QString &value);
    void setVerticalSpacing(double value);
    void setTaskExportPrefix(const QString &value);
    void setTaskExportSuffix(const QString &value);
    void setShortcutAddTask(const std::optional<Shortcut> &value);
    void setShortcutShowHideLists(const std::optional<Shortcut> &value);
    void setUserDefinedDefaultFont(const std::optional<QFont> &value);
    void setBackgroundColorsMode(qint64 value);
    void setUserBackgroundColor(ColorInt value);

    // The settings: a small typed store beside the database (QSettings on a property-list file in
    // the XDG config folder), for values that belong to this computer rather than to the database.
    static QVariant getDefaultsValueForKey(const QString &key, const QVariant &defValue = QVariant());
    // The stored value's truth when it is a number, else the default.
    static bool getDefaultsBoolForKey(const QString &key, bool defValue);
    // Stores the value and writes the file (0600, in a 0700 folder) at once; an invalid QVariant
    // removes the key. A file that cannot be read is kept aside first, never written over.
    static void setDefaultsValue(const QVariant &value, const QString &key);
    // The largest settings file read: a few kilobytes is all it ever holds.
    static constexpr qint64 kSettingsFileLimit = qint64(1) << 20;
    // At start: makes the settings folder private and checks the file. One that is not a readable
    // property list with a dictionary at its root, or larger than the limit, is kept aside
    // ("Quilora.unreadable-<date-time>.plist", with a log line) and the settings start afresh;
    // false when it could not be moved.
    static bool prepareSettingsFile();
    static void setDefaultsBool(bool value, const QString &key);
    // The file behind the settings. Tests point it elsewhere; an empty path restores the
    // standard location.
    static QString settingsFilePath();
    static void setSettingsFilePath(const QString &path);

private:
    QVariantMap m_otherKeys;
    bool m_markCompletedTaskStrikeout = true;
    bool m_makeCompletedTaskGray = true;
    bool m_moveCompletedTaskDown = true;
    bool m_moveUrgentTaskUp = true;
    bool m_moveRepeatingTaskDown = true;
    bool m_sortByDueDate = true;
    bool m_removeCompletedTasks = false;
    bool m_showListsOnAllWorkspaces = false;
    bool m_taskExportCompleted = false;
    bool m_taskExportAddTitle = true;
    bool m_taskExportAddNumbers = false;
    bool m_taskExportNoEmptyLine = false;
    bool m_printWithCheckboxes = true;
    bool m_showTrayIcon = true;
    bool m_activateOnWake = false;
    bool m_drawVerticalMarginLines = true;
    bool m_drawHorizontalTodoSeparatorLines = true;
    bool m_coloredSystemIcon = true;
    bool m_hideTaskbarEntry = false;
    bool m_disableSpellchecking = false;
    bool m_returnKeyAddsTodo = true;
    bool m_trayIconLeftClickUnhides = false;
    bool m_trayIconDoubleClickAddsTodo = false;
    bool m_trayIconDoubleClickAddsTodoList = false;
    bool m_automaticHeightCalculation = false;
    bool m_hideOnEscape = false;
    bool m_hideAfterStart = false;
    bool m_shouldUnrollWhenMouseOver = true;
    bool m_showBadge = true;
    bool m_showUrgentOnly = false;
    bool m_showFromClosedLists = false;
    bool m_shouldSyncWithFolder = false;
    int m_removeCompletedTasksDelay = 60;
    int m_autoBackupsCount = 7;
    int m_maximumTodoLevel = 1;
    double m_activeWindowOpacity = 1.0;
    double m_inactiveWindowOpacity = 1.0;
    double m_translucentWindowOpacity = double(0.9f);
    double m_inactiveTranslucentWindowOpacity = double(0.9f * 0.7f);
    QString m_reminderSound;
    double m_verticalSpacing = 3.0;
    QString m_taskExportPrefix;
    QString m_taskExportSuffix;
    std::optional<Shortcut> m_shortcutAddTask;
    std::optional<Shortcut> m_shortcutShowHideLists;
    std::optional<QFont> m_userDefinedDefaultFont;
    qint64 m_backgroundColorsMode = 1;
    ColorInt m_userBackgroundColor = 0xFDF498;
    QList<QColor> m_textColors;
};
