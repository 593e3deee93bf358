#include "tdbhouse.h"
#include "tglobal.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TGlobal settings;
    QApplication::setApplicationDisplayName(QStringLiteral("合同管理系统"));
    Tdbhouse dbhouse;
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("合同管理系统"));
    w.showMaximized();
    const int rc = app.exec();
    settings.save();
    return rc;
}
