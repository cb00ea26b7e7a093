#pragma once

#include "platform/FileDialogs.h"

#include <QStringList>

// Shows open and save requests with QFileDialog: one filter for the allowed types (and one for all
// files when other types are allowed), the proposed name, and the first allowed type as the suffix
// a typed name without one gets.
class FileDialogPresenter
{
public:
    FileDialogPresenter() = delete;

    static std::optional<QString> present(const filedialog::Request &request);
    static void install();

    // The dialog's name filters for a request.
    static QStringList nameFilters(const filedialog::Request &request);
};
