#include "WidgetPresenters.h"

#include "FileDialogPresenter.h"
#include "MessageBoxAlertPresenter.h"

void installWidgetPresenters()
{
    MessageBoxAlertPresenter::install();
    FileDialogPresenter::install();
}
