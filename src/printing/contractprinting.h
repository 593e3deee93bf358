#pragma once

#include "contractfields.h"

class ContractPrinter;
class PrintRow;
class QWidget;
class ReportDesigner;
class ReportPreview;
class ReportTemplate;
class Tdbhouse;

// The editor's "打印预览" and "报表设计". Without a data module given, the
// process's one is used.
namespace ContractPrinting {

// "打印预览": checks the required fields, builds the print row, loads the
// template that strtdf chooses, stores the row in h_htbdy in one
// transaction and shows the contract, drawn from these values, in the modal
// preview. Every refusal is shown with its message and changes nothing.
// True when the preview was shown.
bool printPreview(const ContractFields &contract, QWidget *parent, Tdbhouse *db = nullptr);

// "报表设计": loads the template that strtdf chooses and opens the modal
// designer on it, showing the editor's values; no field is checked and the
// print row is not touched. A missing template may be started afresh under
// its name. True when the designer was opened.
bool reportDesign(const ContractFields &contract, QWidget *parent, Tdbhouse *db = nullptr);

// The preview and the designer of a contract on the template of strtdf,
// created and not shown, the print row not stored. nullptr, with the reason
// in *error, when the template cannot be read (or, for the preview, the
// contract's total or date cannot be converted).
ReportPreview *createPreview(const ContractFields &contract,
                             const QString &strtdf,
                             QWidget *parent,
                             QString *error,
                             Tdbhouse *db = nullptr);
ReportDesigner *createDesigner(const ContractFields &contract,
                               const QString &strtdf,
                               QWidget *parent,
                               QString *error,
                               Tdbhouse *db = nullptr);

// The editor's printer: "打印预览" and "报表设计" above with the contract as
// the editor prints it (TFormxzhtr::printedFields()), the editor as parent,
// on the process's data module. One for the process; it holds nothing.
ContractPrinter *printer();

} // namespace ContractPrinting
