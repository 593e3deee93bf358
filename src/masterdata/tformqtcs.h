#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableView;

// The other-parameters window "其它参数设置": the seller's contact row, the
// contract notes, the print mode and the price memory switch, each group
// saved on its own.
class TFormqtcs : public QWidget
{
    Q_OBJECT

public:
    explicit TFormqtcs(QWidget *parent = nullptr);

    QTableView *notesGrid() const { return m_notes; }

    // Reads the contact row, the notes and the two switches into the window.
    void load();
    // "保存" of "卖方信息设置": the seller's name, telephone and fax into the
    // settings, the contact people into h_cjxx.
    void saveSellerContact();
    // "保存" and "删除" of "注意事项设置".
    void addNote();
    void deleteNote();
    // "保存" of the price memory.
    void savePriceMemory();
    // "保存" of "应收账款设置": grace days, age buckets and the date ages count from.
    void saveReceivables();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *sellerGroup();
    QWidget *notesGroup();
    QWidget *printGroup();
    QWidget *priceMemoryGroup();
    QWidget *receivablesGroup();

    QLineEdit *m_cjxx;
    QLineEdit *m_cjdh;
    QLineEdit *m_cjcz;
    QLineEdit *m_wtdbr;
    QLineEdit *m_qyfzr;
    QLineEdit *m_lxdh;
    QLineEdit *m_note;
    QTableView *m_notes;
    QRadioButton *m_wholeForm;
    QRadioButton *m_fillInOnly;
    QComboBox *m_priceMemory;
    QLineEdit *m_graceDays;
    QLineEdit *m_ageingEdges;
    QComboBox *m_ageingFrom;
    bool m_loaded = false;
};
