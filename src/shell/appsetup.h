#pragma once

class QApplication;
class TGlobal;

namespace AppSetup {

// Names the program for the desktop, gives it its icon and the window
// toolkit's own texts in Chinese (context menus, standard buttons, file and
// print dialogs). Window titles stay exactly as each window sets them.
void prepare(QApplication &app);

// Whether the client can start with the settings; when not, the prompter
// says why (an unknown database driver) and nothing is written.
bool settingsUsable(const TGlobal &settings);

} // namespace AppSetup
