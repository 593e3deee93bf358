#pragma once

#include "contractfields.h"
#include "printrow.h"

#include <optional>

class Tdbhouse;

// The seller's contact people: the first row of h_cjxx.
struct SellerContacts
{
    QString wtdbr; // authorised agent
    QString qyfzr; // regional manager
    QString lxdh; // the manager's telephone
};

// A contract as it is printed: the print row built from the editor's values,
// its storing in h_htbdy, and the choice of template.
namespace ContractPrint {

// The message of the first empty required field (卖方, 买方, 合同编号,
// 签订日期), or an empty text when all are filled.
QString missingField(const ContractFields &contract);

// The seller contacts (empty texts when h_cjxx has no row), read with qcx.
SellerContacts sellerContacts(Tdbhouse *db);

// The print row of a contract. Nothing, with the message in *error, when
// 合计金额 is not a number or 签订日期 not a date.
std::optional<PrintRow>
printRow(const ContractFields &contract, const SellerContacts &seller, QString *error);
// The same for the designer, which shows whatever the editor holds: a total
// that is not a number stands as typed, a signing date that is not a date
// leaves the date columns empty.
PrintRow sampleRow(const ContractFields &contract, const SellerContacts &seller);

// Replaces the print row: delete every row of h_htbdy and insert this one,
// in one transaction (qup, qin). Throws DbError; the table is then as it was.
void store(Tdbhouse *db, const PrintRow &row);

// "sttz" (the whole form) when strtdf is exactly "否", else "sttzr" (the
// values only, for pre-printed paper).
QString templateName(const QString &strtdf);
// The folder of the templates that come with the program: "report" among
// the shipped files (ShippedFiles), unless another was set (an empty text
// goes back to that one). Nothing is ever written there.
QString templateFolder();
void setTemplateFolder(const QString &folder);
// The folder of the operator's own copies of the templates, saved by the
// designer: "report" in the data folder of the settings (TGlobal). Empty
// without settings.
QString userTemplateFolder();
// The shipped template file for the setting.
QString shippedTemplateFile(const QString &strtdf);
// The operator's copy of it (which need not exist); empty without settings.
QString userTemplateFile(const QString &strtdf);
// The template file the setting prints with: the operator's copy when there
// is one, otherwise the shipped file.
QString templateFile(const QString &strtdf);

} // namespace ContractPrint
