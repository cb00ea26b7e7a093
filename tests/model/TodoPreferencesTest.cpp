/*
 * Checks the preferences object in two halves: settings loaded from and saved to a dictionary, and
 * static accessors that keep single values in a plist file. Much of the first half is driven by
 * one table whose rows give a key, its encoding, its default, a differing value and a getter;
 * tests build dictionaries from the rows, load them and compare what is saved, types included.
 * Settings that don't fit that pattern, such as legacy keys, text colours and the font, have their
 * own tests. The second half points a shared static file path at a temporary folder while a test
 * runs.
 */
#include "model/TodoPreferences.h"

#include "model/TodoCustomDictionary.h"
#include "platform/Plist.h"
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace TCD = TodoCustomDictionary;

namespace {

// QVariant's operator== treats numbers of different types as equal; the file format does not.
bool typedEqual(const QVariant &a, const QVariant &b)
{
    // Comparing types first is what makes qint64(1), 1.0 and true three different values here,
    // where QVariant alone would call them equal.
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        // QVariantMap keeps its keys sorted, so equal key lists mean the same set of keys, and the
        // loop below can look up each key in mb without meeting a missing one.
        if (ma.keys() != mb.keys())
            return false;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it)
            if (!typedEqual(it.value(), mb.value(it.key())))
                return false;
        return true;
    }
    if (a.metaType().id() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        // The recursion applies the type check to nested elements too, so a list holding 1.0f
        // differs from one holding 1.0. The size check above keeps lb.at(i) in range.
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!typedEqual(la.at(i), lb.at(i)))
                return false;
        return true;
    }
    // Both sides have the same type by now, so no numeric conversion can blur this comparison.
    return a == b;
}

// Text for failure messages. The type name comes first because two values that differ only in type
// would otherwise print alike; maps have no string form, so for them the type is all that shows.
QString describe(const QVariant &v)
{
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString());
}

// How a setting is encoded in the preferences dictionary.
enum class Kind { Bool, Int, Float, String, ShortcutDict };

// The entry the dictionary holds for a value given in its in-memory form.
QVariant stored(Kind kind, const QVariant &memory)
{
    // Goes through the same dictionary helpers for booleans, integers and floats that other code
    // can use, into a throwaway map, so the expected encoding is taken from the helper and not
    // spelled out again in the tests.
    QVariantMap d;
    const QString k = QStringLiteral("k");
    switch (kind) {
    case Kind::Bool: TCD::setBool(d, k, memory.toBool()); break;
    case Kind::Int: TCD::setInt(d, k, memory.toLongLong()); break;
    // The table holds floats widened to double; narrowing gives back the exact float, for example
    // 0.8999999761581421 becomes 0.9f again.
    case Kind::Float: TCD::setFloat(d, k, float(memory.toDouble())); break;
    case Kind::String: d.insert(k, memory.toString()); break;
    case Kind::ShortcutDict: d.insert(k, memory); break;
    }
    return d.value(k);
}

// Both overloads end in the dictionary form, so a shortcut, or the lack of one, can be compared
// with typedEqual like other stored entries.
QVariant shortcutValue(const std::optional<Shortcut> &s) { return TCD::shortcutDictionary(s); }
QVariant shortcutValue(qint64 code, qint64 flags) { return shortcutValue(Shortcut{code, flags}); }

// One row of the table. The getter wraps its result in a QVariant, which lets a single loop check
// settings of different C++ types.
struct Setting {
    const char *key;
    Kind kind;
    QVariant defaultValue; // in memory form: bool, qint64, double, QString, shortcut dictionary
    QVariant otherValue;   // a value that differs from the default
    std::function<QVariant(const TodoPreferences &)> get;
};

// The other value is the negation of the default, so a boolean row can't be given two equal values
// by mistake. The getter is passed as a bare member name and called inside a lambda that captures
// nothing.
#define BOOL_SETTING(key, def, getter) \
    Setting{key, Kind::Bool, QVariant(def), QVariant(!(def)), [](const TodoPreferences &p) { return QVariant(p.getter()); }}

