/*
 * Sets up the general picker for goods, with the qdcsp statement, the goods picker columns and
 * GoodsStore::pickerSearch as the search. Unlike the customer picker it leaves centred at false.
 */
#include "tformdcsp.h"

#include "goodsstore.h"
#include "gridcolumns.h"
#include "tdbhouse.h"

namespace {

PickerDialog::Setup setup()
{
    Tdbhouse *db = Tdbhouse::instance();
    PickerDialog::Setup s;
    s.objectName = QStringLiteral("TFormdcsp");
    s.title = QStringLiteral("产品信息");
    s.size = QSize(660, 420);
    s.prompt = QStringLiteral("请输入规格型号");
    s.textWidth = 180;
    s.list = db->qdcsp;
    s.model = db->qdcsp_s;
    s.columns = GridColumns::goodsPicker();
    return s;
}

} // namespace

TFormdcsp::TFormdcsp(QWidget *parent)
    : PickerDialog(setup(), &GoodsStore::pickerSearch, parent)
{
}
