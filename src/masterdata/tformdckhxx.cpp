/*
 * Sets up the general picker for customers: it ties the qdckhxx statement and its model to the
 * customer columns and passes CustomerStore::searchByName as the search. All behaviour comes from
 * PickerDialog.
 */
#include "tformdckhxx.h"

#include "customerstore.h"
#include "gridcolumns.h"
#include "tdbhouse.h"

namespace {

PickerDialog::Setup setup()
{
    Tdbhouse *db = Tdbhouse::instance();
    PickerDialog::Setup s;
    s.objectName = QStringLiteral("TFormdckhxx");
    s.title = QStringLiteral("买方查询");
    s.size = QSize(860, 460);
    s.prompt = QStringLiteral("请输入客户名称或电话");
    s.textWidth = 200;
    s.list = db->qdckhxx;
    s.model = db->qdckhxx_s;
    s.columns = GridColumns::customers();
    s.centred = true;
    return s;
}

} // namespace

TFormdckhxx::TFormdckhxx(QWidget *parent)
    : PickerDialog(setup(), &CustomerStore::searchByName, parent)
{
}