// The table is a function-local static: it is built on first use, and later calls return the same
// rows.
const std::vector<Setting> &settings()
{
    // Key and getter names often differ, as with "addToSystemMenu" and showTrayIcon, so a new row
    // has to pair them with care. Fractions that a float can't hold exactly are written as widened
    // floats, such as double(0.6f), because a plain 0.6 would not equal the value read back. There
    // are 46 rows; sortByDueDate is left out because loading ignores its stored value, which would
    // fail the round trip.
    static const std::vector<Setting> table = {
        BOOL_SETTING("markCompletedStrikeout", true, markCompletedTaskStrikeout),
        BOOL_SETTING("markCompletedGray", true, makeCompletedTaskGray),
        BOOL_SETTING("moveCompletedToBottom", true, moveCompletedTaskDown),
        BOOL_SETTING("moveUrgentTaskUp", true, moveUrgentTaskUp),
        BOOL_SETTING("moveRepeatingTaskDown", true, moveRepeatingTaskDown),
        BOOL_SETTING("removeCompletedTasks", false, removeCompletedTasks),
        BOOL_SETTING("showListsOnAllSpaces", false, showListsOnAllWorkspaces),
        BOOL_SETTING("taskExportCompleted", false, taskExportCompleted),
        BOOL_SETTING("taskExportAddTitle", true, taskExportAddTitle),
        BOOL_SETTING("taskExportAddNumbers", false, taskExportAddNumbers),
        BOOL_SETTING("taskExportNoEmptyLine", false, taskExportNoEmptyLine),
        BOOL_SETTING("printWithCheckboxes", true, printWithCheckboxes),
        BOOL_SETTING("addToSystemMenu", true, showTrayIcon),
        BOOL_SETTING("activateOnWake", false, activateOnWake),
        BOOL_SETTING("drawRedLines", true, drawVerticalMarginLines),
        BOOL_SETTING("drawBlueLines", true, drawHorizontalTodoSeparatorLines),
        BOOL_SETTING("coloredSystemIcon", true, coloredSystemIcon),
        BOOL_SETTING("hideDockIcon", false, hideTaskbarEntry),
        BOOL_SETTING("disableSpellchecking", false, disableSpellchecking),
        BOOL_SETTING("returnKeyAddsTodo", true, returnKeyAddsTodo),
        BOOL_SETTING("statusItemLeftClickUnhides", false, trayIconLeftClickUnhides),
        BOOL_SETTING("statusItemDoubleClickAddsTodo", false, trayIconDoubleClickAddsTodo),
        BOOL_SETTING("statusItemDoubleClickAddsTodoList", false, trayIconDoubleClickAddsTodoList),
        BOOL_SETTING("automaticHeightCalculation", false, automaticHeightCalculation),
        BOOL_SETTING("hideOnEscape", false, hideOnEscape),
        BOOL_SETTING("hideAfterStart", false, hideAfterStart),
        BOOL_SETTING("shouldUnrollWhenMouseOver", true, shouldUnrollWhenMouseOver),
        BOOL_SETTING("ShowBadge", true, showBadge),
        BOOL_SETTING("ShowUrgentOnly", false, showUrgentOnly),
        BOOL_SETTING("ShowFromClosedLists", false, showFromClosedLists),
        BOOL_SETTING("shouldSyncWithICloud", false, shouldSyncWithFolder),
        {"removeCompletedTasksMinutes", Kind::Int, qint64(60), qint64(15),
         [](const TodoPreferences &p) { return QVariant(qint64(p.removeCompletedTasksDelay())); }},
        {"autoBackupsCount", Kind::Int, qint64(7), qint64(3),
         [](const TodoPreferences &p) { return QVariant(qint64(p.autoBackupsCount())); }},
        {"maximumTodoLevel", Kind::Int, qint64(1), qint64(-1),
         [](const TodoPreferences &p) { return QVariant(qint64(p.maximumTodoLevel())); }},
        {"backgroundColorMode", Kind::Int, qint64(1), qint64(6),
         [](const TodoPreferences &p) { return QVariant(qint64(p.backgroundColorsMode())); }},
        {"userBackgroundColor", Kind::Int, qint64(0xFDF498), qint64(0x123456),
         [](const TodoPreferences &p) { return QVariant(qint64(p.userBackgroundColor())); }},
        {"activeWindowOpacity", Kind::Float, 1.0, double(0.75f),
         [](const TodoPreferences &p) { return QVariant(p.activeWindowOpacity()); }},
        {"inactiveWindowOpacity", Kind::Float, 1.0, double(0.6f),
         [](const TodoPreferences &p) { return QVariant(p.inactiveWindowOpacity()); }},
        {"translucentWindowOpacity", Kind::Float, 0.8999999761581421, double(0.5f),
         [](const TodoPreferences &p) { return QVariant(p.translucentWindowOpacity()); }},
        {"inactiveTranslucentWindowOpacity", Kind::Float, double(0.9f * 0.7f), double(0.25f),
         [](const TodoPreferences &p) { return QVariant(p.inactiveTranslucentWindowOpacity()); }},
        {"verticalSpacing", Kind::Float, 3.0, 7.5,
         [](const TodoPreferences &p) { return QVariant(p.verticalSpacing()); }},
        {"reminderSound", Kind::String, QStringLiteral("Submarine"), QStringLiteral("/home/u/bell.wav"),
         [](const TodoPreferences &p) { return QVariant(p.reminderSound()); }},
        {"taskExportPrefix", Kind::String, QString(u""_qs), QStringLiteral("- "),
         [](const TodoPreferences &p) { return QVariant(p.taskExportPrefix()); }},
        {"taskExportSuffix", Kind::String, QString(u""_qs), QStringLiteral(";"),
         [](const TodoPreferences &p) { return QVariant(p.taskExportSuffix()); }},
        {"shortcutAddTask", Kind::ShortcutDict, shortcutValue(0, 0xA0000), shortcutValue(17, 0x100000),
         [](const TodoPreferences &p) { return shortcutValue(p.shortcutAddTask()); }},
        {"shortcutShowHideLists", Kind::ShortcutDict, shortcutValue(1, 0xA0000), shortcutValue(std::nullopt),
         [](const TodoPreferences &p) { return shortcutValue(p.shortcutShowHideLists()); }},
    };
    return table;
}

// Integers are compared by value, since getters return different widths. Shortcuts need the strict
// comparison, because their dictionaries hold typed numbers. For the other kinds QVariant's own
// equality is enough; the stored types are checked separately with typedEqual.
bool sameMemoryValue(const Setting &s, const QVariant &actual, const QVariant &expected)
{
    if (s.kind == Kind::Int)
        return actual.toLongLong() == expected.toLongLong();
    if (s.kind == Kind::ShortcutDict)
        return typedEqual(actual, expected);
    return actual == expected;
}

class TodoPreferencesTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so a test starts from a newly constructed
    // object and leaves no settings behind for the next.
    TodoPreferences prefs;
};

} // namespace

TEST_F(TodoPreferencesTest, DefaultsHaveTheirKeysAndEncodings)
{
    // An empty dictionary stands for a first start: no key is present, so each setting has to fall
    // back to its default.
    prefs.loadFromDictionary({});
    const QVariantMap saved = prefs.saveToDictionary();
    for (const Setting &s : settings()) {
        SCOPED_TRACE(s.key);
        // The value in memory and the saved entry are checked apart, because a setting could read
        // correctly and still be written under a wrong key or with a wrong type.
        EXPECT_TRUE(sameMemoryValue(s, s.get(prefs), s.defaultValue)) << describe(s.get(prefs)).toStdString();
        const QVariant expected = stored(s.kind, s.defaultValue);
        EXPECT_TRUE(typedEqual(saved.value(QLatin1String(s.key)), expected))
            << describe(saved.value(QLatin1String(s.key))).toStdString() << " vs "
            << describe(expected).toStdString();
    }
    // Checked by hand because this setting has no row in the table.
    EXPECT_TRUE(prefs.sortByDueDate());
    EXPECT_TRUE(typedEqual(saved.value(u"sortByDueDate"_qs), QVariant(true)));
    EXPECT_EQ(prefs.textColors(), TodoPreferences::defaultTextColors());
    EXPECT_FALSE(prefs.userDefinedDefaultFont().has_value());

    // Everything written is a setting of the table; nothing else appears.
    QSet<QString> expectedKeys = {u"sortByDueDate"_qs};
    for (const Setting &s : settings())
        expectedKeys.insert(QLatin1String(s.key));
    const QStringList savedKeys = saved.keys();
    EXPECT_EQ(QSet<QString>(savedKeys.begin(), savedKeys.end()), expectedKeys);
    // 46 rows plus sortByDueDate make 47. A new setting that is written by default changes this
    // number, and also the one in the test of unknown keys.
    EXPECT_EQ(saved.size(), 47);
}

