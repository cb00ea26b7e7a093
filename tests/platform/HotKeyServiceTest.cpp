/*
 * Checks global shortcuts at two levels. The ShortcutKeys tests are pure table and bit checks:
 * stored key code and flags to Qt combinations, X11 keysyms and modifier masks, and back where a
 * way back exists. The X11HotKeyTest cases use a real X server instead: each starts a private
 * Xvfb, runs a helper program on it, sends that program line commands and types keys with xdotool.
 * The helper prints a line when a shortcut fires, and the tests read those lines in order to learn
 * what fired and what did not.
 */
#include "platform/HotKeyService.h"
#include "platform/ShortcutKeys.h"
#include "PrivateDisplay.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace ShortcutKeys;

// ---- The conversion table -------------------------------------------------------------------

struct KeyCase {
    Shortcut stored;
    QKeyCombination qt;
    quint32 keysym;
};

// Modifiers change names on the way: CommandFlag becomes Qt's ControlModifier, ControlFlag becomes
// MetaModifier and OptionFlag becomes AltModifier. 0xA0000 is ShiftFlag and OptionFlag together.
// Keypad keys carry KeypadModifier, which is what separates keypad 1 (0x53) from the digit row on
// the way back.
TEST(ShortcutKeysTest, StoredFormToQtAndX11)
{
    const KeyCase cases[] = {
        // The two default shortcuts: Shift+Option with A and S.
        {{0x00, 0xA0000}, QKeyCombination(Qt::ShiftModifier | Qt::AltModifier, Qt::Key_A), 'a'},
        {{0x01, 0xA0000}, QKeyCombination(Qt::ShiftModifier | Qt::AltModifier, Qt::Key_S), 's'},
        {{0x11, CommandFlag | ShiftFlag}, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T), 't'},
        {{0x06, ControlFlag}, QKeyCombination(Qt::MetaModifier, Qt::Key_Z), 'z'},
        {{0x1D, CommandFlag}, QKeyCombination(Qt::ControlModifier, Qt::Key_0), '0'},
        {{0x17, CommandFlag}, QKeyCombination(Qt::ControlModifier, Qt::Key_5), '5'},
        {{0x32, OptionFlag}, QKeyCombination(Qt::AltModifier, Qt::Key_QuoteLeft), '`'},
        {{0x24, CommandFlag}, QKeyCombination(Qt::ControlModifier, Qt::Key_Return), 0xff0d},
        {{0x31, ControlFlag | OptionFlag}, QKeyCombination(Qt::MetaModifier | Qt::AltModifier, Qt::Key_Space), 0x20},
        {{0x33, CommandFlag}, QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace), 0xff08},
        {{0x75, CommandFlag}, QKeyCombination(Qt::ControlModifier, Qt::Key_Delete), 0xffff},
        {{0x35, OptionFlag}, QKeyCombination(Qt::AltModifier, Qt::Key_Escape), 0xff1b},
        {{0x30, OptionFlag}, QKeyCombination(Qt::AltModifier, Qt::Key_Tab), 0xff09},
        {{0x7E, CommandFlag}, QKeyCombination(Qt::ControlModifier, Qt::Key_Up), 0xff52},
        {{0x7B, CommandFlag}, QKeyCombination(Qt::ControlModifier, Qt::Key_Left), 0xff51},
        {{0x7A, 0}, QKeyCombination(Qt::NoModifier, Qt::Key_F1), 0xffbe},
        {{0x60, 0}, QKeyCombination(Qt::NoModifier, Qt::Key_F5), 0xffc2},
        {{0x6F, ShiftFlag}, QKeyCombination(Qt::ShiftModifier, Qt::Key_F12), 0xffc9},
        {{0x5A, 0}, QKeyCombination(Qt::NoModifier, Qt::Key_F20), 0xffd1},
        {{0x53, CommandFlag}, QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_1), 0xffb1},
        {{0x4C, OptionFlag}, QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_Enter), 0xff8d},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "key code " << c.stored.keyCode);
        EXPECT_EQ(toQt(c.stored), c.qt);
        EXPECT_EQ(fromQt(c.qt), c.stored);
        EXPECT_EQ(toKeysym(c.stored.keyCode), c.keysym);
    }
}

