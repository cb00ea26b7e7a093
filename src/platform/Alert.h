#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Modal alerts behind a seam: the application installs a presenter that shows a message box,
// tests install a responder that answers at once. The first button answers 1000, the next 1001...
namespace alert {

enum class Style { Informational, Warning, Critical };

struct Request {
    Style style = Style::Warning;
    QString message;
    QString informativeText;
    QStringList buttons;           // empty = one "OK" button
    bool showSuppressionBox = false;
    QString suppressionText;       // the box's title; empty = "Do not show this message again"
};

struct Response {
    int code = 1000;
    bool suppressed = false;       // the box was ticked
    bool dismissed = false;        // closed by dismissAll(), without a choice
};

using Presenter = std::function<Response(const Request &)>;

// Without a presenter an alert is logged and answered with its first button.
Response run(const Request &request);
void setPresenter(Presenter presenter);

// The program ends without the person at the screen having asked (a signal, the end of the
// session), so nothing may wait for an answer: the alert open now is closed by the installed
// closer, and every later one is logged and answered at once as closed without a choice (its
// last button, never the first, confirming one unless it is the only one).
void dismissAll();
bool isDismissing();
// Alerts are shown again (for tests, which go on after a dismissal).
void endDismissal();
// Closes what the presenter shows; installed with it.
void setCloser(std::function<void()> closer);

constexpr int FirstButton = 1000;
constexpr int SecondButton = 1001;
constexpr int ThirdButton = 1002;

} // namespace alert
