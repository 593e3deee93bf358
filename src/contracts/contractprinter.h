#pragma once

class TFormxzhtr;

// What the contract editor's "打印预览" and "报表设计" do with the editor's
// contract. The printing module provides the program's one; the contract list
// hands it to every editor it opens. An editor without one says that printing
// is not installed.
class ContractPrinter
{
public:
    virtual ~ContractPrinter() = default;

    virtual void printPreview(TFormxzhtr *editor) = 0;
    virtual void designReport(TFormxzhtr *editor) = 0;
};