TEST(ShortcutKeysTest, EveryKnownKeyCodeRoundTripsThroughQt)
{
    int known = 0;
    // Walks all 128 codes so that the Qt and keysym tables must agree on which ones are known; a
    // key present in only one of them fails here.
    for (qint64 code = 0; code < 0x80; ++code) {
        const Shortcut stored{code, CommandFlag | OptionFlag};
        if (const auto qt = toQt(stored)) {
            ++known;
            EXPECT_EQ(fromQt(*qt), stored) << "key code " << code;
            EXPECT_NE(toKeysym(code), 0u) << "key code " << code;
        } else {
            EXPECT_EQ(toKeysym(code), 0u) << "key code " << code;
        }
    }
    // The terms add up to 99. The loop alone would accept a key missing from both tables, so the
    // total catches that.
    EXPECT_EQ(known, 26 + 10 + 11 + 11 + 4 + 20 + 17);
}

TEST(ShortcutKeysTest, QtKeysWithoutStoredForm)
{
    EXPECT_FALSE(fromQt(QKeyCombination(Qt::ControlModifier, Qt::Key_Control)));
    EXPECT_FALSE(fromQt(QKeyCombination(Qt::NoModifier, Qt::Key_Eacute)));
    EXPECT_FALSE(fromQt(QKeyCombination(Qt::NoModifier, Qt::Key_Exclam))) << "without Shift it is no digit";
    EXPECT_FALSE(toQt({0x7F, CommandFlag})) << "unknown key code";
    EXPECT_FALSE(toQt({-1, 0}));
}

TEST(ShortcutKeysTest, ShiftedSymbolsNameTheirKey)
{
    // With Shift held, Qt may report the symbol produced instead of the key pressed: Shift+1 on a
    // US layout arrives as Key_Exclam and must lead back to code 0x12. Shift+Tab likewise arrives
    // as Key_Backtab.
    const struct {
        Qt::Key reported;
        qint64 keyCode;
    } cases[] = {{Qt::Key_Exclam, 0x12}, {Qt::Key_ParenRight, 0x1D}, {Qt::Key_Question, 0x2C},
                 {Qt::Key_Plus, 0x18},   {Qt::Key_Backtab, 0x30},    {Qt::Key_AsciiTilde, 0x32}};
    for (const auto &c : cases) {
        EXPECT_EQ(fromQt(QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, c.reported)),
                  (Shortcut{c.keyCode, ShiftFlag | CommandFlag}))
            << c.reported;
    }
    EXPECT_EQ(fromQt(QKeyCombination(Qt::ShiftModifier | Qt::KeypadModifier, Qt::Key_Plus)),
              (Shortcut{0x45, ShiftFlag}))
        << "the keypad plus stays the keypad plus";
}

TEST(ShortcutKeysTest, OtherStoredBitsAreIgnored)
{
    // Bits 16 and 23 lie outside the four flags in use. They must drop out of the result rather
    // than make the conversion fail.
    constexpr qint64 capsLockFlag = qint64(1) << 16, functionFlag = qint64(1) << 23;
    EXPECT_EQ(toQt({0x11, CommandFlag | capsLockFlag | functionFlag}),
              QKeyCombination(Qt::ControlModifier, Qt::Key_T));
    EXPECT_EQ(toX11Modifiers(CommandFlag | capsLockFlag, X11ModifierMap{}), X11Control);
}

TEST(ShortcutKeysTest, DisplayText)
{
    EXPECT_EQ(displayText({0x11, CommandFlag | ShiftFlag}), QStringLiteral("Ctrl+Shift+T"));
    EXPECT_EQ(displayText({0x00, 0xA0000}), QStringLiteral("Alt+Shift+A"));
    EXPECT_EQ(displayText({0x53, CommandFlag}), QStringLiteral("Ctrl+1"));
    EXPECT_EQ(displayText({0x7F, CommandFlag}), QString());
}

