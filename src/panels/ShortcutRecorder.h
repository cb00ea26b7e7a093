#pragma once

#include "platform/Shortcut.h"

#include <QKeyCombination>
#include <QWidget>
#include <functional>
#include <optional>

// A control that records a global shortcut in its stored form. Click it (or give it the keyboard)
// and press the combination; Backspace or Delete clears it, Escape gives up. Combinations without
// Ctrl, Alt or Super (function keys aside), keys the stored form cannot hold and combinations the
// program's menus already use are refused with the beep.
class ShortcutRecorder : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget *parent = nullptr);

    enum class Outcome { Record, Clear, Cancel, Refuse, Wait };
    struct Interpretation {
        Outcome outcome = Outcome::Wait;
        std::optional<Shortcut> shortcut;
    };
    // What a key press means while recording; `taken` says which combinations are in use.
    static Interpretation interpret(QKeyCombination combination,
                                    const std::function<bool(const Shortcut &)> &taken);

    std::optional<Shortcut> shortcut() const { return m_shortcut; }
    // Shows a value without reporting it.
    void setShortcut(const std::optional<Shortcut> &shortcut);
    // Shown in place of the keys while not recording (the desktop's own trigger); empty: the keys.
    void setShownText(const QString &text);
    void setTakenCheck(std::function<bool(const Shortcut &)> taken) { m_taken = std::move(taken); }
    bool isRecording() const { return m_recording; }
    // Takes the keyboard and waits for the combination, as a click does.
    void startRecording(Qt::FocusReason reason = Qt::OtherFocusReason);
    QString text() const;

signals:
    // The user recorded a new value or cleared it.
    void valueChanged(const std::optional<Shortcut> &shortcut);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QSize sizeHint() const override;

private:
    // Repaints, and tells assistive technology of the text shown.
    void textChanged();

    std::optional<Shortcut> m_shortcut;
    QString m_shownText;
    std::function<bool(const Shortcut &)> m_taken;
    bool m_recording = false;
};
