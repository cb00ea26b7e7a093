#include "Alert.h"

#include <QDebug>

namespace alert {

namespace {

Presenter &installedPresenter()
{
    static Presenter presenter;
    return presenter;
}

} // namespace

Response run(const Request &request)
{
    if (const Presenter &presenter = installedPresenter())
        return presenter(request);
    qInfo().noquote() << "Alert:" << request.message << "|" << request.informativeText;
    return {};
}

void setPresenter(Presenter presenter)
{
    installedPresenter() = std::move(presenter);
}

} // namespace alert
