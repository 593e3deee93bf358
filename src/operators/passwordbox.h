#pragma once

#include <QLineEdit>

// A password box of the operator dialogs: shows "*", holds at most seven
// characters and lets only the numeric keys be typed.
class PasswordBox : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int maxPasswordLength = 7;

    explicit PasswordBox(QWidget *parent = nullptr);
};
