#pragma once

class QApplication;

namespace AppSetup {

// Names the application "合同管理系统", gives it its icon and the window
// toolkit's own texts in Chinese (context menus, standard buttons).
void prepare(QApplication &app);

} // namespace AppSetup
