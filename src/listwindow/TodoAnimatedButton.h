#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QGraphicsOpacityEffect>
#include <QWidget>
class TodoAnimatedButton;

// Lets a button's owner veto showing it and prepare it just before it fades in.
class TodoAnimatedButtonDelegate
{
public:
    virtual ~TodoAnimatedButtonDelegate() = default;
    virtual bool shouldDisplayButton() = 0;
    virtual void buttonWillAppear(TodoAnimatedButton *button) { Q_UNUSED(button); }
};

// A button shown and hidden with a delayed fade. Its owner asks with performShowing and
// performHiding; the button waits a short delay, asks its delegate, fades, and retries requests
// that arrive while a fade runs. Delays and fade ends are scheduler requests, so they follow the
// program's clock (and a test's manual clock).
//
// The state lives here; what shows it is either a widget given with setWidget (hidden, and drawn
// with the button's alpha) or a painter that reads isHidden() and alphaValue() and repaints on
// changed(). The delegate is a plain pointer: the owner that is the delegate also owns the button.
class TodoAnimatedButton : public QObject
{
    Q_OBJECT
public:
    explicit TodoAnimatedButton(QObject *parent = nullptr);
    ~TodoAnimatedButton() override;

    void setWidget(QWidget *widget);
    QWidget *widget() const { return m_widget.data(); }

    bool isAnimationInProgress() const { return m_isAnimationInProgress; }
    bool isVisible() const { return m_isVisible; } // faded in and not yet faded out
    double hidingAnimationDuration() const { return m_hidingAnimationDuration; }
    void setHidingAnimationDuration(double seconds) { m_hidingAnimationDuration = seconds; }
    double unhidingAnimationDuration() const { return m_unhidingAnimationDuration; }
    void setUnhidingAnimationDuration(double seconds) { m_unhidingAnimationDuration = seconds; }
    double hidingAnimationDelay() const { return m_hidingAnimationDelay; }
    void setHidingAnimationDelay(double seconds) { m_hidingAnimationDelay = seconds; }
    double unhidingAnimationDelay() const { return m_unhidingAnimationDelay; }
    void setUnhidingAnimationDelay(double seconds) { m_unhidingAnimationDelay = seconds; }
    TodoAnimatedButtonDelegate *delegate() const { return m_delegate; }
    void setDelegate(TodoAnimatedButtonDelegate *delegate) { m_delegate = delegate; }

    bool isHidden() const { return m_hidden; }
    // The current opacity, 0 to 1, moving while a fade runs.
    double alphaValue() const;

    void performShowing();
    void performHiding();
    void unhideWithAnimation();
    void hideWithAnimation();
    // Hides at once from any state; a fade under way no longer completes.
    void hide();

signals:
    // Hidden state or opacity changed: whoever draws the button repaints it.
    void changed();

private:
    void cancelPreviousRequests();
    void request(const char *key, double delaySeconds, void (TodoAnimatedButton::*step)());
    void cancel(const char *key);
    void startFade(double to, double seconds, void (TodoAnimatedButton::*done)());
    void fadeInDone();
    void fadeOutDone();
    void setHidden(bool hidden);
    void apply();

    bool m_isAnimationInProgress = false;
    bool m_isVisible = false;
    double m_hidingAnimationDuration = 0.15;
    double m_unhidingAnimationDuration = 0.5;
    double m_hidingAnimationDelay = 0.1;
    double m_unhidingAnimationDelay = 0.1;
    TodoAnimatedButtonDelegate *m_delegate = nullptr;

    bool m_hidden = true;
    double m_alpha = 0;
    // The fade under way: from, to, start on the monotonic clock and length.
    double m_fadeFrom = 0;
    double m_fadeTo = 0;
    qint64 m_fadeStartMs = 0;
    qint64 m_fadeLengthMs = 0;
    QTimer m_frameTimer;
    QPointer<QWidget> m_widget;
    QPointer<QGraphicsOpacityEffect> m_effect;
};
