#pragma once

#include <QWidget>

class QPlainTextEdit;

// The support window "在线技术支持": what the client is, its version, how to
// get help, and the facts the administrator asks for.
class TFormzxbz : public QWidget
{
    Q_OBJECT

public:
    explicit TFormzxbz(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // Version, operator, database and folders as plain text; never a password.
    static QString runningInfo();

private:
    void copyInfo();

    QPlainTextEdit *m_info;
};
