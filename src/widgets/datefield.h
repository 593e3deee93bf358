#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// A one-line date field with its ">>>" button that opens the date picker.
// The field takes any text; it becomes a date only when a command reads it.
class DateField : public QWidget
{
    Q_OBJECT

public:
    enum class ButtonMode {
        AlwaysShown, // the button always stands beside the field
        ShownWithFocus // shown only while the field or the button has the focus
    };

    explicit DateField(ButtonMode mode = ButtonMode::AlwaysShown, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *button() const { return m_button; }
    ButtonMode mode() const { return m_mode; }

    // Where the focus goes after a date is chosen (the second field of a
    // from-to pair).
    void setNextFocus(QWidget *next) { m_next = next; }

    // Opens the picker; on OK writes the date and moves the focus on.
    void pickDate();

Q_SIGNALS:
    void datePicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ButtonMode m_mode;
    QLineEdit *m_edit;
    QPushButton *m_button;
    QWidget *m_next = nullptr;
};
