/*
 * Modal prompt that shows an operator code and asks for the password. The constructor builds and
 * wires all widgets; the dialog ends by accept or reject, and the caller then fetches the text
 * with password(), which checks nothing itself.
 */
#include "tdialogfm.h"

#include "passwordbox.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

TDialogfm::TDialogfm(const QString &code, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TDialogfm"));
    setWindowTitle(QStringLiteral("对话输入框"));
    setModal(true);

    auto *codeLine = new QLabel(QStringLiteral("用户代码：") + code, this);
    codeLine->setObjectName(QStringLiteral("codeLine"));
    // Keeps a code that contains markup characters from being rendered as rich text.
    codeLine->setTextFormat(Qt::PlainText);
    codeLine->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    auto *prompt = new QLabel(QStringLiteral("请输入密码"), this);
    m_password = new PasswordBox(this);
    m_password->setMinimumWidth(220);
    prompt->setBuddy(m_password);

    auto *hint = new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this);
    hint->setStyleSheet(QStringLiteral("color: red;"));

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    // Enter in the box decides itself; the buttons are never the default.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter on an empty box does nothing, while 确定 accepts it, so password() may be empty after
    // accept.
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (!m_password->text().isEmpty())
            accept();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(codeLine);
    layout->addWidget(prompt);
    layout->addWidget(m_password);
    layout->addWidget(hint);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    m_password->setFocus();
    // Comes last because the size hint depends on the widgets laid out above.
    setFixedSize(sizeHint());
}

// Also returns the typed text after a cancel, so the dialog result has to be looked at first.
QString TDialogfm::password() const
{
    return m_password->text();
}
