#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The import window "导入资料信息": loads goods from a workbook in the layout
// of the sample workbook "产品信息.xls" among the shipped files, which its link
// opens.
class TFormdyzl : public QDialog
{
    Q_OBJECT

public:
    explicit TFormdyzl(QWidget *parent = nullptr);

    // The sample workbook among the shipped files (ShippedFiles).
    static QString sampleWorkbookPath();
    // Opens a file for the operator; the default hands it to the desktop's
    // handler for its type. Tests put their own in place (an empty function
    // restores the default).
    using Opener = std::function<bool(const QString &fileName)>;
    static void setOpener(Opener opener);

    QProgressBar *progressBar() const { return m_progress; }
    QLabel *sampleLink() const { return m_link; }

    // "导入商品信息": asks, lets the operator choose a workbook, and imports it.
    void importGoods();
    // The link "导入商品信息格式".
    void openSample();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setBusy(bool busy);
    void importFile(const QString &fileName);

    QPushButton *m_import;
    QPushButton *m_back;
    QLabel *m_link;
    QProgressBar *m_progress;
};
