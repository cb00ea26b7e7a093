/*
 * Routes an alert to the installed presenter, or to the log when there is none or the program is
 * ending. Presenter, closer and dismissal flag are process-wide, and run() tests the flag first,
 * so no presenter is called during a dismissal.
 */
#include "Alert.h"

#include <QDebug>
#include <algorithm>

namespace alert {

namespace {

Presenter &installedPresenter()
{
    static Presenter presenter;
    return presenter;
}

std::function<void()> &installedCloser()
{
    static std::function<void()> closer;
    return closer;
}

bool s_dismissing = false;

} // namespace

Response run(const Request &request)
{
    if (s_dismissing) {
        qInfo().noquote() << "Alert (closed, the program is ending):" << request.message << "|"
                          << request.informativeText;
        Response response;
        // Three buttons give 1000 + 3 - 1 = 1002; an empty list counts as one and gives 1000.
        response.code = FirstButton + int(std::max<qsizetype>(request.buttons.size(), 1)) - 1;
        response.dismissed = true;
        return response;
    }
    if (const Presenter &presenter = installedPresenter())
        return presenter(request);
    qInfo().noquote() << "Alert:" << request.message << "|" << request.informativeText;
    return {};
}

void setPresenter(Presenter presenter)
{
    installedPresenter() = std::move(presenter);
}

void dismissAll()
{
    // Set before the closer runs, so an alert raised while it works is answered at once.
    s_dismissing = true;
    if (const auto &closer = installedCloser())
        closer();
}

bool isDismissing()
{
    return s_dismissing;
}

void endDismissal()
{
    s_dismissing = false;
}

void setCloser(std::function<void()> closer)
{
    installedCloser() = std::move(closer);
}

} // namespace alert