TEST(ShortcutKeysTest, SafeForGlobalGrab)
{
    // Shift alone does not make a letter acceptable, because it is part of ordinary typing.
    // Function keys pass without a modifier since they type no text.
    const struct {
        Shortcut shortcut;
        bool safe;
    } cases[] = {
        {{0x00, 0xA0000}, true},
        {{0x11, CommandFlag}, true},
        {{0x11, ControlFlag}, true},
        {{0x00, 0}, false},          // plain "a" would be taken from every program
        {{0x00, ShiftFlag}, false},  // so would "A"
        {{0x24, 0}, false},          // Return
        {{0x60, 0}, true},           // F5
        {{0x60, ShiftFlag}, true},
        {{0x7F, CommandFlag}, false}, // unknown key
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSafeForGlobalGrab(c.shortcut), c.safe) << c.shortcut.keyCode << " " << c.shortcut.modifierFlags;
}

TEST(ShortcutKeysTest, X11ModifiersAndLockCombinations)
{
    const X11ModifierMap usual;                        // Alt Mod1, Super Mod4, Num Lock Mod2
    // The values are the masks for Alt, Super, Num Lock and Scroll Lock in that order; zero means
    // that the server has no modifier bit for it.
    const X11ModifierMap withScroll{0x08, 0x40, 0x10, 0x80};
    const X11ModifierMap noSuper{0x08, 0, 0x10, 0};

    EXPECT_EQ(toX11Modifiers(ShiftFlag | OptionFlag, usual), quint16(0x01 | 0x08));
    EXPECT_EQ(toX11Modifiers(CommandFlag | ControlFlag, usual), quint16(0x04 | 0x40));
    EXPECT_EQ(toX11Modifiers(0, usual), quint16(0));
    // An empty result differs from the 0 above: 0 is a valid mask without modifiers, while empty
    // means the shortcut cannot be expressed. Dropping Super silently would grab the bare key.
    EXPECT_FALSE(toX11Modifiers(ControlFlag, noSuper)) << "Super has no modifier bit";

    // X11 matches a grab against the exact modifier state, lock bits included, so one grab is
    // needed for each subset of the lock keys: Caps 0x02 and Num 0x10 give 4 masks, and adding
    // Scroll 0x80 gives 8.
    EXPECT_EQ(lockCombinations(usual), (QList<quint16>{0, 0x02, 0x10, 0x12}));
    EXPECT_EQ(lockCombinations(withScroll),
              (QList<quint16>{0, 0x02, 0x10, 0x12, 0x80, 0x82, 0x90, 0x92}));

    // Num Lock and Caps Lock lit, plus a pointer button held: only Ctrl+Shift count.
    EXPECT_EQ(significantModifiers(0x01 | 0x02 | 0x04 | 0x10 | 0x100, usual), quint16(0x05));
    // Bit 0x80 is dropped because this map assigns it to Scroll Lock, which leaves only Alt's
    // 0x08.
    EXPECT_EQ(significantModifiers(0x80 | 0x08, withScroll), quint16(0x08));
}

TEST(HotKeyServiceTest, UnavailableWithoutX11)
{
    // The test executables run on the offscreen platform.
    std::unique_ptr<HotKeyService> service = HotKeyService::create();
    EXPECT_FALSE(service->isAvailable());
    EXPECT_FALSE(service->registerHotKey(QStringLiteral("add"), {0x11, CommandFlag}, [] {}));
    // Both calls must also be harmless when nothing was ever registered.
    service->unregisterHotKey(QStringLiteral("add"));
    service->unregisterAll();
}

// ---- Grabs on a real X server ---------------------------------------------------------------

