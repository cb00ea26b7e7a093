/*
 * Runs a button's delayed fade as a chain of keyed scheduler requests over one shared state.
 * performShowing and performHiding cancel what is pending, then schedule either the fade or, while
 * one is running, another try. startFade records the ends and start of the fade and requests its
 * end, where fadeInDone or fadeOutDone settles opacity and visibility. In between, the frame timer
 * only prompts redrawing, as alphaValue works out the opacity from the clock.
 */
#include "TodoAnimatedButton.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>
#include <cmath>

namespace {
// Requests that a new request cancels; the end of a running fade is not among them.
const char *const kRequests[] = {"performShowing", "performHiding", "unhideWithAnimation",
                                 "hideWithAnimation"};
const char *const kFadeEnd = "fadeEnd";

qint64 toMs(double seconds)
{
    return qint64(std::llround(seconds * 1000));
}
} // namespace

TodoAnimatedButton::TodoAnimatedButton(QObject *parent)
    : QObject(parent)
{
    // About 60 redraws a second; the interval affects smoothness, not the length of the fade.
    m_frameTimer.setInterval(16);
    connect(&m_frameTimer, &QTimer::timeout, this, &TodoAnimatedButton::changed);
    connect(&m_frameTimer, &QTimer::timeout, this, &TodoAnimatedButton::apply);
}

TodoAnimatedButton::~TodoAnimatedButton()
{
    // Pending requests hold a plain pointer to this button and must not run after it.
    Scheduler::instance().cancelAll(this);
}

void TodoAnimatedButton::setWidget(QWidget *widget)
{
    m_widget = widget;
    if (widget) {
        // The widget owns its effect and may delete it, so m_effect is a guarded pointer.
        m_effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(m_effect);
    }
    apply();
}

double TodoAnimatedButton::alphaValue() const
{
    // A fade of zero length stops here too, which avoids dividing by zero.
    if (!m_isAnimationInProgress || m_fadeLengthMs <= 0)
        return m_alpha;
    const double t = double(Clock::current().monotonicMs() - m_fadeStartMs) / double(m_fadeLengthMs);
    // A fade from 0 to 1 over 500 ms stands at 0.25 after 125 ms. The bound holds the end value if
    // the end request runs late.
    return m_fadeFrom + (m_fadeTo - m_fadeFrom) * qBound(0.0, t, 1.0);
}

void TodoAnimatedButton::performShowing()
{
    cancelPreviousRequests();
    if (m_isAnimationInProgress) {
        request("performShowing", m_unhidingAnimationDelay, &TodoAnimatedButton::performShowing);
        return;
    }
    // Even when this returns, the cancelling above has had its effect: a visible button's pending
    // hide is dropped.
    if ((m_delegate && !m_delegate->shouldDisplayButton()) || m_isVisible)
        return;
    request("unhideWithAnimation", m_unhidingAnimationDelay, &TodoAnimatedButton::unhideWithAnimation);
}

void TodoAnimatedButton::performHiding()
{
    cancelPreviousRequests();
    if (m_isAnimationInProgress) {
        request("performHiding", m_hidingAnimationDelay, &TodoAnimatedButton::performHiding);
        return;
    }
    request("hideWithAnimation", m_hidingAnimationDelay, &TodoAnimatedButton::hideWithAnimation);
}

void TodoAnimatedButton::unhideWithAnimation()
{
    if (m_delegate)
        m_delegate->buttonWillAppear(this);
    // Asked again because the answer may have changed during the delay or in buttonWillAppear.
    if (m_delegate && !m_delegate->shouldDisplayButton()) {
        cancel("unhideWithAnimation");
        cancel("performShowing");
        return;
    }
    setHidden(false);
    startFade(1.0, m_unhidingAnimationDuration, &TodoAnimatedButton::fadeInDone);
}

void TodoAnimatedButton::hideWithAnimation()
{
    startFade(0.0, m_hidingAnimationDuration, &TodoAnimatedButton::fadeOutDone);
}

void TodoAnimatedButton::hide()
{
    cancelPreviousRequests();
    // A fade under way must not finish after this and mark the hidden button visible.
    cancel(kFadeEnd);
    m_frameTimer.stop();
    m_isAnimationInProgress = false;
    m_isVisible = false;
    m_alpha = 0;
    setHidden(true);
    apply();
    emit changed();
}

void TodoAnimatedButton::cancelPreviousRequests()
{
    for (const char *key : kRequests)
        cancel(key);
}

void TodoAnimatedButton::request(const char *key, double delaySeconds,
                                 void (TodoAnimatedButton::*step)())
{
    Scheduler::instance().schedule(this, QString::fromLatin1(key), toMs(delaySeconds),
                                   [this, step] { (this->*step)(); });
}

void TodoAnimatedButton::cancel(const char *key)
{
    Scheduler::instance().cancel(this, QString::fromLatin1(key));
}

void TodoAnimatedButton::startFade(double to, double seconds, void (TodoAnimatedButton::*done)())
{
    // Read before the fields below are overwritten: if a fade is running, its present opacity
    // depends on them, and the new fade continues from there without a jump.
    m_fadeFrom = alphaValue();
    m_fadeTo = to;
    m_fadeStartMs = Clock::current().monotonicMs();
    m_fadeLengthMs = toMs(seconds);
    m_isAnimationInProgress = true;
    m_frameTimer.start();
    request(kFadeEnd, seconds, done);
    emit changed();
}

void TodoAnimatedButton::fadeInDone()
{
    m_frameTimer.stop();
    m_alpha = 1.0;
    m_isAnimationInProgress = false;
    m_isVisible = true;
    cancel("unhideWithAnimation");
    cancel("performShowing");
    apply();
    emit changed();
}

void TodoAnimatedButton::fadeOutDone()
{
    m_frameTimer.stop();
    m_alpha = 0.0;
    m_isAnimationInProgress = false;
    m_isVisible = false;
    setHidden(true);
    cancel("hideWithAnimation");
    cancel("performHiding");
    apply();
    emit changed();
}

void TodoAnimatedButton::setHidden(bool hidden)
{
    m_hidden = hidden;
    apply();
}

void TodoAnimatedButton::apply()
{
    if (!m_widget)
        return;
    m_widget->setVisible(!m_hidden);
    if (m_effect)
        m_effect->setOpacity(alphaValue());
}
