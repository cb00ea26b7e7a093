#pragma once

// Puts the real alert and file dialogs behind their seams; the application calls it once at start.
void installWidgetPresenters();
