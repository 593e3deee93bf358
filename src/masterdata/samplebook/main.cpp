// Writes the sample goods workbook that the import window offers: the title
// row and a few goods in the layout the import reads (name, model,
// unit, price in columns A to D).

#include "workbookwriter.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: hetong-samplebook FILE.xls\n";
        return 2;
    }
    const QStringList titles = { QStringLiteral("产品名称"), QStringLiteral("规格型号"),
                                 QStringLiteral("单位"), QStringLiteral("单价") };
    const QList<QVariantList> goods = {
        { QStringLiteral("三相异步电动机"), QStringLiteral("Y132M-4"), QStringLiteral("台"),
          2350.0 },
        { QStringLiteral("离心水泵"), QStringLiteral("IS80-65-125"), QStringLiteral("台"), 1680.0 },
        { QStringLiteral("深沟球轴承"), QStringLiteral("6205-2RS"), QStringLiteral("套"), 38.5 },
        { QStringLiteral("无缝钢管"), QStringLiteral("Φ108*5"), QStringLiteral("吨"), 5600.0 },
    };
    QString error;
    if (!WorkbookWriter::writeTable(args.at(1), titles, goods, &error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
