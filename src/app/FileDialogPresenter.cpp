/*
 * Turns a file request into a modal QFileDialog and returns the chosen path, absolute and cleaned,
 * or nullopt when the user cancels or nothing is selected. install() registers present() with
 * filedialog.
 */
#include "FileDialogPresenter.h"
#include "FocusReturn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A type is a plain extension; anything that could widen or break a filter pattern is dropped.
QStringList plainTypes(const QStringList &types)
{
    // "qdb" passes; "*", "a b" and "tar.gz" do not, since star, space and dot are outside the set.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-]+$"));
    QStringList result;
    for (const QString &type : types) {
        if (plain.match(type).hasMatch())
            result.append(type);
    }
    return result;
}

} // namespace

QStringList FileDialogPresenter::nameFilters(const filedialog::Request &request)
{
    QStringList patterns;
    for (const QString &type : plainTypes(request.allowedTypes))
        patterns.append(QStringLiteral("*.") + type);
    QStringList filters;
    if (!patterns.isEmpty())
        filters.append(QCoreApplication::translate("Quilora", "Documents (%1)").arg(patterns.join(u' ')));
    // With no usable type this filter is added even if other types are not allowed, so the list is
    // never empty. Types "qdb" and "*" with others disallowed give only "Documents (*.qdb)".
    if (request.allowsOtherTypes || patterns.isEmpty())
        filters.append(QCoreApplication::translate("Quilora", "All files (*)"));
    return filters;
}

std::optional<QString> FileDialogPresenter::present(const filedialog::Request &request)
{
    QFileDialog dialog;
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    const bool save = request.kind == filedialog::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.kind == filedialog::Kind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // A save may name a file that does not exist yet; an open may not.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilters(nameFilters(request));
    }
    dialog.setDirectory(request.directory);
    if (save) {
        if (const QStringList types = plainTypes(request.allowedTypes); !types.isEmpty())
            dialog.setDefaultSuffix(types.first());
        if (!request.proposedName.isEmpty())
            dialog.selectFile(request.proposedName);
    }
    // Built before exec() so that it remembers the window active until then, not the dialog. Its
    // destructor queues the focus change on cancel as well as on accept.
    const FocusReturn focusReturn;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath());
}

void FileDialogPresenter::install()
{
    filedialog::setPresenter(&FileDialogPresenter::present);
}