TEST_F(TodoPreferencesTest, ConstructorLoadsTheDefaults)
{
    // A fresh instance and an explicit reload of the defaults write the same dictionary.
    const QVariantMap fresh = prefs.saveToDictionary();
    // Gives the reload two things to undo: a setting moved off its default and a key that the
    // object keeps only as unknown.
    prefs.loadFromDictionary({{u"markCompletedGray"_qs, false}, {u"someFutureKey"_qs, 1}});
    prefs.loadDefaults();
    EXPECT_TRUE(typedEqual(prefs.saveToDictionary(), fresh));
    EXPECT_TRUE(prefs.otherKeys().isEmpty());
}

TEST_F(TodoPreferencesTest, NonDefaultValuesRoundTrip)
{
    // All at once, so that two settings sharing a key or a field would show.
    QVariantMap input;
    for (const Setting &s : settings()) {
        // Guards the table itself. If a row's other value equalled its default, the checks below
        // would pass even when the entry was ignored.
        ASSERT_FALSE(sameMemoryValue(s, s.otherValue, s.defaultValue)) << s.key;
        input.insert(QLatin1String(s.key), stored(s.kind, s.otherValue));
    }
    prefs.loadFromDictionary(input);
    const QVariantMap saved = prefs.saveToDictionary();
    for (const Setting &s : settings()) {
        SCOPED_TRACE(s.key);
        EXPECT_TRUE(sameMemoryValue(s, s.get(prefs), s.otherValue)) << describe(s.get(prefs)).toStdString();
        // The saved entry must have the type the encoding calls for, not merely an equal number.
        EXPECT_TRUE(typedEqual(saved.value(QLatin1String(s.key)), stored(s.kind, s.otherValue)));
    }
    // A second object loads what the first one wrote, which shows that saving loses nothing that
    // loading needs. The saved sortByDueDate is true, the value a load sets anyway, so the two
    // dictionaries can match in full.
    TodoPreferences again;
    again.loadFromDictionary(saved);
    EXPECT_TRUE(typedEqual(again.saveToDictionary(), saved));
}

TEST_F(TodoPreferencesTest, WrongClassEntriesTakeTheirDefaults)
{
    for (const Setting &s : settings()) {
        // Data is of no setting's class; a string is wrong for numbers, a number for the rest.
        const QVariant otherClass = (s.kind == Kind::String || s.kind == Kind::ShortcutDict)
                                        ? QVariant(qint64(5))
                                        : QVariant(u"1"_qs);
        // Two wrong values are tried per setting: bytes, and a value that would be easy to convert
        // by accident. The text "1" must not turn on a boolean or become the number 1.
        for (const QVariant &wrong : {QVariant(QByteArray("x")), otherClass}) {
            SCOPED_TRACE(std::string(s.key) + " = " + describe(wrong).toStdString());
            // Only this one key is loaded, so the other settings are at their defaults. That
            // matters for the inactive translucent opacity, whose fallback is worked out from the
            // translucent one.
            prefs.loadFromDictionary({{QLatin1String(s.key), wrong}});
            EXPECT_TRUE(sameMemoryValue(s, s.get(prefs), s.defaultValue));
            EXPECT_TRUE(typedEqual(prefs.saveToDictionary().value(QLatin1String(s.key)),
                                   stored(s.kind, s.defaultValue)));
            // A known key with an unusable value is dropped; keeping it among the unknown keys
            // would carry the bad entry into later saves.
            EXPECT_TRUE(prefs.otherKeys().isEmpty());
        }
    }
}

TEST_F(TodoPreferencesTest, NonFiniteFloatsTakeTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Setting &s : settings()) {
        if (s.kind != Kind::Float)
            continue;
        // Non-finite numbers have the right type, so a class check alone would let them through
        // and they need a test of their own.
        for (float bad : {nan, inf, -inf}) {
            SCOPED_TRACE(std::string(s.key) + " = " + std::to_string(bad));
            prefs.loadFromDictionary({{QLatin1String(s.key), bad}});
            EXPECT_EQ(s.get(prefs), s.defaultValue);
        }
    }
}

TEST_F(TodoPreferencesTest, NumbersOfAnyTypeAreAccepted)
{
    // Other writers store booleans and numbers with types of their own choosing.
    prefs.loadFromDictionary({{u"ShowBadge"_qs, qint64(0)},
                              {u"maximumTodoLevel"_qs, 2.0},
                              {u"autoBackupsCount"_qs, quint64(12)},
                              {u"verticalSpacing"_qs, 4.0},
                              {u"activeWindowOpacity"_qs, qint64(1)}});
    // The entries above use types that differ from the setting's own: an integer 0 for a boolean,
    // 2.0 for an integer, an unsigned 12, an integer 1 for an opacity. They must be converted, in
    // contrast to the strings that are refused.
    EXPECT_FALSE(prefs.showBadge());
    EXPECT_EQ(prefs.maximumTodoLevel(), 2);
    EXPECT_EQ(prefs.autoBackupsCount(), 12);
    EXPECT_EQ(prefs.verticalSpacing(), 4.0);
    EXPECT_EQ(prefs.activeWindowOpacity(), 1.0);
}

