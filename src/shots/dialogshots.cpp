#include "dialogshots.h"

// One line per dialog, for example
//   {QStringLiteral("TFormxzhtr"), [](TFormmain *m) { return new
//   TFormxzhtr(m->openTask(QStringLiteral("TFormhtcx"))); }},
// The login window is pictured by main() before it logs in.
QList<DialogShot> dialogShots()
{
    return {};
}
