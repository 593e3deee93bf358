/*
 * Builds the list of dialogs to picture, each with a function that creates it on demand. Calling
 * dialogShots() opens no window: the caller runs the functions one by one, and each first opens a
 * task window, then prepares the data or fields its dialog needs and returns the dialog, which the
 * caller shows and deletes. Many of them use queries of the shared data module, so the order of
 * steps inside a function matters. Previews and designers can fail and then return null after
 * printing the reason.
 */
#include "dialogshots.h"

#include "contractfields.h"
#include "contractprinting.h"
#include "customerstore.h"
#include "docnumber.h"
#include "goodsstore.h"
#include "otherparams.h"
#include "query.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "tbrdateform.h"
#include "tdbhouse.h"
#include "tdialogfm.h"
#include "tformdckhxx.h"
#include "tformdcsp.h"
#include "tformdczyxx.h"
#include "tformdyzl.h"
#include "tformmain.h"
#include "tformxzcp.h"
#include "tformxzhk.h"
#include "tformxzhtr.h"
#include "tformxzkh.h"
#include "tmmlr1_fm.h"

#include <cstdio>

namespace {

// The contract of the demo data with the largest total, the current row of a
// statement of its own (the editor uses the data module's ones).
Query *largestContract()
{
    // One statement is created on the first call and kept for the life of the process. Each call
    // runs it again, so every caller gets the same object, and the rows of an earlier call are
    // replaced.
    static Query *q = new Query(Tdbhouse::instance(), QStringLiteral("shots"));
    q->prepare(QStringLiteral("select * from h_htb order by zje desc"));
    q->open();
    return q;
}

// The preview or designer of the largest contract on one of the two
// templates; strtdf "否" chooses the whole form.
template<typename Create> QWidget *onTemplate(TFormmain *m, const QString &strtdf, Create create)
{
    // The task window is opened for its effect on the main window only; the preview or designer
    // gets the main window itself as parent.
    m->openTask(QStringLiteral("TFormhtcx"));
    // The contract's values are gathered into an object of their own here, before the window is
    // created from them.
    const ContractFields c = ContractFields::fromRow(*largestContract());
    QString error;
    QWidget *w = create(c, strtdf, m, &error);
    if (!w)
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return w;
}

} // namespace

// One line per dialog. The login window is pictured by main() before it
// logs in.
QList<DialogShot> dialogShots()
{
    // The entries below capture these helpers by value, because they run after this function has
    // returned and its locals are gone.
    const auto overOperators = [](TFormmain *m) { return m->openTask(QStringLiteral("Tuserfm")); };
    // Preview and designer share one signature, so that onTemplate() can do the lookup and the
    // error report for both.
    const auto preview
        = [](const ContractFields &c, const QString &t, QWidget *p, QString *e) -> QWidget * {
        return ContractPrinting::createPreview(c, t, p, e);
    };
    const auto designer
        = [](const ContractFields &c, const QString &t, QWidget *p, QString *e) -> QWidget * {
        return ContractPrinting::createDesigner(c, t, p, e);
    };
    // The name also becomes the picture's file name, so it must be unique in the list. Two entries
    // for one class need different names, as with TFormxzhtr and TFormxzhtr-new, or the second
    // picture would overwrite the first.
    return {
        { QStringLiteral("TFormxzhtr"),
          [](TFormmain *m) {
              auto *e = new TFormxzhtr(m->openTask(QStringLiteral("TFormhtcx")));
              e->prepareChange(*largestContract());
              return e;
          } },
        { QStringLiteral("TFormxzhtr-new"),
          [](TFormmain *m) {
              auto *e = new TFormxzhtr(m->openTask(QStringLiteral("TFormhtcx")));
              e->prepareNew();
              return e;
          } },
        { QStringLiteral("ReportPreview-sttz"),
          [=](TFormmain *m) { return onTemplate(m, QStringLiteral("否"), preview); } },
        { QStringLiteral("ReportPreview-sttzr"),
          [=](TFormmain *m) { return onTemplate(m, QStringLiteral("是"), preview); } },
        { QStringLiteral("ReportDesigner-sttz"),
          [=](TFormmain *m) { return onTemplate(m, QStringLiteral("否"), designer); } },
        { QStringLiteral("ReportDesigner-sttzr"),
          [=](TFormmain *m) { return onTemplate(m, QStringLiteral("是"), designer); } },
        { QStringLiteral("TFormxzkh"),
          [](TFormmain *m) {
              auto *e = new TFormxzkh(m->openTask(QStringLiteral("TFormkhcx")));
              e->refill();
              return e;
          } },
        { QStringLiteral("TFormxzcp"),
          [](TFormmain *m) { return new TFormxzcp(m->openTask(QStringLiteral("TFormcpcx"))); } },
        { QStringLiteral("TFormdckhxx"),
          [](TFormmain *m) {
              // Order matters in the three picker entries: the task window is opened first, then
              // the search runs on the data module's query, and the picker is created last, when
              // that result is already there.
              QWidget *list = m->openTask(QStringLiteral("TFormkhcx"));
              CustomerStore::searchByName(Tdbhouse::instance()->qdckhxx, QString());
              return new TFormdckhxx(list);
          } },
        { QStringLiteral("TFormdcsp"),
          [](TFormmain *m) {
              QWidget *list = m->openTask(QStringLiteral("TFormcpcx"));
              GoodsStore::pickerSearch(Tdbhouse::instance()->qdcsp, QString());
              return new TFormdcsp(list);
          } },
        { QStringLiteral("TFormdczyxx"),
          [](TFormmain *m) {
              QWidget *list = m->openTask(QStringLiteral("TFormqtcs"));
              OtherParams::searchPhrases(Tdbhouse::instance()->qzy, QString());
              return new TFormdczyxx(list);
          } },
        { QStringLiteral("TFormxzhk"),
          [](TFormmain *m) {
              auto *e = new TFormxzhk(m->openTask(QStringLiteral("TFormhtskgl")));
              Query *q = Tdbhouse::instance()->qhthz;
              // Without an open result or without rows there is no current row to read, so the
              // contract is left unset; the dialog is still created and still gets a receipt
              // number.
              if (q->isOpen() && !q->isEmpty())
                  e->setContract(ReceiptContract::fromCurrentRow(*q));
              e->setReceiptNumber(DocNumber::nextReceiptNumber(Tdbhouse::instance()));
              return e;
          } },
        { QStringLiteral("TFormdyzl"),
          [](TFormmain *m) { return new TFormdyzl(m->openTask(QStringLiteral("TFormcpcx"))); } },
        { QStringLiteral("TDialogfm"),
          [=](TFormmain *m) { return new TDialogfm(QStringLiteral("zhang"), overOperators(m)); } },
        { QStringLiteral("Tmmlr1_fm"),
          [=](TFormmain *m) { return new Tmmlr1_fm(QStringLiteral("admin"), overOperators(m)); } },
        { QStringLiteral("TBrDateForm"),
          [](TFormmain *m) { return new TBrDateForm(m->openTask(QStringLiteral("TFormhtcx"))); } },
    };
}