TEST_F(TodoPreferencesTest, SortByDueDateIsOnAfterEveryLoad)
{
    // The stored false has no effect on loading. The setter does work, and its false is saved, yet
    // loading that same dictionary turns sorting on again, so the choice lasts only until the next
    // load.
    prefs.loadFromDictionary({{u"sortByDueDate"_qs, false}});
    EXPECT_TRUE(prefs.sortByDueDate());
    prefs.setSortByDueDate(false);
    EXPECT_FALSE(prefs.sortByDueDate());
    const QVariantMap saved = prefs.saveToDictionary();
    EXPECT_TRUE(typedEqual(saved.value(u"sortByDueDate"_qs), QVariant(false)));
    prefs.loadFromDictionary(saved);
    EXPECT_TRUE(prefs.sortByDueDate());
}

TEST_F(TodoPreferencesTest, InactiveTranslucentOpacityFollowsTheTranslucentOne)
{
    prefs.loadFromDictionary({{u"translucentWindowOpacity"_qs, 0.5f}});
    // 0.5 is exact in both float and double, so it compares equal without a cast; the derived
    // value below is not, and needs one.
    EXPECT_EQ(prefs.translucentWindowOpacity(), 0.5);
    // With no entry of its own, the inactive opacity is 0.7 times the translucent one, multiplied
    // as floats: about 0.34999999404, where the double product is 0.35. Moving the calculation to
    // double would change the result.
    EXPECT_EQ(prefs.inactiveTranslucentWindowOpacity(), double(0.5f * 0.7f));
    EXPECT_NE(prefs.inactiveTranslucentWindowOpacity(), 0.5 * 0.7); // single precision, not double

    // An entry of its own wins over the derived value, here 0.2 in place of about 0.35.
    prefs.loadFromDictionary({{u"translucentWindowOpacity"_qs, 0.5f},
                              {u"inactiveTranslucentWindowOpacity"_qs, 0.2f}});
    EXPECT_EQ(prefs.inactiveTranslucentWindowOpacity(), double(0.2f));
}

TEST_F(TodoPreferencesTest, LegacyRemovalDelayWinsAndIsNeverWritten)
{
    // The legacy key counts hours and the newer one minutes, and the object holds minutes: a
    // legacy 2 becomes 120 even when the minutes key says 30.
    const QString legacy = u"removeCompletedTasksDelay"_qs;
    const QString minutes = u"removeCompletedTasksMinutes"_qs;
    struct Case {
        const char *name;
        QVariantMap input;
        int expected;
    };
    // The mere presence of the legacy key decides, so a string there still hides the minutes and
    // counts as one hour. A legacy 1.5 is cut to 1 hour, giving 60. Negative values become 0. For
    // 100000000 hours the product is 6000000000 minutes, beyond 32 bits, so the result must be
    // limited and not wrapped.
    const Case cases[] = {
        {"legacy hours over minutes", {{legacy, qint64(2)}, {minutes, qint64(30)}}, 120},
        {"legacy alone", {{legacy, qint64(3)}}, 180},
        {"minutes alone", {{minutes, qint64(45)}}, 45},
        {"legacy of the wrong class still wins, as one hour", {{legacy, u"x"_qs}, {minutes, qint64(30)}}, 60},
        {"legacy as a double", {{legacy, 1.5}}, 60},
        {"negative legacy", {{legacy, qint64(-5)}}, 0},
        {"negative minutes", {{minutes, qint64(-10)}}, 0},
        {"legacy whose minutes overflow 32 bits", {{legacy, qint64(100000000)}},
         TodoPreferences::kMaximumRemoveCompletedTasksDelay},
        {"largest 32-bit legacy", {{legacy, qint64(std::numeric_limits<qint32>::max())}},
         TodoPreferences::kMaximumRemoveCompletedTasksDelay},
        {"minutes whose seconds overflow 32 bits", {{minutes, qint64(std::numeric_limits<qint32>::max())}},
         TodoPreferences::kMaximumRemoveCompletedTasksDelay},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prefs.loadFromDictionary(c.input);
        EXPECT_EQ(prefs.removeCompletedTasksDelay(), c.expected);
        const QVariantMap saved = prefs.saveToDictionary();
        EXPECT_FALSE(saved.contains(legacy));
        // The delay is saved in minutes whichever key it came from, so one load and save moves a
        // legacy setting over to the newer key.
        EXPECT_EQ(saved.value(minutes).toLongLong(), c.expected);
        EXPECT_TRUE(prefs.otherKeys().isEmpty());
    }
    // The limit leaves room for turning the delay into seconds in 32 bits: it can be at most
    // 35791394 minutes, since 2147483647 / 60 is a little over that.
    EXPECT_LE(qint64(TodoPreferences::kMaximumRemoveCompletedTasksDelay) * 60,
              std::numeric_limits<qint32>::max());
}

TEST_F(TodoPreferencesTest, RemovalDelaySetterKeepsTheRange)
{
    // The setter keeps the same range as loading does, so a delay set from code can't be negative
    // or too long either. Both ends of int are tried, where careless arithmetic would wrap.
    const std::pair<int, int> cases[] = {
        {30, 30}, {0, 0}, {-1, 0}, {std::numeric_limits<int>::min(), 0},
        {std::numeric_limits<int>::max(), TodoPreferences::kMaximumRemoveCompletedTasksDelay},
    };
    for (const auto &[value, expected] : cases) {
        prefs.setRemoveCompletedTasksDelay(value);
        EXPECT_EQ(prefs.removeCompletedTasksDelay(), expected) << value;
    }
}

