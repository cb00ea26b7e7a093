/*
 * Installs the message box, file dialog and print dialog presenters in one call.
 */
#include "WidgetPresenters.h"

#include "FileDialogPresenter.h"
#include "MessageBoxAlertPresenter.h"
#include "PrintDialogPresenter.h"

void installWidgetPresenters()
{
    MessageBoxAlertPresenter::install();
    FileDialogPresenter::install();
    printdialog::install();
}