// The probe program runs the service on the xcb platform of a private Xvfb display; xdotool types.
class Probe
{
public:
    explicit Probe(const QString &display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        // Sends the helper's stderr straight to the test's own, so that diagnostics stay visible
        // and standard output carries only protocol lines.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QUILORA_BIN_DIR "/hotkey_probe"), {});
    }
    // Closing the write channel gives the helper end-of-file on its input, its cue to quit. If it
    // has not finished within five seconds it is killed, and the last wait lets QProcess collect
    // it before the member is destroyed.
    ~Probe()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

    // The output lines up to and including the first line that equals `line`.
    QStringList readUntil(const QString &line)
    {
        QStringList seen;
        // qWaitFor runs the event loop, which QProcess needs to receive output. The lambda returns
        // as soon as the wanted line is read, so later lines stay buffered for the next call.
        const bool found = QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine()) {
                    seen.append(QString::fromUtf8(m_process.readLine()).trimmed());
                    if (seen.last() == line)
                        return true;
                }
                // Ends the wait early once the helper has exited instead of sitting out the 15
                // seconds. That makes found true without the line, which is why the check below
                // also compares the last line seen.
                return m_process.state() == QProcess::NotRunning;
            },
            15000);
        EXPECT_TRUE(found && !seen.isEmpty() && seen.last() == line)
            << "waiting for \"" << qPrintable(line) << "\", saw: " << qPrintable(seen.join(u" | "));
        return seen;
    }
    QStringList send(const QString &command, const QString &answer)
    {
        m_process.write(command.toUtf8() + '\n');
        return readUntil(answer);
    }
    // Takes exactly one line as the answer, so earlier "fired" lines must have been read before
    // this is called. A trailing " 1" means the grab succeeded and is the return value; a missing
    // or foreign answer fails the test and returns false.
    bool registerKey(const QString &id, qint64 keyCode, qint64 flags)
    {
        const QString command = QStringLiteral("register %1 %2 %3").arg(id).arg(keyCode).arg(flags);
        m_process.write(command.toUtf8() + '\n');
        const bool found = QTest::qWaitFor([&] { return m_process.canReadLine(); }, 15000);
        const QString answer = found ? QString::fromUtf8(m_process.readLine()).trimmed() : QString();
        EXPECT_TRUE(answer.startsWith(QStringLiteral("registered ") + id)) << qPrintable(answer);
        return answer.endsWith(u" 1");
    }

private:
    QProcess m_process;
};