TEST_F(TodoPreferencesTest, LegacyShortcutsWinAndAreNeverWritten)
{
    // A dictionary entry that differs from both the legacy pairs and the defaults, so the result
    // shows which source was used.
    const QVariant modern = shortcutValue(5, 0x100000);
    struct Case {
        const char *name;
        QVariantMap input;
        std::optional<Shortcut> addTask;
        std::optional<Shortcut> showHide;
    };
    // A legacy pair counts only when both its code and its flags are usable numbers; otherwise the
    // dictionary entry is used, and without one the default. The two pairs are read at different
    // widths: 0x100000002 stays whole for add-task, while 0x100000003 is cut to its low 32 bits,
    // 3, for show/hide. NaN is a double but not usable, so that pair is ignored. A missing entry
    // gives the default, but an empty dictionary gives no shortcut.
    const Case cases[] = {
        {"legacy pair over the dictionary",
         {{u"shortcutAddTask.code"_qs, qint64(12)}, {u"shortcutAddTask.flags"_qs, qint64(0x40000)},
          {u"shortcutAddTask"_qs, modern},
          {u"shortcutShowHideLists.code"_qs, qint64(13)}, {u"shortcutShowHideLists.flags"_qs, qint64(0x20000)},
          {u"shortcutShowHideLists"_qs, modern}},
         Shortcut{12, 0x40000}, Shortcut{13, 0x20000}},
        {"add-task pair read unsigned, show/hide pair read as 32 bits",
         {{u"shortcutAddTask.code"_qs, quint64(0x100000002)}, {u"shortcutAddTask.flags"_qs, quint64(0x1000A0000)},
          {u"shortcutShowHideLists.code"_qs, quint64(0x100000003)},
          {u"shortcutShowHideLists.flags"_qs, quint64(0x1000A0000)}},
         Shortcut{0x100000002, 0x1000A0000}, Shortcut{3, 0xA0000}},
        {"doubles are numbers too",
         {{u"shortcutAddTask.code"_qs, 7.0}, {u"shortcutAddTask.flags"_qs, double(0x80000)}},
         Shortcut{7, 0x80000}, Shortcut{1, 0xA0000}},
        {"half a pair is ignored",
         {{u"shortcutAddTask.code"_qs, qint64(12)}, {u"shortcutAddTask"_qs, modern},
          {u"shortcutShowHideLists.flags"_qs, qint64(0x20000)}},
         Shortcut{5, 0x100000}, Shortcut{1, 0xA0000}},
        {"a pair that is not two numbers is ignored",
         {{u"shortcutAddTask.code"_qs, u"12"_qs}, {u"shortcutAddTask.flags"_qs, qint64(0x40000)},
          {u"shortcutShowHideLists.code"_qs, qint64(2)},
          {u"shortcutShowHideLists.flags"_qs, std::numeric_limits<double>::quiet_NaN()}},
         Shortcut{0, 0xA0000}, Shortcut{1, 0xA0000}},
        {"an empty dictionary means no shortcut",
         {{u"shortcutAddTask"_qs, QVariantMap()}, {u"shortcutShowHideLists"_qs, QVariantMap()}},
         std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The static readers are checked next to a full load so that the two ways of reading a
        // shortcut can't drift apart.
        EXPECT_EQ(TodoPreferences::shortcutAddTaskFromDictionary(c.input), c.addTask);
        EXPECT_EQ(TodoPreferences::shortcutShowHideListsFromDictionary(c.input), c.showHide);
        prefs.loadFromDictionary(c.input);
        EXPECT_EQ(prefs.shortcutAddTask(), c.addTask);
        EXPECT_EQ(prefs.shortcutShowHideLists(), c.showHide);
        EXPECT_TRUE(prefs.otherKeys().isEmpty());

        const QVariantMap saved = prefs.saveToDictionary();
        for (const QString &key : {u"shortcutAddTask.code"_qs, u"shortcutAddTask.flags"_qs,
                                   u"shortcutShowHideLists.code"_qs, u"shortcutShowHideLists.flags"_qs})
            EXPECT_FALSE(saved.contains(key)) << key.toStdString();
        // Whatever form the shortcut was read from, it is saved as a dictionary. A cleared
        // shortcut needs an entry too, since a missing key would bring back the default on the
        // next load.
        EXPECT_TRUE(typedEqual(saved.value(u"shortcutAddTask"_qs), shortcutValue(c.addTask)));
        EXPECT_TRUE(typedEqual(saved.value(u"shortcutShowHideLists"_qs), shortcutValue(c.showHide)));
    }
}

TEST_F(TodoPreferencesTest, UnknownKeysAreCarriedThroughWithTheirExactTypes)
{
    // The values are picked to show lost precision or type: the largest quint64 doesn't fit a
    // signed integer, 0.1f and 0.1 differ only by width, and the bytes are given a length because
    // they begin with a zero byte. The containers check that nested types survive as well.
    const QVariantMap unknown = {
        {u"aBool"_qs, true},
        {u"aSigned"_qs, qint64(-42)},
        {u"anUnsigned"_qs, quint64(std::numeric_limits<quint64>::max())},
        {u"aFloat"_qs, 0.1f},
        {u"aDouble"_qs, 0.1},
        {u"aString"_qs, u"Grüße ✓"_qs},
        {u"aDate"_qs, QDateTime(QDate(2020, 2, 29), QTime(12, 30, 15, 250), Qt::UTC)},
        {u"someData"_qs, QByteArray("\x00\x01\xff", 3)},
        {u"anArray"_qs, QVariantList{qint64(1), 1.0f, false, u"x"_qs}},
        {u"aDictionary"_qs, QVariantMap{{u"n"_qs, quint64(7)}, {u"f"_qs, 2.5f}, {u"b"_qs, false}}},
        {u"ShowBadges"_qs, false}, // near a known name, still unknown
    };
    QVariantMap input = unknown;
    // A known key among the unknown ones must go to its setting and stay out of otherKeys;
    // "ShowBadges" checks that names are matched whole.
    input.insert(u"ShowBadge"_qs, false);
    prefs.loadFromDictionary(input);
    EXPECT_TRUE(typedEqual(QVariant(prefs.otherKeys()), QVariant(unknown)));
    EXPECT_FALSE(prefs.showBadge());

    const QVariantMap saved = prefs.saveToDictionary();
    for (auto it = unknown.cbegin(); it != unknown.cend(); ++it)
        EXPECT_TRUE(typedEqual(saved.value(it.key()), it.value())) << it.key().toStdString();
    // The 47 settings written by default and the 11 unknown entries, 58 in all; a clash between
    // the two groups would make the count smaller.
    EXPECT_EQ(saved.size(), 47 + unknown.size());

    // Another load replaces them.
    prefs.loadFromDictionary({{u"other"_qs, qint64(1)}});
    EXPECT_EQ(prefs.otherKeys().keys(), QStringList{u"other"_qs});
    EXPECT_FALSE(prefs.saveToDictionary().contains(u"aBool"_qs));
}

TEST_F(TodoPreferencesTest, TextColorsAreReadButNeverWritten)
{
    const QVariantList legacyInts = {
        qint64(0x000000), qint64(0x606060), qint64(0xA0A0A0), qint64(0xF0F0F0),
        qint64(0xA00000), qint64(0xA000A0), qint64(0x964B00), qint64(0xFFFF00),
        qint64(0x008000), qint64(0x00E000), qint64(0x000080), qint64(0x0000E0),
        qint64(0x0080E0), qint64(0x00C0C0), qint64(0x808000), qint64(0xC0C000)};
    // The same palette with its numbers as doubles must still be recognised, so the comparison has
    // to go by value and not by type.
    QVariantList legacyAsDoubles;
    for (const QVariant &v : legacyInts)
        legacyAsDoubles.append(v.toDouble());
    QVariantList legacyWithOneChanged = legacyInts;
    // Only the last colour is changed, so a comparison that stops early would miss it. The first
    // 15 entries stay equal to the legacy ones, which is why changedColors can also serve the
    // shortened case below.
    legacyWithOneChanged[15] = qint64(0x010203);

    QList<QColor> changedColors;
    for (const QVariant &v : legacyWithOneChanged)
        changedColors.append(colorFromInt(ColorInt(v.toLongLong())));
    const QList<QColor> defaults = TodoPreferences::defaultTextColors();

    struct Case {
        const char *name;
        QVariant value; // invalid: no entry
        bool custom;
        QList<QColor> expected;
    };
    // An array counts as custom when it differs from the legacy palette, whether or not it holds a
    // usable colour. An array with no colours is therefore custom and yet gives the defaults. The
    // unchanged legacy palette is not custom and is replaced by the present defaults.
    const Case cases[] = {
        {"missing", QVariant(), false, defaults},
        {"the legacy palette", legacyInts, false, defaults},
        {"the legacy palette as doubles", legacyAsDoubles, false, defaults},
        {"the legacy palette with one colour changed", legacyWithOneChanged, true, changedColors},
        {"the legacy palette cut short", legacyInts.mid(0, 15), true,
         changedColors.mid(0, 15)},
        {"a palette of its own", QVariantList{qint64(0x112233), quint64(0xABCDEF)}, true,
         {colorFromInt(0x112233), colorFromInt(0xABCDEF)}},
        {"non-numbers in a palette are passed over",
         QVariantList{u"red"_qs, qint64(0x112233), QVariantMap()}, true, {colorFromInt(0x112233)}},
        {"a palette without any colour", QVariantList{u"red"_qs}, true, defaults},
        {"an empty palette", QVariantList(), true, defaults},
        {"not an array", QVariant(u"0x112233"_qs), false, defaults},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap input;
        if (c.value.isValid())
            input.insert(u"textColors"_qs, c.value);
        // An empty array is custom but a missing or non-array entry is not, so the lookup must
        // keep these apart and not turn both into an empty list.
        EXPECT_EQ(TodoPreferences::isTextColorsArrayCustom(TCD::arrayForKey(input, u"textColors"_qs)),
                  c.custom);
        prefs.loadFromDictionary(input);
        EXPECT_EQ(prefs.textColors(), c.expected);
        EXPECT_FALSE(prefs.saveToDictionary().contains(u"textColors"_qs));
        // The key is known though it is not saved, so the palette isn't carried along as an
        // unknown entry: a custom palette lasts until the next save and is then gone from the
        // dictionary.
        EXPECT_TRUE(prefs.otherKeys().isEmpty());
    }
}

TEST_F(TodoPreferencesTest, DefaultTextColorsAreTheTwelveOfThePalette)
{
    const ColorInt expected[] = {0x7E0308, 0xFC0D1B, 0xFC6621, 0xFFFD38, 0xCDFECE, 0x0F7F12,
                                 0x376BFB, 0x0B24FB, 0x030F8D, 0x650965, 0x2B2B2B, 0xFFFFFF};
    const QList<QColor> colors = TodoPreferences::defaultTextColors();
    // Stops the test on a wrong size, because at(i) below must not go past the end of the list.
    ASSERT_EQ(colors.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(intRepresentation(colors.at(i)), expected[i]) << i;
}

TEST_F(TodoPreferencesTest, UserFontIsWrittenOnlyWhenSet)
{
    prefs.loadFromDictionary({});
    EXPECT_FALSE(prefs.saveToDictionary().contains(u"userDefinedDefaultFont"_qs));

    const QString family = u"Liberation Serif"_qs;
    // Without the font installed the family could not be checked reliably. Skipping ends the test
    // here, so the check of an unreadable entry further down doesn't run either.
    if (!QFontDatabase::families().contains(family))
        GTEST_SKIP() << "font not installed";
    // The font is saved as a nested dictionary, and the second object below has to rebuild both
    // family and point size from it.
    prefs.setUserDefinedDefaultFont(QFont(family, 15));
    const QVariantMap saved = prefs.saveToDictionary();
    ASSERT_TRUE(saved.value(u"userDefinedDefaultFont"_qs).canConvert<QVariantMap>());

    TodoPreferences other;
    other.loadFromDictionary(saved);
    ASSERT_TRUE(other.userDefinedDefaultFont().has_value());
    EXPECT_EQ(other.userDefinedDefaultFont()->family(), family);
    EXPECT_EQ(other.userDefinedDefaultFont()->pointSizeF(), 15.0);

    // An unreadable entry means no font, and it is not written back.
    other.loadFromDictionary({{u"userDefinedDefaultFont"_qs, u"Helvetica"_qs}});
    EXPECT_FALSE(other.userDefinedDefaultFont().has_value());
    EXPECT_FALSE(other.saveToDictionary().contains(u"userDefinedDefaultFont"_qs));
}

TEST_F(TodoPreferencesTest, WideValuesAreWrittenAs32BitNumbers)
{
    // The setter takes a wider number than the file keeps: 0x100000002 loses its upper half and is
    // saved as 2. The loaded value is then 2 as well, so such a number doesn't survive a save.
    prefs.setBackgroundColorsMode(0x100000002);
    prefs.setUserBackgroundColor(kColorNotSet);
    const QVariantMap saved = prefs.saveToDictionary();
    EXPECT_EQ(saved.value(u"backgroundColorMode"_qs).toLongLong(), 2);
    // The marker for an unset colour is written as -1, and loading must turn that back into the
    // same marker and not into a colour.
    EXPECT_EQ(saved.value(u"userBackgroundColor"_qs).toLongLong(), -1);
    prefs.loadFromDictionary(saved);
    EXPECT_EQ(prefs.backgroundColorsMode(), 2);
    EXPECT_EQ(prefs.userBackgroundColor(), kColorNotSet);
}

TEST(TodoPreferencesKeys, KnownKeysInTheirOrder)
{
    // The order is part of the check, so inserting a key in the middle means changing this list
    // too. The 50 names are the table's 46 and sortByDueDate, plus three that a default save
    // leaves out: removeCompletedTasksDelay, textColors and userDefinedDefaultFont.
    const QStringList expected = {
        "markCompletedStrikeout", "markCompletedGray", "moveCompletedToBottom", "moveUrgentTaskUp",
        "removeCompletedTasks", "removeCompletedTasksDelay", "activeWindowOpacity", "inactiveWindowOpacity",
        "translucentWindowOpacity", "inactiveTranslucentWindowOpacity", "userBackgroundColor", "backgroundColorMode",
        "reminderSound", "taskExportPrefix", "taskExportSuffix", "taskExportCompleted",
        "taskExportAddNumbers", "taskExportAddTitle", "printWithCheckboxes", "addToSystemMenu",
        "activateOnWake", "drawRedLines", "drawBlueLines", "coloredSystemIcon",
        "hideDockIcon", "returnKeyAddsTodo", "statusItemLeftClickUnhides", "statusItemDoubleClickAddsTodo",
        "autoBackupsCount", "showListsOnAllSpaces", "automaticHeightCalculation", "shortcutShowHideLists",
        "shortcutAddTask", "hideOnEscape", "hideAfterStart", "removeCompletedTasksMinutes",
        "statusItemDoubleClickAddsTodoList", "textColors", "taskExportNoEmptyLine", "ShowBadge",
        "ShowUrgentOnly", "ShowFromClosedLists", "disableSpellchecking", "shouldUnrollWhenMouseOver",
        "userDefinedDefaultFont", "verticalSpacing", "sortByDueDate", "moveRepeatingTaskDown",
        "maximumTodoLevel", "shouldSyncWithICloud",
    };
    EXPECT_EQ(TodoPreferences::knownKeys().size(), 50);
    EXPECT_EQ(TodoPreferences::knownKeys(), expected);

    // Every key the table reads is known, so no setting is ever mistaken for an unknown key.
    for (const Setting &s : settings())
        EXPECT_TRUE(TodoPreferences::knownKeys().contains(QLatin1String(s.key))) << s.key;
}

TEST(TodoPreferencesInstance, IsTheLatestLivingOne)
{
    EXPECT_EQ(TodoPreferences::prefs(), nullptr);
    {
        TodoPreferences first;
        EXPECT_EQ(TodoPreferences::prefs(), &first);
        EXPECT_EQ(first.reminderSound(), u"Submarine"_qs);
    }
    EXPECT_EQ(TodoPreferences::prefs(), nullptr);
    // Created on the heap so that its end can be placed by hand, after the inner object is gone.
    auto *outer = new TodoPreferences;
    {
        TodoPreferences inner;
        EXPECT_EQ(TodoPreferences::prefs(), &inner);
    }
    // Only the latest object is remembered, with no stack of earlier ones: when the inner object
    // is destroyed, prefs() gives null although outer still lives. Deleting outer afterwards must
    // leave it null too.
    EXPECT_EQ(TodoPreferences::prefs(), nullptr);
    delete outer;
    EXPECT_EQ(TodoPreferences::prefs(), nullptr);
}

namespace {

// Fixture for the static accessors. Their file path is shared by the whole process, so it is set
// before a test and reset after it; tests that change the path must not run at the same time in
// one process.
class TodoPreferencesSettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test writes to a path in a
        // folder that was not created.
        ASSERT_TRUE(dir.isValid());
        // The two folders in this path don't exist yet, so storing the first value also shows that
        // they are created when needed.
        path = dir.filePath(u"config/Quilora/Quilora.plist"_qs);
        TodoPreferences::setSettingsFilePath(path);
    }
    void TearDown() override { TodoPreferences::setSettingsFilePath(QString()); }

    // Reads the plist directly and not through the accessors, so a value held only in memory would
    // be noticed. A missing file and an unreadable one both come back as an empty map.
    QVariantMap fileContents() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return plist::read(file.readAll()).value_or(QVariant()).toMap();
    }

    // The folder and its contents are deleted with the fixture, after TearDown has already moved
    // the shared path away from it.
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(TodoPreferencesSettingsFileTest, StandardLocationIsInTheConfigFolder)
{
    // Clearing the path selects the standard location. Only the path is asked for here, so the
    // user's real settings file is neither read nor written.
    TodoPreferences::setSettingsFilePath(QString());
    const QString standard = TodoPreferences::settingsFilePath();
    EXPECT_TRUE(standard.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    EXPECT_TRUE(standard.endsWith(u"/Quilora/Quilora.plist"_qs));
    TodoPreferences::setSettingsFilePath(path);
    EXPECT_EQ(TodoPreferences::settingsFilePath(), path);
}

TEST_F(TodoPreferencesSettingsFileTest, ValuesKeepTheirTypes)
{
    // Signed, unsigned, float and double each appear, since the file has to tell them apart. The
    // byte array is given its length, 8 + 1 + 4 = 13, because it would otherwise end at the zero
    // byte in the middle.
    const QVariant values[] = {
        QVariant(true),
        QVariant(qint64(-7)),
        QVariant(quint64(std::numeric_limits<quint64>::max())),
        QVariant(2.5),
        QVariant(0.5f),
        QVariant(u"text ✓"_qs),
        QVariant(QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59), Qt::UTC)),
        QVariant(QByteArray("bookmark\0data", 13)),
        QVariant(QVariantMap{{u"warnOnQuit"_qs, false}, {u"n"_qs, qint64(3)}}),
        QVariant(QVariantList{u"a"_qs, qint64(1)}),
    };
    for (const QVariant &value : values) {
        SCOPED_TRACE(describe(value).toStdString());
        // The same key is reused, so each turn also replaces a value of another type. The fallback
        // "none" on the next line is not among the values, so a lost entry can't pass for a stored
        // one.
        TodoPreferences::setDefaultsValue(value, u"someKey"_qs);
        EXPECT_TRUE(typedEqual(TodoPreferences::getDefaultsValueForKey(u"someKey"_qs, u"none"_qs), value));
        // Written at once, so a fresh reader of the file sees it.
        EXPECT_TRUE(typedEqual(fileContents().value(u"someKey"_qs), value));
    }
}

