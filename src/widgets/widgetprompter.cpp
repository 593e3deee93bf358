#include "widgetprompter.h"

#include "modaldialog.h"
#include "nameiconprovider.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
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
    return caption.isEmpty() ? Prompter::applicationTitle() : caption;
}

// A message box is only as wide as its text and buttons, and the window
// manager cuts a title wider than its window ("保存成功！" under the title
// "合同管理系统" showed "合…"). A row as wide as the title, its icon and
// the title bar's buttons keeps the whole title in view.
void makeRoomForTitle(QMessageBox *box)
{
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!grid)
        return;
    const int room = WidgetPrompter::titleRoom(box->windowTitle(), box->font());
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(room - margins.left() - margins.right(), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
}

// Qt's own dialog, never the desktop's: the desktop's dialogs, like Qt's
// default icons, read the files they list to guess their types, and opening
// the database file in this process ends the connection's locks. start is the
// folder to show, or for a save dialog the proposed file in that folder.
// Every dialog here may lose its parent window while it is open: it then
// ends as cancelled.
QString runFileDialog(QWidget *parent,
                      const QString &caption,
                      QFileDialog::AcceptMode mode,
                      const QString &start,
                      const QString &filters,
                      QString *filter)
{
    const QFileInfo proposal(start);
    const bool save = mode == QFileDialog::AcceptSave;
    const QString folder = save && !proposal.isDir() ? proposal.absolutePath() : start;
    static NameIconProvider icons;
    // The desktop's dialog would be made, and set to the folder, before the
    // option below could say no to it.
    const bool nativeOff = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    ModalDialog dialog(new QFileDialog(parent, caption, folder, filters));
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, nativeOff);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(&icons);
    dialog->setDirectory(folder);
    dialog->setAcceptMode(mode);
    if (save) {
        // The callers ask about overwriting themselves.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!proposal.isDir())
            dialog->selectFile(proposal.fileName());
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    if (filter && !filter->isEmpty())
        dialog->selectNameFilter(*filter);
    if (!dialog.exec())
        return QString();
    if (filter)
        *filter = dialog->selectedNameFilter();
    return dialog->selectedFiles().value(0);
}

} // namespace

int WidgetPrompter::titleRoom(const QString &title, const QFont &font)
{
    // Title bars often draw in bold; the icon and three buttons take about
    // 130 pixels, and the frame's margins some more.
    QFont bold(font);
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 160;
}

void WidgetPrompter::message(QObject *parent,
                             const QString &text,
                             const QString &caption,
                             Icon icon)
{
    ModalDialog box(new QMessageBox(asWidget(parent)));
    box->setWindowTitle(captionOr(caption));
    box->setText(text);
    box->setIcon(icon == Icon::Critical      ? QMessageBox::Critical
                     : icon == Icon::Warning ? QMessageBox::Warning
                                             : QMessageBox::Information);
    box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    makeRoomForTitle(box.get());
    box.exec();
}

bool WidgetPrompter::question(QObject *parent, const QString &text, const QString &caption)
{
    ModalDialog box(new QMessageBox(asWidget(parent)));
    box->setWindowTitle(captionOr(caption));
    box->setText(text);
    box->setIcon(QMessageBox::Question);
    QPushButton *yes = box->addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton *no = box->addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    makeRoomForTitle(box.get());
    box.exec();
    // A box gone with its window is answered No.
    return !box.isGone() && box->clickedButton() == yes;
}

QString WidgetPrompter::chooseSaveFile(QObject *parent,
                                       const QString &caption,
                                       const QString &file,
                                       const QString &filters,
                                       QString *filter)
{
    // The callers ask about overwriting themselves.
    return runFileDialog(asWidget(parent), caption, QFileDialog::AcceptSave, file, filters, filter);
}

QString WidgetPrompter::chooseOpenFile(QObject *parent,
                                       const QString &caption,
                                       const QString &dir,
                                       const QString &filters)
{
    return runFileDialog(asWidget(parent), caption, QFileDialog::AcceptOpen, dir, filters, nullptr);
}

QString WidgetPrompter::text(
    QObject *parent, const QString &caption, const QString &label, const QString &value, bool *ok)
{
    ModalDialog dlg(new QInputDialog(asWidget(parent)));
    dlg->setWindowTitle(caption);
    dlg->setLabelText(label);
    dlg->setTextValue(value);
    dlg->setOkButtonText(QStringLiteral("确定"));
    dlg->setCancelButtonText(QStringLiteral("取消"));
    const bool accepted = dlg.exec();
    if (ok)
        *ok = accepted;
    return accepted ? dlg->textValue() : QString();
}
