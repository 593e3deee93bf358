#include "widgetprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget *asWidget(QObject *parent)
{
    if (auto *w = qobject_cast<QWidget *>(parent))
        return w;
    return QApplication::activeWindow();
}

QString captionOr(const QString &caption)
{
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

} // namespace

void WidgetPrompter::message(QObject *parent, const QString &text, const QString &caption, Icon icon)
{
    QMessageBox box(asWidget(parent));
    box.setWindowTitle(captionOr(caption));
    box.setText(text);
    box.setIcon(icon == Icon::Critical  ? QMessageBox::Critical
                : icon == Icon::Warning ? QMessageBox::Warning
                                        : QMessageBox::Information);
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

bool WidgetPrompter::question(QObject *parent, const QString &text, const QString &caption)
{
    QMessageBox box(asWidget(parent));
    box.setWindowTitle(captionOr(caption));
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    QPushButton *yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

QString WidgetPrompter::saveFileName(QObject *parent, const QString &caption, const QString &file,
                                     const QString &filters, QString *filter)
{
    // The callers ask about overwriting themselves.
    return QFileDialog::getSaveFileName(asWidget(parent), caption, file, filters, filter,
                                        QFileDialog::DontConfirmOverwrite);
}

QString WidgetPrompter::openFileName(QObject *parent, const QString &caption, const QString &dir,
                                     const QString &filters)
{
    return QFileDialog::getOpenFileName(asWidget(parent), caption, dir, filters);
}

QString WidgetPrompter::text(QObject *parent, const QString &caption, const QString &label,
                             const QString &value, bool *ok)
{
    QInputDialog dlg(asWidget(parent));
    dlg.setWindowTitle(caption);
    dlg.setLabelText(label);
    dlg.setTextValue(value);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dlg.textValue() : QString();
}