TEST_F(TodoPreferencesSettingsFileTest, MissingAndRemovedKeysGiveTheDefault)
{
    // No file exists at this point, so a missing file is treated like a missing key. Without a
    // given default the answer is an invalid QVariant, which callers can tell from a stored value.
    EXPECT_EQ(TodoPreferences::getDefaultsValueForKey(u"LastBackupTime"_qs, qint64(9)), QVariant(qint64(9)));
    EXPECT_FALSE(TodoPreferences::getDefaultsValueForKey(u"LastBackupTime"_qs).isValid());

    TodoPreferences::setDefaultsValue(u"x"_qs, u"a"_qs);
    TodoPreferences::setDefaultsValue(u"y"_qs, u"b"_qs);
    // Storing an invalid QVariant removes the key; the other key has to stay in the file.
    TodoPreferences::setDefaultsValue(QVariant(), u"a"_qs);
    EXPECT_EQ(TodoPreferences::getDefaultsValueForKey(u"a"_qs, u"gone"_qs), QVariant(u"gone"_qs));
    EXPECT_EQ(fileContents().keys(), QStringList{u"b"_qs});
}

TEST_F(TodoPreferencesSettingsFileTest, BoolsAreReadFromNumbersOnly)
{
    struct Case {
        const char *name;
        QVariant stored;
        bool defValue;
        bool expected;
    };
    // Nonzero numbers are true: 1 << 40 has only zeros in its low 32 bits and 0.5 would be cut to
    // 0, so converting either to int first would give false. Strings and dates are not interpreted
    // at all, and the default is returned even for "YES" or "NO".
    const Case cases[] = {
        {"missing", QVariant(), true, true},
        {"true", QVariant(true), false, true},
        {"false", QVariant(false), true, false},
        {"zero", QVariant(qint64(0)), true, false},
        {"two", QVariant(qint64(2)), false, true},
        {"unsigned", QVariant(quint64(1) << 40), false, true},
        {"a half", QVariant(0.5), false, true},
        {"a string", QVariant(u"YES"_qs), false, false},
        {"a string, default on", QVariant(u"NO"_qs), true, true},
        {"a date", QVariant(QDateTime::currentDateTimeUtc()), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // For the missing case the stored value is invalid, which removes the key and leaves the
        // default to answer.
        TodoPreferences::setDefaultsValue(c.stored, u"flag"_qs);
        EXPECT_EQ(TodoPreferences::getDefaultsBoolForKey(u"flag"_qs, c.defValue), c.expected);
    }
    TodoPreferences::setDefaultsBool(true, u"flag"_qs);
    // The setter must write a real boolean and not the number 1, which would read back as true
    // just the same.
    EXPECT_TRUE(typedEqual(fileContents().value(u"flag"_qs), QVariant(true)));
    EXPECT_TRUE(TodoPreferences::getDefaultsBoolForKey(u"flag"_qs, false));
}

TEST_F(TodoPreferencesSettingsFileTest, DamagedFileReadsAsEmpty)
{
    // The damaged file is written with plain QFile, which doesn't create folders, so the path has
    // to be made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Three kinds of damage: a binary plist that ends just after its header, XML that breaks off
    // inside a dictionary, and a text in another format. The last one even names x, yet x must
    // still give the default.
    for (const QByteArray &garbage : {QByteArray("bplist00\x01\x02", 10), QByteArray("<plist><dict><key>"),
                                      QByteArray("[General]\nx=1\n")}) {
        SCOPED_TRACE(garbage.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
        // Closing flushes the bytes to disk; without it the accessors could read a file that is
        // still empty.
        file.close();
        EXPECT_EQ(TodoPreferences::getDefaultsValueForKey(u"x"_qs, qint64(5)), QVariant(qint64(5)));
        EXPECT_TRUE(TodoPreferences::getDefaultsBoolForKey(u"x"_qs, true));
    }
    // Storing a value afterwards leaves a readable file.
    TodoPreferences::setDefaultsValue(qint64(3), u"x"_qs);
    // Storing replaces the damaged contents with a new dictionary, so one bad file doesn't block
    // later writes, but nothing of the old contents is recovered.
    EXPECT_TRUE(typedEqual(fileContents().value(u"x"_qs), QVariant(qint64(3))));
}
