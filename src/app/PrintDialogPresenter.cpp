/*
 * Keeps one replaceable function for the whole process: install() or a test stores it, and run()
 * hands it the caller's printer and returns its answer.
 */
#include "PrintDialogPresenter.h"

#include <QDebug>
#include <QPrintDialog>
#include <QPrinter>

namespace printdialog {

namespace {

Presenter &installedPresenter()
{
    // Built on first use, so it starts empty, which run() tests as false.
    static Presenter presenter;
    return presenter;
}

} // namespace

bool run(QPrinter &printer)
{
    if (const Presenter &presenter = installedPresenter())
        return presenter(printer);
    qInfo("Print dialog without a presenter, answered as cancelled");
    return false;
}

void setPresenter(Presenter presenter)
{
    // Not to be called from inside a running presenter: run() calls the stored function by
    // reference.
    installedPresenter() = std::move(presenter);
}

bool presentWithDialog(QPrinter &printer)
{
    // The dialog works on the caller's own printer, so accepted choices are already in it on
    // return.
    QPrintDialog dialog(&printer);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

void install()
{
    setPresenter(&presentWithDialog);
}

} // namespace printdialog
