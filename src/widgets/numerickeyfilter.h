#pragma once

#include <QObject>

// Lets only "-", ".", the digits, Backspace and Esc be typed into the fields
// it watches; any other typed character does nothing. Pasted text is not
// looked at.
class NumericKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit NumericKeyFilter(QObject *parent = nullptr);

    // Watches widget; the filter lives as long as the widget.
    static void install(QObject *widget);
    static bool passes(const QString &typed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
