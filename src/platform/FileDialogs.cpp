#include "FileDialogs.h"

#include <QDebug>

namespace filedialog {

namespace {

Presenter &installedPresenter()
{
    static Presenter presenter;
    return presenter;
}

} // namespace

std::optional<QString> run(const Request &request)
{
    if (const Presenter &presenter = installedPresenter())
        return presenter(request);
    qInfo().noquote() << "File dialog without a presenter, answered as cancelled:"
                      << (request.kind == Kind::Open ? "open" : "save") << request.allowedTypes.join(u',')
                      << request.proposedName;
    return std::nullopt;
}

void setPresenter(Presenter presenter)
{
    installedPresenter() = std::move(presenter);
}

std::optional<QString> openFile(const QStringList &allowedTypes)
{
    Request request;
    request.kind = Kind::Open;
    request.allowedTypes = allowedTypes;
    return run(request);
}

std::optional<QString> saveFile(const QStringList &allowedTypes, const QString &proposedName)
{
    Request request;
    request.kind = Kind::Save;
    request.allowedTypes = allowedTypes;
    request.proposedName = proposedName;
    return run(request);
}

} // namespace filedialog
