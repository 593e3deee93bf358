#include "dialogshots.h"

#include "tdialogfm.h"
#include "tformdyzl.h"
#include "tformxzcp.h"
#include "tformxzkh.h"
#include "tformmain.h"
#include "tmmlr1_fm.h"

// One line per dialog, for example
//   {QStringLiteral("TFormxzhtr"), [](TFormmain *m) { return new
//   TFormxzhtr(m->openTask(QStringLiteral("TFormhtcx"))); }},
// The login window is pictured by main() before it logs in.
QList<DialogShot> dialogShots()
{
    const auto overOperators = [](TFormmain *m) { return m->openTask(QStringLiteral("Tuserfm")); };
    return {
        {QStringLiteral("TFormxzkh"),
         [](TFormmain *m) {
             auto *e = new TFormxzkh(m->openTask(QStringLiteral("TFormkhcx")));
             e->refill();
             return e;
         }},
        {QStringLiteral("TFormxzcp"),
         [](TFormmain *m) { return new TFormxzcp(m->openTask(QStringLiteral("TFormcpcx"))); }},
        {QStringLiteral("TFormdyzl"),
         [](TFormmain *m) { return new TFormdyzl(m->openTask(QStringLiteral("TFormcpcx"))); }},
        {QStringLiteral("TDialogfm"),
         [=](TFormmain *m) { return new TDialogfm(QStringLiteral("zhang"), overOperators(m)); }},
        {QStringLiteral("Tmmlr1_fm"),
         [=](TFormmain *m) { return new Tmmlr1_fm(QStringLiteral("admin"), overOperators(m)); }},
    };
}
