#include "model/TodoPreferences.h"

#include "model/ChangeTable.h"
#include "model/TodoCustomDictionary.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoModelDelegate.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/FileContents.h"
#include "platform/KeptAside.h"
#include "platform/Plist.h"
#include "platform/PrivateFiles.h"
#include "platform/Scheduler.h"
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <functional>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <limits>

namespace TCD = TodoCustomDictionary;

namespace {

TodoPreferences *s_instance = nullptr;
// While this is empty, settingsFilePath() uses the standard configuration folder.
QString s_settingsPathOverride;

// The key in minutes is the one written; the other is read from older files and holds hours. Both
// are named in knownKeys(), so an old entry is not carried along as unknown and cannot win again
// after the next save.
const QString kRemoveDelayMinutesKey = QStringLiteral("removeCompletedTasksMinutes");
const QString kRemoveDelayLegacyKey = QStringLiteral("removeCompletedTasksDelay");
const QString kShortcutAddTaskKey = QStringLiteral("shortcutAddTask");
const QString kShortcutShowHideListsKey = QStringLiteral("shortcutShowHideLists");

// Keys of older files that are understood but never written back.
const QStringList &legacyShortcutKeys()
{
    // loadFromDictionary() adds these to the known keys, which keeps them out of m_otherKeys.
    // Otherwise they would be saved again beside the newer entry and, since
    // shortcutFromDictionary() prefers a complete pair, would override it at the next load.
    static const QStringList keys = {
        QStringLiteral("shortcutAddTask.code"), QStringLiteral("shortcutAddTask.flags"),
        QStringLiteral("shortcutShowHideLists.code"), QStringLiteral("shortcutShowHideLists.flags"),
    };
    return keys;
}


// The whole-number value of a number: unsigned values keep their bits, floating-point values are
// truncated and saturated (a NaN gives nothing), so no conversion is undefined.
std::optional<qint64> integerOfNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // A value above the signed range turns negative: 18446744073709551615 becomes -1. The low
        // 32 bits, which as32Bit() takes, stay the same.
        return static_cast<qint64>(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return std::nullopt;
        // The bound is 2^63, because the largest qint64, 2^63 - 1, has no exact double and rounds
        // up to it. The lower test is strict, since -2^63 is itself a valid qint64. So 1e20 gives
        // the largest value, and 2.9 gives 2.
        if (d >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        if (d < -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    // Text, lists and the invalid QVariant of an absent key end here, so callers can tell "no
    // number" from a stored 0.
    default:
        return std::nullopt;
    }
}

// Opacities and spacing: a value that is not a finite number would poison every layout that uses
// it, so it reads as the default like any other unusable entry.
float finiteFloatForKey(const QVariantMap &d, const QString &key, float defValue)
{
    const float value = TCD::floatForKey(d, key, defValue);
    return std::isfinite(value) ? value : defValue;
}

// Any negative level is "no limit", and so is a limit deeper than anyone nests by hand (the
// interface offers 1, 2 and none): the tree is then kept as it is, never flattened at some depth.
int saneTodoLevel(int level)
{
    return level < 0 || level > TodoPreferences::kDeepestTodoLevelLimit ? -1 : level;
}

// The stored limit; a whole number beyond 32 bits is damage too, not the small number its low
// bits make (0 would flatten every tree at the next start).
int storedTodoLevel(const QVariantMap &d)
{
    const QString key = QStringLiteral("maximumTodoLevel");
    const int level = TCD::intForKey(d, key, 1);
    const QVariant stored = d.value(key);
    // A LongLong can hold more than an int. For a stored 4294967296 the low 32 bits are all zero;
    // read as 0, they differ from the stored number and the result is -1. A LongLong that fits,
    // such as 2, compares equal and goes on to saneTodoLevel().
    if (stored.typeId() == QMetaType::LongLong && stored.toLongLong() != level)
        return -1;
    return saneTodoLevel(level);
}

int clampedRemovalDelay(qint64 minutes)
{
    // Clamped while still 64-bit, so the narrowing cast cannot change the value. A negative number
    // of minutes becomes 0.
    return static_cast<int>(
        std::clamp<qint64>(minutes, 0, TodoPreferences::kMaximumRemoveCompletedTasksDelay));
}

// The value the file holds for a setting that is 64-bit in memory and 32-bit on disk.
qint64 as32Bit(qint64 value) { return static_cast<qint32>(static_cast<quint32>(value)); }

std::optional<Shortcut> shortcutFromDictionary(const QVariantMap &d, const QString &key,
                                               const Shortcut &defValue, bool legacyUnsigned)
{
    // A missing or non-numeric entry gives nothing, so one half of a pair alone does not count.
    const auto code = integerOfNumber(d.value(key + QStringLiteral(".code")));
    const auto flags = integerOfNumber(d.value(key + QStringLiteral(".flags")));
    // Only a complete pair of numbers is taken: anything else would register a shortcut the user
    // never chose (a bare key with no modifier).
    if (code && flags) {
        // The two callers differ here: the add-task shortcut keeps the full 64-bit numbers, the
        // show-hide shortcut wraps them to signed 32 bits. Flags stored as 4294901760 stay so for
        // the first and become -65536 for the second.
        if (legacyUnsigned)
            return Shortcut{*code, *flags};
        return Shortcut{as32Bit(*code), as32Bit(*flags)};
    }
    // Reached without a complete old pair: now the entry under the bare key is read, with the
    // default behind it. A complete old pair therefore wins over the newer entry.
    return TCD::shortcutForKey(d, key, defValue);
}

const QList<ColorInt> &legacyTextColorInts()
{
    // The palette a file may hold without counting as customised. isTextColorsArrayCustom()
    // compares against it position by position, so changing a value or the order here would make
    // files with that palette count as the user's own choice.
    static const QList<ColorInt> colors = {
        0x000000, 0x606060, 0xA0A0A0, 0xF0F0F0, 0xA00000, 0xA000A0, 0x964B00, 0xFFFF00,
        0x008000, 0x00E000, 0x000080, 0x0000E0, 0x0080E0, 0x00C0C0, 0x808000, 0xC0C000,
    };
    return colors;
}

QList<QColor> colorsFromInts(const QList<ColorInt> &ints)
{
    QList<QColor> colors;
    colors.reserve(ints.size());
    for (ColorInt value : ints)
        colors.append(colorFromInt(value));
    return colors;
}

// A stored palette: its elements are colour integers; anything else in it is passed over.
QList<QColor> colorsFromStoredArray(const QVariantList &array)
{
    QList<QColor> colors;
    for (const QVariant &element : array) {
        // The mask keeps the low 24 bits, so 0xFF112233 is taken as 0x112233. An element that is
        // no number shortens the palette instead of turning into black.
        if (const auto value = integerOfNumber(element))
            colors.append(colorFromInt(static_cast<ColorInt>(*value) & 0xFFFFFF));
    }
    return colors;
}

// The settings are kept as a binary property list, so booleans, numbers and dates come back with
// the type they were stored with (an INI file would hand every scalar back as a string).
bool readSettingsFile(QIODevice &device, QSettings::SettingsMap &map)
{
    // Read at every look-up: a huge file would make each of them slow.
    if (device.size() > TodoPreferences::kSettingsFileLimit) {
        static bool logged = false;
        // The flag is set by the first oversized read, so the warning appears once per run
        // although the refusal happens at each look-up.
        if (!std::exchange(logged, true))
            qWarning("Warning! The settings file is larger than %lld bytes and is not read",
                     TodoPreferences::kSettingsFileLimit);
        return false;
    }
    const QByteArray bytes = device.readAll();
    // A blank file counts as empty settings, not as damage. prepareSettingsFile() follows the same
    // rule.
    if (bytes.trimmed().isEmpty())
        return true;
    const auto root = plist::read(bytes);
    // Returning false makes QSettings report an error status, which is what setDefaultsValue()
    // looks for before it writes over a file.
    if (!root || root->metaType().id() != QMetaType::QVariantMap)
        return false;
    map = root->toMap();
    return true;
}

bool writeSettingsFile(QIODevice &device, const QSettings::SettingsMap &map)
{
    if (device.write(plist::writeBinary(QVariantMap(map))) < 0)
        return false;
    // Written out here and checked: a write that fails only when the file is committed (a full
    // disk) would replace the settings with a short or empty file.
    auto *file = qobject_cast<QFileDevice *>(&device);
    // A device that is not a file has nothing to flush here, so the result of the write alone
    // decides. False tells QSettings that the write failed.
    return !file || file->flush();
}

QSettings::Format settingsFormat()
{
    // Registered once and kept, because each registerFormat() call uses up one of a small fixed
    // number of custom formats.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("plist"), readSettingsFile, writeSettingsFile);
    return format;
}

} // namespace

TodoPreferences::TodoPreferences(QObject *parent)
    : QObject(parent)
{
    // Taken over without a check, so the newest instance is the current one. defaultDictionary()
    // has to allow for this when it makes a temporary instance.
    s_instance = this;
    loadDefaults();
}

TodoPreferences::~TodoPreferences()
{
    // An older instance destroyed after a newer one was made must not take the newer one away from
    // prefs().
    if (s_instance == this)
        s_instance = nullptr;
}

TodoPreferences *TodoPreferences::prefs() { return s_instance; }

void TodoPreferences::loadFromDictionary(const QVariantMap &d)
{
    // Gathered in a fresh map and assigned whole, so unknown keys of an earlier load do not
    // linger. saveToDictionary() starts from them, and that is how entries this code does not
    // understand survive a load and a save.
    QVariantMap others;
    TCD::copyUnknownKeys(d, knownKeys() + legacyShortcutKeys(), others);
    m_otherKeys = others;

    // The members are assigned directly and not through the setters: loading must neither send
    // effects nor schedule an announcement, and setters that change a partner setting would make
    // the result depend on the order of these lines. The strings are the names used in stored
    // files and often differ from the members' names; changing one would leave the stored value
    // unread.
    m_markCompletedTaskStrikeout = TCD::boolForKey(d, QStringLiteral("markCompletedStrikeout"), true);
    m_makeCompletedTaskGray = TCD::boolForKey(d, QStringLiteral("markCompletedGray"), true);
    m_moveCompletedTaskDown = TCD::boolForKey(d, QStringLiteral("moveCompletedToBottom"), true);
    m_moveUrgentTaskUp = TCD::boolForKey(d, QStringLiteral("moveUrgentTaskUp"), true);
    m_moveRepeatingTaskDown = TCD::boolForKey(d, QStringLiteral("moveRepeatingTaskDown"), true);
    m_removeCompletedTasks = TCD::boolForKey(d, QStringLiteral("removeCompletedTasks"), false);
    m_showListsOnAllWorkspaces = TCD::boolForKey(d, QStringLiteral("showListsOnAllSpaces"), false);
    m_taskExportCompleted = TCD::boolForKey(d, QStringLiteral("taskExportCompleted"), false);
    m_taskExportAddTitle = TCD::boolForKey(d, QStringLiteral("taskExportAddTitle"), true);
    m_taskExportAddNumbers = TCD::boolForKey(d, QStringLiteral("taskExportAddNumbers"), false);
    m_taskExportNoEmptyLine = TCD::boolForKey(d, QStringLiteral("taskExportNoEmptyLine"), false);
    m_printWithCheckboxes = TCD::boolForKey(d, QStringLiteral("printWithCheckboxes"), true);
    m_showTrayIcon = TCD::boolForKey(d, QStringLiteral("addToSystemMenu"), true);
    m_activateOnWake = TCD::boolForKey(d, QStringLiteral("activateOnWake"), false);
    m_drawVerticalMarginLines = TCD::boolForKey(d, QStringLiteral("drawRedLines"), true);
    m_drawHorizontalTodoSeparatorLines = TCD::boolForKey(d, QStringLiteral("drawBlueLines"), true);
    m_coloredSystemIcon = TCD::boolForKey(d, QStringLiteral("coloredSystemIcon"), true);
    m_hideTaskbarEntry = TCD::boolForKey(d, QStringLiteral("hideDockIcon"), false);
    m_disableSpellchecking = TCD::boolForKey(d, QStringLiteral("disableSpellchecking"), false);
    m_returnKeyAddsTodo = TCD::boolForKey(d, QStringLiteral("returnKeyAddsTodo"), true);
    m_trayIconLeftClickUnhides = TCD::boolForKey(d, QStringLiteral("statusItemLeftClickUnhides"), false);
    m_trayIconDoubleClickAddsTodo =
        TCD::boolForKey(d, QStringLiteral("statusItemDoubleClickAddsTodo"), false);
    m_trayIconDoubleClickAddsTodoList =
        TCD::boolForKey(d, QStringLiteral("statusItemDoubleClickAddsTodoList"), false);
    m_automaticHeightCalculation = TCD::boolForKey(d, QStringLiteral("automaticHeightCalculation"), false);
    m_hideOnEscape = TCD::boolForKey(d, QStringLiteral("hideOnEscape"), false);
    m_hideAfterStart = TCD::boolForKey(d, QStringLiteral("hideAfterStart"), false);
    m_shouldUnrollWhenMouseOver = TCD::boolForKey(d, QStringLiteral("shouldUnrollWhenMouseOver"), true);
    m_showBadge = TCD::boolForKey(d, QStringLiteral("ShowBadge"), true);
    m_showUrgentOnly = TCD::boolForKey(d, QStringLiteral("ShowUrgentOnly"), false);
    m_showFromClosedLists = TCD::boolForKey(d, QStringLiteral("ShowFromClosedLists"), false);
    m_shouldSyncWithFolder = TCD::boolForKey(d, QStringLiteral("shouldSyncWithICloud"), false);

    // The delay was once stored in hours; an old entry wins over the newer one in minutes. The
    // product is taken in 64 bits and kept in range, so a damaged entry cannot overflow.
    if (d.contains(kRemoveDelayLegacyKey))
        m_removeCompletedTasksDelay =
            clampedRemovalDelay(qint64(TCD::intForKey(d, kRemoveDelayLegacyKey, 1)) * 60);
    else
        m_removeCompletedTasksDelay = clampedRemovalDelay(TCD::intForKey(d, kRemoveDelayMinutesKey, 60));
    m_autoBackupsCount = TCD::intForKey(d, QStringLiteral("autoBackupsCount"), 7);
    m_maximumTodoLevel = storedTodoLevel(d);

    m_activeWindowOpacity = finiteFloatForKey(d, QStringLiteral("activeWindowOpacity"), 1.0f);
    m_inactiveWindowOpacity = finiteFloatForKey(d, QStringLiteral("inactiveWindowOpacity"), 1.0f);
    // Kept in a local because it is also the base of the next default: with neither entry stored,
    // 0.9 times 0.7 gives an inactive opacity of about 0.63. A stored finite inactive value is
    // taken as it is.
    const float translucent = finiteFloatForKey(d, QStringLiteral("translucentWindowOpacity"), 0.9f);
    m_translucentWindowOpacity = translucent;
    m_inactiveTranslucentWindowOpacity =
        finiteFloatForKey(d, QStringLiteral("inactiveTranslucentWindowOpacity"), translucent * 0.7f);
    m_reminderSound = TCD::stringForKey(d, QStringLiteral("reminderSound"), QStringLiteral("Submarine"));
    m_verticalSpacing = finiteFloatForKey(d, QStringLiteral("verticalSpacing"), 3.0f);
    m_taskExportPrefix = TCD::stringForKey(d, QStringLiteral("taskExportPrefix"), QString());
    m_taskExportSuffix = TCD::stringForKey(d, QStringLiteral("taskExportSuffix"), QString());
    m_backgroundColorsMode = TCD::intForKey(d, QStringLiteral("backgroundColorMode"), 1);
    m_userBackgroundColor =
        static_cast<ColorInt>(qint64(TCD::intForKey(d, QStringLiteral("userBackgroundColor"), 0xFDF498)));

    // An absent array and one equal to the legacy palette both leave the colours empty and so get
    // the current defaults. The dereference below is valid because isTextColorsArrayCustom()
    // answers false for an absent array.
    const auto storedColors = TCD::arrayForKey(d, QStringLiteral("textColors"));
    QList<QColor> colors;
    if (isTextColorsArrayCustom(storedColors))
        colors = colorsFromStoredArray(*storedColors);
    // An array with no colour in it would leave the colour menus empty.
    m_textColors = colors.isEmpty() ? defaultTextColors() : colors;

    // Both readers get the whole dictionary, since a shortcut may be spread over several keys.
    m_shortcutAddTask = shortcutAddTaskFromDictionary(d);
    m_shortcutShowHideLists = shortcutShowHideListsFromDictionary(d);
    m_userDefinedDefaultFont = TCD::fontForKey(d, QStringLiteral("userDefinedDefaultFont"), std::nullopt);

    // Sorting by due date is no longer a choice.
    m_sortByDueDate = true;
}

// With an empty dictionary every read falls back to its default, so a reset and a load of a file
// with missing entries give the same values.
void TodoPreferences::loadDefaults() { loadFromDictionary(QVariantMap()); }

QVariantMap TodoPreferences::defaultDictionary()
{
    // Constructing the temporary instance makes it current, and its destructor then leaves prefs()
    // null. The pointer is therefore saved here and put back once the temporary is gone. In
    // between, prefs() returns the temporary, so this must not run while something else relies on
    // the current instance.
    TodoPreferences *const current = s_instance;
    QVariantMap d;
    {
        const TodoPreferences defaults;
        d = defaults.saveToDictionary();
    }
    s_instance = current;
    return d;
}

QVariantMap TodoPreferences::saveToDictionary() const
{
    // The unknown entries go in first, so a known value written below wins if a key should be in
    // both.
    QVariantMap d = m_otherKeys;

    TCD::setBool(d, QStringLiteral("markCompletedStrikeout"), m_markCompletedTaskStrikeout);
    TCD::setBool(d, QStringLiteral("markCompletedGray"), m_makeCompletedTaskGray);
    TCD::setBool(d, QStringLiteral("moveCompletedToBottom"), m_moveCompletedTaskDown);
    TCD::setBool(d, QStringLiteral("moveUrgentTaskUp"), m_moveUrgentTaskUp);
    TCD::setBool(d, QStringLiteral("moveRepeatingTaskDown"), m_moveRepeatingTaskDown);
    TCD::setBool(d, QStringLiteral("sortByDueDate"), m_sortByDueDate);
    TCD::setBool(d, QStringLiteral("removeCompletedTasks"), m_removeCompletedTasks);
    TCD::setBool(d, QStringLiteral("showListsOnAllSpaces"), m_showListsOnAllWorkspaces);
    TCD::setBool(d, QStringLiteral("taskExportCompleted"), m_taskExportCompleted);
    TCD::setBool(d, QStringLiteral("taskExportAddTitle"), m_taskExportAddTitle);
    TCD::setBool(d, QStringLiteral("taskExportAddNumbers"), m_taskExportAddNumbers);
    TCD::setBool(d, QStringLiteral("taskExportNoEmptyLine"), m_taskExportNoEmptyLine);
    TCD::setBool(d, QStringLiteral("printWithCheckboxes"), m_printWithCheckboxes);
    TCD::setBool(d, QStringLiteral("addToSystemMenu"), m_showTrayIcon);
    TCD::setBool(d, QStringLiteral("activateOnWake"), m_activateOnWake);
    TCD::setBool(d, QStringLiteral("drawRedLines"), m_drawVerticalMarginLines);
    TCD::setBool(d, QStringLiteral("drawBlueLines"), m_drawHorizontalTodoSeparatorLines);
    TCD::setBool(d, QStringLiteral("coloredSystemIcon"), m_coloredSystemIcon);
    TCD::setBool(d, QStringLiteral("hideDockIcon"), m_hideTaskbarEntry);
    TCD::setBool(d, QStringLiteral("disableSpellchecking"), m_disableSpellchecking);
    TCD::setBool(d, QStringLiteral("returnKeyAddsTodo"), m_returnKeyAddsTodo);
    TCD::setBool(d, QStringLiteral("statusItemLeftClickUnhides"), m_trayIconLeftClickUnhides);
    TCD::setBool(d, QStringLiteral("statusItemDoubleClickAddsTodo"), m_trayIconDoubleClickAddsTodo);
    TCD::setBool(d, QStringLiteral("statusItemDoubleClickAddsTodoList"), m_trayIconDoubleClickAddsTodoList);
    TCD::setBool(d, QStringLiteral("automaticHeightCalculation"), m_automaticHeightCalculation);
    TCD::setBool(d, QStringLiteral("hideOnEscape"), m_hideOnEscape);
    TCD::setBool(d, QStringLiteral("hideAfterStart"), m_hideAfterStart);
    TCD::setBool(d, QStringLiteral("shouldUnrollWhenMouseOver"), m_shouldUnrollWhenMouseOver);
    TCD::setBool(d, QStringLiteral("ShowBadge"), m_showBadge);
    TCD::setBool(d, QStringLiteral("ShowUrgentOnly"), m_showUrgentOnly);
    TCD::setBool(d, QStringLiteral("ShowFromClosedLists"), m_showFromClosedLists);
    TCD::setBool(d, QStringLiteral("shouldSyncWithICloud"), m_shouldSyncWithFolder);

    // Only the form in minutes is written. A file that held 2 hours under the old key is loaded as
    // 120 minutes and saved here as 120.
    TCD::setInt(d, kRemoveDelayMinutesKey, m_removeCompletedTasksDelay);
    // The setters take doubles, but the file holds single-precision floats, the width in which
    // loadFromDictionary() reads them back.
    TCD::setFloat(d, QStringLiteral("activeWindowOpacity"), float(m_activeWindowOpacity));
    TCD::setFloat(d, QStringLiteral("inactiveWindowOpacity"), float(m_inactiveWindowOpacity));
    TCD::setFloat(d, QStringLiteral("translucentWindowOpacity"), float(m_translucentWindowOpacity));
    TCD::setFloat(d, QStringLiteral("inactiveTranslucentWindowOpacity"),
                  float(m_inactiveTranslucentWindowOpacity));
    TCD::setFloat(d, QStringLiteral("verticalSpacing"), float(m_verticalSpacing));
    // Wrapped to signed 32 bits, because loading reads it with intForKey(). A number above
    // 0x7FFFFFFF would be stored as a negative one; the default 0xFDF498 fits and is stored
    // unchanged.
    TCD::setInt(d, QStringLiteral("userBackgroundColor"), as32Bit(qint64(m_userBackgroundColor)));
    TCD::setInt(d, QStringLiteral("backgroundColorMode"), as32Bit(m_backgroundColorsMode));
    d.insert(QStringLiteral("reminderSound"), m_reminderSound);
    // Without a font of the user's own the key is left out. As it is listed in knownKeys(),
    // m_otherKeys cannot bring back a font that was loaded and later cleared.
    if (m_userDefinedDefaultFont)
        TCD::setFont(d, *m_userDefinedDefaultFont, QStringLiteral("userDefinedDefaultFont"));
    d.insert(QStringLiteral("taskExportPrefix"), m_taskExportPrefix);
    d.insert(QStringLiteral("taskExportSuffix"), m_taskExportSuffix);
    TCD::setInt(d, QStringLiteral("autoBackupsCount"), m_autoBackupsCount);
    TCD::setShortcut(d, m_shortcutAddTask, kShortcutAddTaskKey);
    TCD::setShortcut(d, m_shortcutShowHideLists, kShortcutShowHideListsKey);
    TCD::setInt(d, QStringLiteral("maximumTodoLevel"), m_maximumTodoLevel);
    return d;
}

const QStringList &TodoPreferences::knownKeys()
{
    // Keys listed here are kept out of m_otherKeys. The key of a new setting belongs here as well
    // as in the load, the save and the table of implementChanges(). An optional entry left out of
    // this list would come back from m_otherKeys after it had been cleared.
    static const QStringList keys = {
        QStringLiteral("markCompletedStrikeout"),
        QStringLiteral("markCompletedGray"),
        QStringLiteral("moveCompletedToBottom"),
        QStringLiteral("moveUrgentTaskUp"),
        QStringLiteral("removeCompletedTasks"),
        QStringLiteral("removeCompletedTasksDelay"),
        QStringLiteral("activeWindowOpacity"),
        QStringLiteral("inactiveWindowOpacity"),
        QStringLiteral("translucentWindowOpacity"),
        QStringLiteral("inactiveTranslucentWindowOpacity"),
        QStringLiteral("userBackgroundColor"),
        QStringLiteral("backgroundColorMode"),
        QStringLiteral("reminderSound"),
        QStringLiteral("taskExportPrefix"),
        QStringLiteral("taskExportSuffix"),
        QStringLiteral("taskExportCompleted"),
        QStringLiteral("taskExportAddNumbers"),
        QStringLiteral("taskExportAddTitle"),
        QStringLiteral("printWithCheckboxes"),
        QStringLiteral("addToSystemMenu"),
        QStringLiteral("activateOnWake"),
        QStringLiteral("drawRedLines"),
        QStringLiteral("drawBlueLines"),
        QStringLiteral("coloredSystemIcon"),
        QStringLiteral("hideDockIcon"),
        QStringLiteral("returnKeyAddsTodo"),
        QStringLiteral("statusItemLeftClickUnhides"),
        QStringLiteral("statusItemDoubleClickAddsTodo"),
        QStringLiteral("autoBackupsCount"),
        QStringLiteral("showListsOnAllSpaces"),
        QStringLiteral("automaticHeightCalculation"),
        QStringLiteral("shortcutShowHideLists"),
        QStringLiteral("shortcutAddTask"),
        QStringLiteral("hideOnEscape"),
        QStringLiteral("hideAfterStart"),
        QStringLiteral("removeCompletedTasksMinutes"),
        QStringLiteral("statusItemDoubleClickAddsTodoList"),
        QStringLiteral("textColors"),
        QStringLiteral("taskExportNoEmptyLine"),
        QStringLiteral("ShowBadge"),
        QStringLiteral("ShowUrgentOnly"),
        QStringLiteral("ShowFromClosedLists"),
        QStringLiteral("disableSpellchecking"),
        QStringLiteral("shouldUnrollWhenMouseOver"),
        QStringLiteral("userDefinedDefaultFont"),
        QStringLiteral("verticalSpacing"),
        QStringLiteral("sortByDueDate"),
        QStringLiteral("moveRepeatingTaskDown"),
        QStringLiteral("maximumTodoLevel"),
        QStringLiteral("shouldSyncWithICloud"),
    };
    return keys;
}

bool TodoPreferences::isTextColorsArrayCustom(const std::optional<QVariantList> &array)
{
    // No stored array means no choice by the user, and the caller then takes defaultTextColors().
    if (!array)
        return false;
    const QList<ColorInt> &legacy = legacyTextColorInts();
    // Any other length, zero included, cannot be the legacy palette. An empty array thus counts as
    // custom but yields no colours, and loadFromDictionary() covers that case with the defaults.
    if (array->size() != legacy.size())
        return true;
    for (qsizetype i = 0; i < legacy.size(); ++i) {
        const QVariant &element = array->at(i);
        // Compared as doubles, so a colour matches whether it was stored as an integer or as a
        // floating-point number; 24-bit values are exact in a double. A single element that
        // differs or is no number makes the whole array custom.
        if (!TodoCustomDictionary::isNumber(element) || element.toDouble() != double(legacy.at(i)))
            return true;
    }
    return false;
}

QList<QColor> TodoPreferences::defaultTextColors()
{
    return colorsFromInts({0x7E0308, 0xFC0D1B, 0xFC6621, 0xFFFD38, 0xCDFECE, 0x0F7F12,
                           0x376BFB, 0x0B24FB, 0x030F8D, 0x650965, 0x2B2B2B, 0xFFFFFF});
}

// Key code 0 is the A key, 1 the S key; 0xA0000 is Shift with Option.
Shortcut TodoPreferences::defaultShortcutAddTask() { return {0, 0xA0000}; }
Shortcut TodoPreferences::defaultShortcutShowHideLists() { return {1, 0xA0000}; }

std::optional<Shortcut> TodoPreferences::shortcutAddTaskFromDictionary(const QVariantMap &dictionary)
{
    return shortcutFromDictionary(dictionary, kShortcutAddTaskKey, defaultShortcutAddTask(), true);
}

std::optional<Shortcut> TodoPreferences::shortcutShowHideListsFromDictionary(const QVariantMap &dictionary)
{
    return shortcutFromDictionary(dictionary, kShortcutShowHideListsKey, defaultShortcutShowHideLists(),
                                  false);
}

// ---- Setters: each stores its value, then applies it to the running program.

namespace {
using Effect = TodoModelDelegate::PreferenceEffect;
// The effect carries no value, so a setter must store its member before it calls this: the
// receiver can learn the new value only by reading the preferences. The delegate is looked up at
// each call, so the one installed at that moment is reached. The default delegate ignores effects,
// which lets setters run before the shell has installed its own.
void effect(Effect e)
{
    TodoModelDelegate::current().applyPreferenceEffect(e);
}
} // namespace

void TodoPreferences::preferencesChanged()
{
    // Sent at every change, while the announcement below is gathered under one name. Setters that
    // call each other may come here twice for one action of the user, which still leads to a
    // single announcement.
    effect(Effect::SaveDatabaseDelayed);
    // One announcement, a second after the last change of a burst.
    Scheduler::instance().schedule(this, QStringLiteral("notifyAboutChanges"), 1000,
                                   [this] { notifyAboutChanges(); });
}

void TodoPreferences::notifyAboutChanges()
{
    // The signal carries no detail about what changed, so a listener has to read again whichever
    // preferences it uses.
    emit preferencesDidChange();
}

// For settings whose change needs nothing beyond the save and the announcement. A setting with an
// effect of its own or a partner setting to adjust has a written-out setter instead.
#define QUILORA_CHANGED_SETTER(setter, type, member) \
    void TodoPreferences::setter(type value)        \
    {                                               \
        member = value;                             \
        preferencesChanged();                       \
    }

void TodoPreferences::setMarkCompletedTaskStrikeout(bool value)
{
    // This setter and setTaskExportNoEmptyLine() ask for the save directly instead of calling
    // preferencesChanged(), so they schedule no preferencesDidChange signal.
    m_markCompletedTaskStrikeout = value;
    effect(Effect::SaveDatabaseDelayed);
}

void TodoPreferences::setTaskExportNoEmptyLine(bool value)
{
    m_taskExportNoEmptyLine = value;
    effect(Effect::SaveDatabaseDelayed);
}

// These two only store: they send no effect and schedule no announcement.
// setTranslucentWindowOpacity() makes use of this by storing both of its values first and then
// sending the effects once.
void TodoPreferences::setActiveWindowOpacity(double value) { m_activeWindowOpacity = value; }
void TodoPreferences::setInactiveTranslucentWindowOpacity(double value) { m_inactiveTranslucentWindowOpacity = value; }

// None of these compares with the old value, so setting the same value again also re-arms the save
// and the announcement.
QUILORA_CHANGED_SETTER(setMakeCompletedTaskGray, bool, m_makeCompletedTaskGray)
QUILORA_CHANGED_SETTER(setMoveUrgentTaskUp, bool, m_moveUrgentTaskUp)
QUILORA_CHANGED_SETTER(setSortByDueDate, bool, m_sortByDueDate)
QUILORA_CHANGED_SETTER(setMoveRepeatingTaskDown, bool, m_moveRepeatingTaskDown)
QUILORA_CHANGED_SETTER(setReminderSound, const QString &, m_reminderSound)
QUILORA_CHANGED_SETTER(setHideAfterStart, bool, m_hideAfterStart)
QUILORA_CHANGED_SETTER(setTaskExportAddTitle, bool, m_taskExportAddTitle)
QUILORA_CHANGED_SETTER(setTaskExportCompleted, bool, m_taskExportCompleted)
QUILORA_CHANGED_SETTER(setTaskExportAddNumbers, bool, m_taskExportAddNumbers)
QUILORA_CHANGED_SETTER(setActivateOnWake, bool, m_activateOnWake)
QUILORA_CHANGED_SETTER(setTrayIconLeftClickUnhides, bool, m_trayIconLeftClickUnhides)
QUILORA_CHANGED_SETTER(setShouldUnrollWhenMouseOver, bool, m_shouldUnrollWhenMouseOver)
QUILORA_CHANGED_SETTER(setPrintWithCheckboxes, bool, m_printWithCheckboxes)
QUILORA_CHANGED_SETTER(setHideOnEscape, bool, m_hideOnEscape)
QUILORA_CHANGED_SETTER(setTaskExportPrefix, const QString &, m_taskExportPrefix)
QUILORA_CHANGED_SETTER(setTaskExportSuffix, const QString &, m_taskExportSuffix)
QUILORA_CHANGED_SETTER(setUserDefinedDefaultFont, const std::optional<QFont> &, m_userDefinedDefaultFont)
QUILORA_CHANGED_SETTER(setReturnKeyAddsTodo, bool, m_returnKeyAddsTodo)
QUILORA_CHANGED_SETTER(setAutoBackupsCount, int, m_autoBackupsCount)

#undef QUILORA_CHANGED_SETTER

void TodoPreferences::setShortcutAddTask(const std::optional<Shortcut> &value)
{
    m_shortcutAddTask = value;
    // The new key combination works at once.
    effect(Effect::SetupGlobalShortcuts);
    preferencesChanged();
}

void TodoPreferences::setShortcutShowHideLists(const std::optional<Shortcut> &value)
{
    m_shortcutShowHideLists = value;
    effect(Effect::SetupGlobalShortcuts);
    preferencesChanged();
}

void TodoPreferences::setRemoveCompletedTasksDelay(int minutes)
{
    m_removeCompletedTasksDelay = clampedRemovalDelay(minutes);
    effect(Effect::CheckTodosToRemove);
    preferencesChanged();
}

void TodoPreferences::setRemoveCompletedTasks(bool value)
{
    m_removeCompletedTasks = value;
    if (value)
        setMoveCompletedTaskDown(false);
    effect(Effect::CheckTodosToRemove);
    preferencesChanged();
}

void TodoPreferences::setMoveCompletedTaskDown(bool value)
{
    m_moveCompletedTaskDown = value;
    // Cleared directly and not through setRemoveCompletedTasks(), which would also send the
    // removal check and go through preferencesChanged() a second time.
    if (value)
        m_removeCompletedTasks = false;
    preferencesChanged();
}

void TodoPreferences::setUserBackgroundColor(ColorInt value)
{
    m_userBackgroundColor = value;
    effect(Effect::RefreshColorMenuItems);
    preferencesChanged();
}

void TodoPreferences::setBackgroundColorsMode(qint64 value)
{
    m_backgroundColorsMode = value;
    effect(Effect::SetupMenuImages);
    preferencesChanged();
}

void TodoPreferences::setTranslucentWindowOpacity(double value)
{
    m_translucentWindowOpacity = value;
    // The inactive value follows each change of the active one: 0.8 gives about 0.56. An inactive
    // value of the user's own is replaced, so a caller that wants to keep one must set it after
    // this call. The factor is a float widened to double, the same constant that the load uses.
    setInactiveTranslucentWindowOpacity(value * double(0.7f));
    effect(Effect::SetupListWindowsOpacities);
    preferencesChanged();
}

void TodoPreferences::setInactiveWindowOpacity(double value)
{
    m_inactiveWindowOpacity = value;
    // Setting the inactive opacity puts active windows back to full opacity. A caller that wants
    // another active value must set it after this one.
    m_activeWindowOpacity = 1.0;
    effect(Effect::SetupListWindowsOpacities);
    preferencesChanged();
}

void TodoPreferences::setHideTaskbarEntry(bool value)
{
    // Stored before the tray icon is looked at. If the icon is off, setShowTrayIcon(true) switches
    // it on; called with true it skips its own branch, so the two setters call each other no
    // further.
    m_hideTaskbarEntry = value;
    // The tray icon and the taskbar entries are never both gone.
    if (value && !m_showTrayIcon)
        setShowTrayIcon(true);
    effect(Effect::ShowHideTaskbarEntry);
    preferencesChanged();
}

void TodoPreferences::setShowTrayIcon(bool value)
{
    m_showTrayIcon = value;
    // The same rule from the other side. With hidden taskbar entries, switching the icon off
    // brings the entries back: show false and hide true end as show false and hide false. Both
    // setters send their own effect, the taskbar's first.
    if (!value && m_hideTaskbarEntry)
        setHideTaskbarEntry(false);
    effect(Effect::SetupTrayIcon);
    preferencesChanged();
}

void TodoPreferences::setColoredSystemIcon(bool value)
{
    m_coloredSystemIcon = value;
    // While the icon is off there is nothing to set up again; the choice is stored and saved all
    // the same.
    if (m_showTrayIcon)
        effect(Effect::SetupTrayIcon);
    preferencesChanged();
}

void TodoPreferences::setTrayIconDoubleClickAddsTodo(bool value)
{
    m_trayIconDoubleClickAddsTodo = value;
    // A double click does one thing only, so switching this on switches the other off. Switching
    // it off leaves the other as it is, and both may be off. The partner is written directly,
    // which keeps this to one preferencesChanged() call.
    if (value)
        m_trayIconDoubleClickAddsTodoList = false;
    preferencesChanged();
}

void TodoPreferences::setTrayIconDoubleClickAddsTodoList(bool value)
{
    m_trayIconDoubleClickAddsTodoList = value;
    // Mirrors setTrayIconDoubleClickAddsTodo(); the two checks must stay a pair, or both actions
    // could be switched on through the setters.
    if (value)
        m_trayIconDoubleClickAddsTodo = false;
    preferencesChanged();
}

void TodoPreferences::setDrawVerticalMarginLines(bool value)
{
    m_drawVerticalMarginLines = value;
    effect(Effect::RefreshListWindows);
    preferencesChanged();
}

void TodoPreferences::setDrawHorizontalTodoSeparatorLines(bool value)
{
    m_drawHorizontalTodoSeparatorLines = value;
    effect(Effect::RefreshListWindows);
    preferencesChanged();
}

void TodoPreferences::setShowBadge(bool value)
{
    m_showBadge = value;
    // This setter and the next two send the same effect, so the badge is set up again whichever of
    // the three settings changes.
    effect(Effect::SetupBadge);
    preferencesChanged();
}

void TodoPreferences::setShowUrgentOnly(bool value)
{
    m_showUrgentOnly = value;
    effect(Effect::SetupBadge);
    preferencesChanged();
}

void TodoPreferences::setShowFromClosedLists(bool value)
{
    m_showFromClosedLists = value;
    effect(Effect::SetupBadge);
    preferencesChanged();
}

void TodoPreferences::setShowListsOnAllWorkspaces(bool value)
{
    m_showListsOnAllWorkspaces = value;
    effect(Effect::SetupShowOnAllWorkspaces);
    preferencesChanged();
}

void TodoPreferences::setAutomaticHeightCalculation(bool value)
{
    m_automaticHeightCalculation = value;
    effect(Effect::LayoutListWindows);
    preferencesChanged();
}

void TodoPreferences::setVerticalSpacing(double value)
{
    m_verticalSpacing = value;
    // Spacing alters the inside of each row, so the rows lay themselves out before their windows
    // do. Laying out the windows alone, as setAutomaticHeightCalculation() asks, is the smaller
    // effect.
    effect(Effect::LayoutRows);
    preferencesChanged();
}

void TodoPreferences::setDisableSpellchecking(bool value)
{
    m_disableSpellchecking = value;
    effect(Effect::SetupSpellchecking);
    preferencesChanged();
}

void TodoPreferences::setShouldSyncWithFolder(bool value)
{
    m_shouldSyncWithFolder = value;
    effect(Effect::ToggleSync);
    preferencesChanged();
}

bool TodoPreferences::askToChangeTodoLevel(int level) const
{
    if (level < 0)
        return true;
    // The limit in force is already as strict or stricter, so going from 1 to 2, or setting 1
    // again, needs no question. A negative stored limit means none and cannot pass this test.
    if (m_maximumTodoLevel >= 0 && m_maximumTodoLevel <= level)
        return true;
    if (TodoModelDelegate::current().deepestTodoLevel() <= level)
        return true;
    alert::Request request;
    request.style = alert::Style::Informational;
    request.message = tr("Warning!");
    request.informativeText = tr("You are going to limit subtasks level, while some subtasks have deeper nesting "
                                 "level. They will be moved to upper level, and this operation cannot be undone. "
                                 "Are you sure?");
    request.buttons = {tr("Proceed"), tr("Cancel")};
    // The second button is Cancel, and it is the one answer that refuses. The order of the buttons
    // above must therefore stay as it is.
    return alert::run(request).code != alert::SecondButton;
}

void TodoPreferences::setMaximumTodoLevel(int value)
{
    // Any negative limit means no limit.
    const int level = value < 0 ? -1 : value;
    if (askToChangeTodoLevel(level) && level != m_maximumTodoLevel) {
        // Stored before the effect is sent, so the new limit is already in force while the lists
        // are being flattened.
        m_maximumTodoLevel = level;
        if (level == 0)
            effect(Effect::LimitAllListsToTopLevel);
    }
    // Also after a refusal, so the preferences window shows the kept limit again.
    preferencesChanged();
}

bool TodoPreferences::implementChanges(const QVariantMap &d)
{
    // The handlers of the table take a pass object; the preferences share no state between keys,
    // so theirs is empty.
    struct Pass
    {
    };
    using Table = ChangeTable<TodoPreferences, Pass>;
    using Apply = Table::Apply;
    // Every key is a preference of its own, read with its reading default and set through its
    // setter, which carries out what the change means.
    const auto set = [](std::function<void(TodoPreferences &, const QVariantMap &)> read) -> Apply {
        // The reading function is moved into the handler, which lives as long as the static table.
        // True means that the key was dealt with, even if the setter kept the old value, as after
        // a refused level limit.
        return [read = std::move(read)](TodoPreferences &p, Pass &, const QVariantMap &m, const QString &) {
            read(p, m);
            return true;
        };
    };
    const auto boolean = [&set](void (TodoPreferences::*setter)(bool), const char *key, bool def) {
        // The inner lambda copies the setter, the key pointer and the default. It must not refer
        // to these locals, since the table outlives the call that builds it. Keeping the bare key
        // pointer is possible because the keys below are string literals.
        return std::pair<QString, Apply>(QString::fromLatin1(key), set([=](TodoPreferences &p, const QVariantMap &m) {
            (p.*setter)(TCD::boolForKey(m, QString::fromLatin1(key), def));
        }));
    };
    const auto number = [&set](void (TodoPreferences::*setter)(double), const char *key, float def) {
        // A stored value that is not finite is replaced by the default here, before the setter can
        // pass it on to a layout.
        return std::pair<QString, Apply>(QString::fromLatin1(key), set([=](TodoPreferences &p, const QVariantMap &m) {
            (p.*setter)(finiteFloatForKey(m, QString::fromLatin1(key), def));
        }));
    };
    const auto text = [&set](void (TodoPreferences::*setter)(const QString &), const char *key, const char *def) {
        return std::pair<QString, Apply>(QString::fromLatin1(key), set([=](TodoPreferences &p, const QVariantMap &m) {
            (p.*setter)(TCD::stringForKey(m, QString::fromLatin1(key), QString::fromLatin1(def)));
        }));
    };
    const auto integer = [&set](void (TodoPreferences::*setter)(int), const char *key, int def) {
        return std::pair<QString, Apply>(QString::fromLatin1(key), set([=](TodoPreferences &p, const QVariantMap &m) {
            (p.*setter)(TCD::intForKey(m, QString::fromLatin1(key), def));
        }));
    };
    static const Table table = [&] {
        Table h;
        for (const auto &entry : {
                 // The default in each row has to agree with the one loadFromDictionary() uses for
                 // the same key; otherwise a missing entry would mean one thing here and another
                 // at the next load.
                 boolean(&TodoPreferences::setMarkCompletedTaskStrikeout, "markCompletedStrikeout", true),
                 boolean(&TodoPreferences::setMakeCompletedTaskGray, "markCompletedGray", true),
                 boolean(&TodoPreferences::setMoveCompletedTaskDown, "moveCompletedToBottom", true),
                 boolean(&TodoPreferences::setMoveUrgentTaskUp, "moveUrgentTaskUp", true),
                 boolean(&TodoPreferences::setMoveRepeatingTaskDown, "moveRepeatingTaskDown", true),
                 boolean(&TodoPreferences::setSortByDueDate, "sortByDueDate", true),
                 boolean(&TodoPreferences::setRemoveCompletedTasks, "removeCompletedTasks", false),
                 boolean(&TodoPreferences::setShowListsOnAllWorkspaces, "showListsOnAllSpaces", false),
                 boolean(&TodoPreferences::setTaskExportCompleted, "taskExportCompleted", false),
                 boolean(&TodoPreferences::setTaskExportAddTitle, "taskExportAddTitle", true),
                 boolean(&TodoPreferences::setTaskExportAddNumbers, "taskExportAddNumbers", false),
                 boolean(&TodoPreferences::setTaskExportNoEmptyLine, "taskExportNoEmptyLine", false),
                 boolean(&TodoPreferences::setPrintWithCheckboxes, "printWithCheckboxes", true),
                 boolean(&TodoPreferences::setShowTrayIcon, "addToSystemMenu", true),
                 boolean(&TodoPreferences::setActivateOnWake, "activateOnWake", false),
                 boolean(&TodoPreferences::setDrawVerticalMarginLines, "drawRedLines", true),
                 boolean(&TodoPreferences::setDrawHorizontalTodoSeparatorLines, "drawBlueLines", true),
                 boolean(&TodoPreferences::setColoredSystemIcon, "coloredSystemIcon", true),
                 boolean(&TodoPreferences::setHideTaskbarEntry, "hideDockIcon", false),
                 boolean(&TodoPreferences::setDisableSpellchecking, "disableSpellchecking", false),
                 boolean(&TodoPreferences::setReturnKeyAddsTodo, "returnKeyAddsTodo", true),
                 boolean(&TodoPreferences::setTrayIconLeftClickUnhides, "statusItemLeftClickUnhides", false),
                 boolean(&TodoPreferences::setTrayIconDoubleClickAddsTodo, "statusItemDoubleClickAddsTodo", false),
                 boolean(&TodoPreferences::setTrayIconDoubleClickAddsTodoList, "statusItemDoubleClickAddsTodoList", false),
                 boolean(&TodoPreferences::setAutomaticHeightCalculation, "automaticHeightCalculation", false),
                 boolean(&TodoPreferences::setHideOnEscape, "hideOnEscape", false),
                 boolean(&TodoPreferences::setHideAfterStart, "hideAfterStart", false),
                 boolean(&TodoPreferences::setShouldUnrollWhenMouseOver, "shouldUnrollWhenMouseOver", true),
                 boolean(&TodoPreferences::setShowBadge, "ShowBadge", true),
                 boolean(&TodoPreferences::setShowUrgentOnly, "ShowUrgentOnly", false),
                 boolean(&TodoPreferences::setShowFromClosedLists, "ShowFromClosedLists", false),
                 boolean(&TodoPreferences::setShouldSyncWithFolder, "shouldSyncWithICloud", false),
                 integer(&TodoPreferences::setRemoveCompletedTasksDelay, "removeCompletedTasksMinutes", 60),
                 integer(&TodoPreferences::setAutoBackupsCount, "autoBackupsCount", 7),
                 integer(&TodoPreferences::setMaximumTodoLevel, "maximumTodoLevel", 1),
                 number(&TodoPreferences::setActiveWindowOpacity, "activeWindowOpacity", 1.0f),
                 number(&TodoPreferences::setInactiveWindowOpacity, "inactiveWindowOpacity", 1.0f),
                 number(&TodoPreferences::setTranslucentWindowOpacity, "translucentWindowOpacity", 0.9f),
                 number(&TodoPreferences::setVerticalSpacing, "verticalSpacing", 3.0f),
                 text(&TodoPreferences::setReminderSound, "reminderSound", "Submarine"),
                 text(&TodoPreferences::setTaskExportPrefix, "taskExportPrefix", ""),
                 text(&TodoPreferences::setTaskExportSuffix, "taskExportSuffix", ""),
             })
            h.add(entry.first, entry.second);
        // Hours, as in the load: 2 becomes 120 minutes. The product is clamped here although the
        // setter clamps too, because the setter takes an int and a large product would already be
        // cut off on the way in.
        h.add(kRemoveDelayLegacyKey, set([](TodoPreferences &p, const QVariantMap &m) {
            p.setRemoveCompletedTasksDelay(
                clampedRemovalDelay(qint64(TCD::intForKey(m, kRemoveDelayLegacyKey, 1)) * 60));
        }));
        // Not a row of the list above because its default is no fixed number: it is 0.7 times the
        // translucent opacity the instance has at that moment, about 0.56 for 0.8.
        h.add(QStringLiteral("inactiveTranslucentWindowOpacity"), set([](TodoPreferences &p, const QVariantMap &m) {
            p.setInactiveTranslucentWindowOpacity(finiteFloatForKey(
                m, QStringLiteral("inactiveTranslucentWindowOpacity"), float(p.m_translucentWindowOpacity * double(0.7f))));
        }));
        // Needs a handler of its own because the setter takes a 64-bit number, while the helper
        // for integers accepts only setters with an int parameter.
        h.add(QStringLiteral("backgroundColorMode"), set([](TodoPreferences &p, const QVariantMap &m) {
            p.setBackgroundColorsMode(TCD::intForKey(m, QStringLiteral("backgroundColorMode"), 1));
        }));
        h.add(QStringLiteral("userBackgroundColor"), set([](TodoPreferences &p, const QVariantMap &m) {
            p.setUserBackgroundColor(
                static_cast<ColorInt>(qint64(TCD::intForKey(m, QStringLiteral("userBackgroundColor"), 0xFDF498))));
        }));
        // An absent entry reads as std::nullopt, so it clears the user's font instead of leaving
        // the former one.
        h.add(QStringLiteral("userDefinedDefaultFont"), set([](TodoPreferences &p, const QVariantMap &m) {
            p.setUserDefinedDefaultFont(TCD::fontForKey(m, QStringLiteral("userDefinedDefaultFont"), std::nullopt));
        }));
        // A shortcut is read from its keys together, whichever of them changed.
        const Apply addTask = set([](TodoPreferences &p, const QVariantMap &m) {
            p.setShortcutAddTask(shortcutAddTaskFromDictionary(m));
        });
        const Apply showHide = set([](TodoPreferences &p, const QVariantMap &m) {
            p.setShortcutShowHideLists(shortcutShowHideListsFromDictionary(m));
        });
        // The handlers use the same readers as the load, so here too a complete old pair wins over
        // the entry under the bare key.
        h.add(kShortcutAddTaskKey, addTask);
        h.add(QStringLiteral("shortcutAddTask.code"), addTask);
        h.add(QStringLiteral("shortcutAddTask.flags"), addTask);
        h.add(kShortcutShowHideListsKey, showHide);
        h.add(QStringLiteral("shortcutShowHideLists.code"), showHide);
        h.add(QStringLiteral("shortcutShowHideLists.flags"), showHide);
        return h;
    }();

    Pass pass;
    // The handlers registered above all return true, so a false result comes from the table itself
    // and not from a value that a setter turned down.
    const bool allImplemented = table.apply(*this, pass, d);
    if (!allImplemented)
        qWarning("One or more preferences changes not implemented");
    return allImplemented;
}

QFont TodoPreferences::defaultFont()
{
    return TodoDefaultAppearance::defaultFont(prefs());
}

ColorInt TodoPreferences::colorForNewList() const
{
    return TodoDefaultAppearance::colorForNewList(m_backgroundColorsMode, m_userBackgroundColor);
}

std::optional<QList<ColorInt>> TodoPreferences::arrayOfCurrentBackgroundColors() const
{
    return TodoDefaultAppearance::backgroundColorsForMode(m_backgroundColorsMode, m_userBackgroundColor);
}

void TodoPreferences::setShortcutForDefaultsKey(const std::optional<Shortcut> &shortcut, const QString &key)
{
    // Going through the setters also sets up the global shortcuts again and asks for the save. A
    // key that names neither shortcut is ignored.
    if (key == kShortcutAddTaskKey)
        setShortcutAddTask(shortcut);
    else if (key == kShortcutShowHideListsKey)
        setShortcutShowHideLists(shortcut);
}

QString TodoPreferences::settingsFilePath()
{
    // Looked up at each call, so a changed path holds from the next access on; the functions below
    // open their own QSettings each time.
    if (!s_settingsPathOverride.isEmpty())
        return s_settingsPathOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Quilora/Quilora.plist");
}

// An empty path brings back the standard place. A file at the former path is neither moved nor
// copied.
void TodoPreferences::setSettingsFilePath(const QString &path) { s_settingsPathOverride = path; }

QVariant TodoPreferences::getDefaultsValueForKey(const QString &key, const QVariant &defValue)
{
    const QSettings settings(settingsFilePath(), settingsFormat());
    // A missing or refused file yields no valid value either, so the caller gets its default just
    // as for a key that was never set.
    const QVariant value = settings.value(key);
    return value.isValid() ? value : defValue;
}

bool TodoPreferences::getDefaultsBoolForKey(const QString &key, bool defValue)
{
    const QVariant value = getDefaultsValueForKey(key);
    // A value that is no number gives the default and is not converted, as QVariant's own toBool()
    // would do with text.
    if (!TodoCustomDictionary::isNumber(value))
        return defValue;
    // Compared before anything is cut off: 0.5 counts as true here, while integerOfNumber() would
    // turn it into 0.
    if (value.metaType().id() == QMetaType::Float || value.metaType().id() == QMetaType::Double)
        return value.toDouble() != 0.0;
    return integerOfNumber(value).value_or(0) != 0;
}

void TodoPreferences::setDefaultsValue(const QVariant &value, const QString &key)
{
    const QString path = settingsFilePath();
    // Made before QSettings writes, because QSettings would otherwise create a missing folder
    // itself, with its ordinary permissions.
    privatefiles::makeFolder(QFileInfo(path).absolutePath());
    {
        // A file that cannot be read would be written over with this one value: kept aside first.
        const QSettings existing(path, settingsFormat());
        // An error status covers what readSettingsFile() refuses: a file that is too large, is no
        // property list or has no dictionary at its root. A missing or blank file gives no error
        // and needs no preparation.
        if (existing.status() != QSettings::NoError)
            prepareSettingsFile();
    }
    QSettings settings(path, settingsFormat());
    // An invalid QVariant is the way to delete an entry; later look-ups then return their default.
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
    // Writes the file now. Left to the destructor, the write would come after tighten(), and the
    // permissions would be set on the file that is about to be replaced.
    settings.sync();
    privatefiles::tighten(path);
}

bool TodoPreferences::prepareSettingsFile()
{
    const QString path = settingsFilePath();
    const QFileInfo info(path);
    QString error;
    // A failure here is only logged; whether the settings file itself is usable is still decided
    // below.
    if (!privatefiles::makeFolder(info.absolutePath(), &error))
        qWarning("Warning! Cannot make the settings folder: %s", qUtf8Printable(error));
    privatefiles::tightenFolderAndFiles(info.absolutePath());
    // exists() follows links and is false for a link whose target is gone. The second test sends
    // such a link on to be read and set aside, while a path with nothing at all needs no work.
    if (!info.exists() && !info.isSymLink())
        return true;
    const auto bytes = readFileContents(path, &error, kSettingsFileLimit);
    if (bytes) {
        // Accepts what readSettingsFile() accepts: a blank file as an empty dictionary, otherwise
        // a property list with a dictionary at its root, within the same size limit. The two must
        // stay in step, or a file could pass here and still be refused by QSettings.
        const auto root = bytes->trimmed().isEmpty() ? std::optional<QVariant>(QVariantMap())
                                                    : plist::read(*bytes, &error);
        if (root && root->metaType().id() == QMetaType::QVariantMap)
            return true;
        // A property list of another kind parses without an error, so the reason for the warning
        // has to be filled in here.
        if (root)
            error = QStringLiteral("the root of the property list is not a dictionary");
    }
    const QString aside = keptaside::pathFor(path, Clock::current().now());
    QString moveError;
    // The move frees the path, so the next write starts a new file while the old contents remain
    // under the other name. If it fails, the unreadable file is still in place, and the false
    // result tells the caller so.
    if (!keptaside::move(path, aside, &moveError)) {
        qWarning("Warning! The settings file %s cannot be read (%s) and %s; the settings are not saved",
                 qUtf8Printable(path), qUtf8Printable(error), qUtf8Printable(moveError));
        return false;
    }
    qWarning("Warning! The settings file %s cannot be read (%s); it was kept as %s and the settings "
             "start afresh",
             qUtf8Printable(path), qUtf8Printable(error), qUtf8Printable(aside));
    return true;
}

void TodoPreferences::setDefaultsBool(bool value, const QString &key) { setDefaultsValue(QVariant(value), key); }
