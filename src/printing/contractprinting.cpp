/*
 * Takes an editor's contract to the modal print preview or the report designer. Both preview
 * routes go through prepare(), which builds the print row before it loads the template, and both
 * designer routes go through designer(). printPreview() and reportDesign() show their failures
 * through Prompter and catch DbError themselves, while createPreview() and createDesigner() hand
 * back nullptr with a reason and let a DbError pass to the caller. Only printPreview() stores the
 * row.
 */
#include "contractprinting.h"

#include "contractprint.h"
#include "contractprinter.h"
#include "dberror.h"
#include "modaldialog.h"
#include "prompter.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "tdbhouse.h"
#include "tformxzhtr.h"
#include "tglobal.h"

#include <QFileInfo>

#include <memory>

namespace ContractPrinting {

namespace {

QString strtdf()
{
    // Read anew at each call, so a changed setting counts from the next print on; without a
    // TGlobal the choice is an empty string.
    return TGlobal::instance() ? TGlobal::instance()->strtdf : QString();
}

QString documentName(const ContractFields &contract)
{
    // A contract numbered A01 gives 销售合同_A01; one without a number gets the bare title, with no
    // trailing underscore.
    return contract.htbh.isEmpty() ? QStringLiteral("销售合同")
                                   : QStringLiteral("销售合同_") + contract.htbh;
}

// The seller contacts; throws DbError.
SellerContacts seller(Tdbhouse *db)
{
    if (!db)
        throw DbError(QStringLiteral("没有连接数据库"));
    return ContractPrint::sellerContacts(db);
}

// The preview's row and template: false with the reason in *error.
bool prepare(const ContractFields &contract,
             const QString &strtdf,
             Tdbhouse *db,
             std::optional<PrintRow> *row,
             std::optional<ReportTemplate> *tmpl,
             QString *error)
{
    *row = ContractPrint::printRow(contract, seller(db), error);
    // The row comes first: if it can't be built, the template is not read and *error keeps the
    // row's reason.
    if (!*row)
        return false;
    *tmpl = ReportTemplate::load(ContractPrint::templateFile(strtdf), error);
    return tmpl->has_value();
}

// The designer of the template for strtdf: saving keeps the operator's own
// copy, never the shipped file.
ReportDesigner *designer(const ReportTemplate &tmpl,
                         const QString &strtdf,
                         const ContractFields &contract,
                         QWidget *parent,
                         Tdbhouse *db)
{
    auto *d = new ReportDesigner(tmpl, parent);
    d->setDefaultTemplate(ContractPrint::shippedTemplateFile(strtdf),
                          ContractPrint::userTemplateFile(strtdf));
    d->setFields(PrintRow::fields());
    // The designer shows a sample row, so a contract still incomplete can be laid out; seller()
    // throws here when there is no database.
    d->setPreviewData(ContractPrint::sampleRow(contract, seller(db)).reportData());
    return d;
}

} // namespace

ReportPreview *createPreview(const ContractFields &contract,
                             const QString &strtdf,
                             QWidget *parent,
                             QString *error,
                             Tdbhouse *db)
{
    db = db ? db : Tdbhouse::instance();
    std::optional<PrintRow> row;
    std::optional<ReportTemplate> tmpl;
    // Only a false from prepare() becomes nullptr.
    if (!prepare(contract, strtdf, db, &row, &tmpl, error))
        return nullptr;
    auto *preview = new ReportPreview(*tmpl, row->reportData(), parent);
    preview->setDocumentName(documentName(contract));
    return preview;
}

ReportDesigner *createDesigner(const ContractFields &contract,
                               const QString &strtdf,
                               QWidget *parent,
                               QString *error,
                               Tdbhouse *db)
{
    const std::optional<ReportTemplate> tmpl
        = ReportTemplate::load(ContractPrint::templateFile(strtdf), error);
    // The data module is looked up only once the template has loaded, so an unreadable template is
    // reported even without a database.
    return tmpl ? designer(*tmpl, strtdf, contract, parent, db ? db : Tdbhouse::instance())
                : nullptr;
}

bool printPreview(const ContractFields &contract, QWidget *parent, Tdbhouse *db)
{
    Prompter *prompter = Prompter::instance();
    const QString missing = ContractPrint::missingField(contract);
    // missingField() returns the message itself, empty when nothing is missing. The check stands
    // before any database or template access, so an incomplete contract costs neither.
    if (!missing.isEmpty()) {
        prompter->warn(missing, parent);
        return false;
    }
    db = db ? db : Tdbhouse::instance();
    try {
        std::optional<PrintRow> row;
        std::optional<ReportTemplate> tmpl;
        QString error;
        if (!prepare(contract, strtdf(), db, &row, &tmpl, &error)) {
            prompter->error(error, parent);
            return false;
        }
        // Stored only when both row and template are at hand, so a refusal above leaves the stored
        // row as it was. It also comes before the dialog: closing the preview does not take the
        // row back.
        ContractPrint::store(db, *row);
        ModalDialog preview(new ReportPreview(*tmpl, row->reportData(), parent));
        preview->setDocumentName(documentName(contract));
        preview.exec();
        return true;
    } catch (const DbError &e) {
        prompter->error(e.message(), parent);
        return false;
    }
}

bool reportDesign(const ContractFields &contract, QWidget *parent, Tdbhouse *db)
{
    Prompter *prompter = Prompter::instance();
    db = db ? db : Tdbhouse::instance();
    const QString file = ContractPrint::templateFile(strtdf());
    QString error;
    std::optional<ReportTemplate> tmpl = ReportTemplate::load(file, &error);
    if (!tmpl) {
        // A blank template is offered only when no file is there. One that exists but can't be
        // read is refused, or saving the blank one could replace it.
        if (QFileInfo::exists(file)) {
            prompter->error(error, parent);
            return false;
        }
        if (!prompter->ask(error + QStringLiteral("\n\n是否新建一个空白模板，保存为这个文件？"),
                           parent))
            return false;
        tmpl = ReportTemplate();
        tmpl->title = QStringLiteral("销售合同");
        // The new template carries the path that was looked for, made absolute, so that it belongs
        // to the same strtdf.
        tmpl->filePath = QFileInfo(file).absoluteFilePath();
    }
    try {
        ModalDialog d(designer(*tmpl, strtdf(), contract, parent, db));
        d.exec();
        // True also when the operator closes the designer without saving; the result of exec() is
        // not looked at.
        return true;
    } catch (const DbError &e) {
        prompter->error(e.message(), parent);
        return false;
    }
}

namespace {

class EditorPrinter final : public ContractPrinter
{
public:
    void printPreview(TFormxzhtr *editor) override
    {
        // The namespace has to be written out: inside the class the plain name finds the
        // one-argument member and hides the function. The result can be dropped, since the
        // function has already shown any message.
        ContractPrinting::printPreview(editor->printedFields(), editor);
    }
    void designReport(TFormxzhtr *editor) override
    {
        ContractPrinting::reportDesign(editor->printedFields(), editor);
    }
};

} // namespace

ContractPrinter *printer()
{
    // Created at the first call and kept until the program ends; callers must not delete the
    // pointer.
    static EditorPrinter editorPrinter;
    return &editorPrinter;
}

} // namespace ContractPrinting
