#pragma once

#include <QObject>
#include <QSet>

class QKeyEvent;

// Lets a window take only keys pressed while it is shown: a key the keyboard repeats because it
// is held, and the release of a key pressed before the window appeared, are swallowed. A repeat
// is told by Qt, or by its press coming at the very moment of the key's release (X repeats a key
// as such a pair, which Qt cannot always see as one when it reads the release). An alarm
// that opens while a key is held (the Return that dismissed the alarm before it) must not be
// answered by that key. Install it on the window and on every widget that takes the keyboard
// there; call reset() when the window appears.
class FreshKeyFilter : public QObject
{
    Q_OBJECT
public:
    explicit FreshKeyFilter(QObject *parent = nullptr);

    void reset()
    {
        m_pressed.clear();
        m_last = Decided();
        m_lastRelease = Decided();
    }
    // Whether the key event may reach the window (the decision, apart from Qt's events); the
    // timestamp is the window system's, in milliseconds.
    bool admits(bool press, int key, bool autoRepeat, quint64 timestamp);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<int> m_pressed; // pressed since reset(), not yet released
    // The last event decided: it reaches the focused widget's parents too, as the same event.
    struct Decided {
        int type = 0;
        int key = 0;
        quint64 timestamp = 0;
        bool admitted = false;
    };
    Decided m_last;
    Decided m_lastRelease; // the key and time of the last release
};
