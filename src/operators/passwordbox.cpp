/*
 * Line edit with masked echo, limited to maxPasswordLength characters, whose keys pass through the
 * NumericKeyFilter installed on it.
 */
#include "passwordbox.h"

#include "numerickeyfilter.h"

PasswordBox::PasswordBox(QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setMaxLength(maxPasswordLength);
    // Asterisks whatever the style would draw.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    NumericKeyFilter::install(this);
}
