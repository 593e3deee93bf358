#include "dialogshots.h"

#include "customerstore.h"
#include "docnumber.h"
#include "goodsstore.h"
#include "otherparams.h"
#include "query.h"
#include "tdbhouse.h"
#include "tdialogfm.h"
#include "tformdckhxx.h"
#include "tformdcsp.h"
#include "tformdczyxx.h"
#include "tformxzhk.h"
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
        {QStringLiteral("TFormdckhxx"),
         [](TFormmain *m) {
             QWidget *list = m->openTask(QStringLiteral("TFormkhcx"));
             CustomerStore::searchByName(Tdbhouse::instance()->qdckhxx, QString());
             return new TFormdckhxx(list);
         }},
        {QStringLiteral("TFormdcsp"),
         [](TFormmain *m) {
             QWidget *list = m->openTask(QStringLiteral("TFormcpcx"));
             GoodsStore::pickerSearch(Tdbhouse::instance()->qdcsp, QString());
             return new TFormdcsp(list);
         }},
        {QStringLiteral("TFormdczyxx"),
         [](TFormmain *m) {
             QWidget *list = m->openTask(QStringLiteral("TFormqtcs"));
             OtherParams::searchPhrases(Tdbhouse::instance()->qzy, QString());
             return new TFormdczyxx(list);
         }},
        {QStringLiteral("TFormxzhk"),
         [](TFormmain *m) {
             auto *e = new TFormxzhk(m->openTask(QStringLiteral("TFormhtskgl")));
             Query *q = Tdbhouse::instance()->qhthz;
             if (q->isOpen() && !q->isEmpty())
                 e->setContract(ReceiptContract::fromCurrentRow(*q));
             e->setReceiptNumber(DocNumber::nextReceiptNumber(Tdbhouse::instance()));
             return e;
         }},
        {QStringLiteral("TFormdyzl"),
         [](TFormmain *m) { return new TFormdyzl(m->openTask(QStringLiteral("TFormcpcx"))); }},
        {QStringLiteral("TDialogfm"),
         [=](TFormmain *m) { return new TDialogfm(QStringLiteral("zhang"), overOperators(m)); }},
        {QStringLiteral("Tmmlr1_fm"),
         [=](TFormmain *m) { return new Tmmlr1_fm(QStringLiteral("admin"), overOperators(m)); }},
    };
}
