#pragma once

#include <QObject>

class QLineEdit;
class QPushButton;

// Shows a field's ">>>" button only while the field or the button has the
// focus. The button keeps its room while hidden, so the form does not move.
class FocusButton : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the field.
    static void attach(QLineEdit *field, QPushButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusButton(QLineEdit *field, QPushButton *button);

    QLineEdit *m_field;
    QPushButton *m_button;
};
