/*
 * Builds the password change dialog and checks what is typed into it. Enter moves the focus from
 * the old password to the new one and on to the confirmation, where it does the same as the
 * button: confirm() tests the boxes and either reports the first failure through refuse() or keeps
 * the texts and accepts. Whether the old password is right is not decided here; the caller reads
 * both texts after exec() and has them checked.
 */
#include "tmmlr1_fm.h"

#include "operatorstore.h"
#include "passwordbox.h"
#include "prompter.h"
#include "screencentre.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

Tmmlr1_fm::Tmmlr1_fm(const QString &code, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Tmmlr1_fm"));
    setWindowTitle(QStringLiteral("密码录入框"));
    setModal(true);

    auto *codeLine = new QLabel(QStringLiteral("用户代码：") + code, this);
    codeLine->setObjectName(QStringLiteral("codeLine"));
    // Plain text keeps a code that contains markup characters from being rendered as rich text.
    codeLine->setTextFormat(Qt::PlainText);
    codeLine->setStyleSheet(QStringLiteral("font-weight: bold;"));

    m_old = new PasswordBox(this);
    m_new = new PasswordBox(this);
    m_confirm = new PasswordBox(this);
    auto *boxes = new QGridLayout;
    boxes->setHorizontalSpacing(8);
    boxes->setVerticalSpacing(10);
    const auto addRow = [&](int row, const QString &label, PasswordBox *box) {
        auto *l = new QLabel(label, this);
        l->setBuddy(box);
        box->setMinimumWidth(180);
        boxes->addWidget(l, row, 0);
        boxes->addWidget(box, row, 1);
    };
    addRow(0, QStringLiteral("请输入你的旧密码:"), m_old);
    addRow(1, QStringLiteral("请输入你的新密码:"), m_new);
    addRow(2, QStringLiteral("请确认你的新密码:"), m_confirm);

    auto *hint = new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this);
    auto *noPassword = new QLabel(
        QStringLiteral("提示：未设密码的操作员不能登录，须由admin保存该用户时设置密码！"), this);
    noPassword->setWordWrap(true);
    for (QLabel *l : { hint, noPassword })
        l->setStyleSheet(QStringLiteral("color: red;"));

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    // An auto-default button would also be pressed by Enter in a box, so confirm() would run while
    // the user is still moving from box to box.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &Tmmlr1_fm::confirm);
    connect(m_old, &QLineEdit::returnPressed, this, [this] {
        if (!m_old->text().isEmpty())
            m_new->setFocus();
    });
    connect(m_new, &QLineEdit::returnPressed, this, [this] {
        if (!m_new->text().isEmpty())
            m_confirm->setFocus();
    });
    connect(m_confirm, &QLineEdit::returnPressed, this, &Tmmlr1_fm::confirm);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(codeLine);
    layout->addLayout(boxes);
    layout->addWidget(hint);
    layout->addWidget(noPassword);
    layout->addLayout(buttons);

    m_old->setFocus();
    setFixedWidth(sizeHint().width());
    // The wrapped note makes the height depend on the width, so the width is fixed first.
    // heightForWidth() gives -1 when the layout has no such dependency, and the size hint is used
    // then.
    setFixedHeight(heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height());
}

void Tmmlr1_fm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows leave the dialog where the user moved it.
    if (m_placed)
        return;
    m_placed = true;
    centreOnScreen(this);
    m_old->setFocus();
}

void Tmmlr1_fm::refuse(const QString &text, PasswordBox *box)
{
    Prompter::instance()->info(text, this, QStringLiteral("系统"));
    box->setFocus();
}

// The checks run from the top box down and stop at the first failure, so one message appears per
// attempt. The format test comes last and concerns the new password alone.
void Tmmlr1_fm::confirm()
{
    if (m_old->text().isEmpty())
        return refuse(QStringLiteral("请输入旧密码！"), m_old);
    if (m_new->text().isEmpty())
        return refuse(QStringLiteral("请输入新确认密码！"), m_new);
    if (m_confirm->text().isEmpty())
        return refuse(QStringLiteral("请重输确认密码！"), m_confirm);
    if (m_new->text() != m_confirm->text())
        return refuse(QStringLiteral("新密码与确认密码不相符,请重输！"), m_confirm);
    // The login reads a password as a whole number; anything else could
    // never be used.
    if (!OperatorStore::isAcceptablePassword(m_new->text()))
        return refuse(QStringLiteral("密码必须为数字值！"), m_new);
    // The members are filled after the last check, so a dialog that was closed without passing
    // still returns empty texts.
    m_oldPassword = m_old->text();
    m_newPassword = m_confirm->text();
    accept();
}
