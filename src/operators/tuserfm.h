#pragma once

#include <QWidget>

class GridBinder;
class OperatorCursor;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Tdbhouse;

// The operator window: the operators of userk in a grid, the current one in
// three boxes, and the commands to add, change, delete, find them and to
// change a password. Only the built-in operator may add, change, delete or
// save operators and change another operator's password; every operator may
// change their own with the old one. Three wrong old passwords in a row end
// the session: the window closes and loggedOut() asks for a new login.
class Tuserfm : public QWidget
{
    Q_OBJECT

public:
    explicit Tuserfm(QWidget *parent = nullptr);
    ~Tuserfm() override;

    OperatorCursor *cursor() const { return m_cursor; }
    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *idEdit() const { return m_id; }
    QTableView *grid() const { return m_grid; }
    QPushButton *button(const QString &text) const;
    // The code of the grid row last clicked, trimmed and upper-cased.
    QString clickedCode() const { return m_clickedCode; }

    // The commands of the buttons.
    void addNew(); // 新增
    void modify(); // 修改
    void remove(); // 删除
    void cancel(); // 取消
    void save(); // 保存, also Enter in the id box
    void search(); // 查询
    void changePassword(); // 密码修改, also the right-click menu

Q_SIGNALS:
    // The session has ended (the third wrong old password in a row): the
    // operator must log in again.
    void loggedOut();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void showRow();
    void rowClicked();
    void setBoxesWritable(bool writable);
    void applyCodeRule();
    bool refuseUnlessManager();
    // The work of save(), remove() and changePassword(), which run it as
    // window commands: a database failure is reported and the window stays.
    void saveRow();
    void removeRow();
    void changeRowPassword();
    // Ends the session after the third wrong old password in a row.
    void endSession();
    void info(const QString &text);

    Tdbhouse *m_db;
    OperatorCursor *m_cursor;
    GridBinder *m_binder = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_id = nullptr;
    QTableView *m_grid = nullptr;
    QString m_clickedCode;
    bool m_mayManage = false;
    bool m_settled = false;
};