class X11HotKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does,
        // then with an empty probe.
        for (const char *tool : {"Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
        display = privatedisplay::start(m_xvfb, {"-screen", "0", "800x600x24", "-nolisten", "tcp"}, 60000);
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
        probe = std::make_unique<Probe>(display);
        // Waiting for this line keeps the tests from sending commands or keys before the helper is
        // running.
        probe->readUntil(QStringLiteral("ready"));
    }
    void TearDown() override
    {
        // The helper is a client of the X server, so it must exit before the server is stopped;
        // otherwise it would lose its display while still running.
        probe.reset();
        privatedisplay::stop(m_xvfb);
    }

    // xdotool presses and releases the given keys in list order. The ASSERT macros only leave this
    // helper, so the calling test carries on after a failure.
    void type(const QStringList &keys)
    {
        QProcess xdotool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        xdotool.setProcessEnvironment(env);
        xdotool.start(QStringLiteral("xdotool"), QStringList{"key"} + keys);
        ASSERT_TRUE(xdotool.waitForFinished(15000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    QString display;
    std::unique_ptr<Probe> probe;

private:
    QProcess m_xvfb;
};

TEST_F(X11HotKeyTest, FiresWithAndWithoutLockKeys)
{
    ASSERT_TRUE(probe->registerKey("add", 0x11, CommandFlag | ShiftFlag));
    type({"ctrl+shift+t"});
    probe->readUntil("fired add");
    for (const char *lock : {"Num_Lock", "Caps_Lock"}) {
        // The lock key is tapped before and after the shortcut, so it is lit only for that press
        // and the next round starts with it off again.
        type({lock, "ctrl+shift+t", lock});
        probe->readUntil("fired add");
    }
}

TEST_F(X11HotKeyTest, ModifiersMapAndMustMatchExactly)
{
    ASSERT_TRUE(probe->registerKey("add", 0x11, CommandFlag | ShiftFlag));
    ASSERT_TRUE(probe->registerKey("option", 0x00, 0xA0000));
    ASSERT_TRUE(probe->registerKey("control", 0x60, ControlFlag));
    // Key events are handled in order, so a wrong firing would show before the right one.
    type({"ctrl+t", "ctrl+shift+alt+t", "t", "alt+shift+a"});
    // Of the four presses only the last matches a registration: the others lack Shift, add Alt or
    // have no modifiers. readUntil returns all the lines it passed, so a wrong "fired add" would
    // be in the list.
    EXPECT_FALSE(probe->readUntil("fired option").contains("fired add"));
    // The stored Control modifier corresponds to Super on X11, so this must fire the F5
    // registration made with ControlFlag.
    type({"super+F5"});
    probe->readUntil("fired control");
}

TEST_F(X11HotKeyTest, UnregisteredShortcutsStopFiring)
{
    ASSERT_TRUE(probe->registerKey("add", 0x11, CommandFlag | ShiftFlag));
    ASSERT_TRUE(probe->registerKey("show", 0x01, CommandFlag | ShiftFlag));
    probe->send("unregister add", "unregistered add");
    type({"ctrl+shift+t", "ctrl+shift+s"});
    // The second shortcut serves as a marker: once its line arrives, the earlier press has been
    // handled, so no timeout is needed to prove that nothing fired.
    EXPECT_FALSE(probe->readUntil("fired show").contains("fired add"));

    probe->send("unregisterAll", "unregisteredAll");
    ASSERT_TRUE(probe->registerKey("again", 0x11, CommandFlag | ShiftFlag))
        << "released grabs can be taken again";
    type({"ctrl+shift+s", "ctrl+shift+t"});
    // Only "again" is registered now. The Ctrl+Shift+S typed first would show up before the marker
    // if its grab had outlived unregisterAll.
    EXPECT_FALSE(probe->readUntil("fired again").contains("fired show"));
}

TEST_F(X11HotKeyTest, RefusedRegistrations)
{
    ASSERT_TRUE(probe->registerKey("add", 0x11, CommandFlag | ShiftFlag));
    // The same combination under a second id is refused even within one program, so a key press
    // leads to one id.
    EXPECT_FALSE(probe->registerKey("same", 0x11, CommandFlag | ShiftFlag));
    EXPECT_FALSE(probe->registerKey("plain", 0x00, 0));
    EXPECT_FALSE(probe->registerKey("unknown", 0x7F, CommandFlag));
    EXPECT_TRUE(probe->registerKey("function", 0x60, 0));

    // Re-registering an id replaces its shortcut.
    ASSERT_TRUE(probe->registerKey("add", 0x01, CommandFlag | ShiftFlag));
    type({"ctrl+shift+t", "ctrl+shift+s", "F5"});
    // The exact list proves the replacement: Ctrl+Shift+T, the old combination of "add", fires
    // nothing, Ctrl+Shift+S fires it once, and F5 closes the sequence.
    EXPECT_EQ(probe->readUntil("fired function"), (QStringList{"fired add", "fired function"}));

    // A combination another program holds is refused.
    Probe other(display);
    other.readUntil("ready");
    // X11 lets only one client hold a given key and modifier grab, so the second helper has to
    // take it first. It is a local object and therefore exits at the end of the test body, before
    // TearDown stops the server.
    ASSERT_TRUE(other.registerKey("first", 0x0E, CommandFlag | OptionFlag));
    EXPECT_FALSE(probe->registerKey("second", 0x0E, CommandFlag | OptionFlag));
}

} // namespace
