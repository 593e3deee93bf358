#pragma once

class QWidget;

// Moves a dialog to the middle of the screen it is on.
void centreOnScreen(QWidget *dialog);
