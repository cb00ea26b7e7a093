#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

// Runs a piece of work once the first of some windows has been painted and its picture handed to
// the screen: what the first note on screen need not wait for comes after it. Without a window to
// wait for, or when no paint comes before the deadline (a window the display never exposes), the
// work runs anyway, on the next turn of the event loop or at the deadline. Runs it once.
class AfterFirstPaint : public QObject
{
    Q_OBJECT
public:
    explicit AfterFirstPaint(std::function<void()> work, QObject *parent = nullptr);

    // Waits for the first paint of any of the windows shown among these.
    void start(const QList<QWidget *> &windows, int deadlineMs);
    bool hasRun() const { return m_ran; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runSoon();
    void run();

    std::function<void()> m_work;
    QList<QPointer<QWidget>> m_watched;
    QTimer m_deadline;
    bool m_ran = false;
    bool m_posted = false;
};
