/*
 * Supplies the columns of the operator grid and adjusts how their cells are painted. bind() hands
 * the column list to GridBinder and installs the delegate; while painting, fieldOf() turns a
 * cell's column position back into its field name, which selects alignment, text and colour.
 */
#include "operatorgriddelegate.h"

#include "gridbinder.h"
#include "querymodel.h"

#include <QTableView>

namespace {

const QString kNoPasswordField = QStringLiteral("mmwsz");

// Empty for an invalid index, a model of another class or a column past the list, which leaves the
// cell its default look.
QString fieldOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const QueryModel *>(index.model());
    if (!model || index.column() >= model->columns().size())
        return QString();
    return model->columns().at(index.column()).field;
}

} // namespace

OperatorGridDelegate::OperatorGridDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

GridBinder *OperatorGridDelegate::bind(QTableView *view, QueryModel *model)
{
    const QList<GridColumn> columns {
        { QStringLiteral("dm"), QStringLiteral("用户代码"), 123 },
        { QStringLiteral("loginuser"), QStringLiteral("用户姓名/操作员姓名"), 166 },
        { QStringLiteral("userid"), QStringLiteral("用户ID"), 65 },
        { kNoPasswordField, QStringLiteral("密码"), 70 },
        { QStringLiteral("grant1"), QStringLiteral("所属区域"), 100, false },
    };
    GridBinder *binder = GridBinder::bind(view, model, columns);
    // The view does not take ownership of a delegate, so it is made the parent.
    view->setItemDelegate(new OperatorGridDelegate(view));
    return binder;
}

QString OperatorGridDelegate::noPasswordMark()
{
    return QStringLiteral("未设置");
}

QString OperatorGridDelegate::textOf(const QModelIndex &index) const
{
    // The query yields 1 for a missing password and 0 otherwise: 1 gives the mark, 0 an empty
    // cell.
    if (fieldOf(index) == kNoPasswordField)
        return index.data(Qt::EditRole).toInt() != 0 ? noPasswordMark() : QString();
    return index.data(Qt::DisplayRole).toString();
}

void OperatorGridDelegate::initStyleOption(QStyleOptionViewItem *option,
                                           const QModelIndex &index) const
{
    // Goes first, because it fills the option from the index and would overwrite the settings
    // below.
    QStyledItemDelegate::initStyleOption(option, index);
    const QString field = fieldOf(index);
    if (field == QLatin1String("dm") || field == QLatin1String("loginuser")) {
        option->displayAlignment = Qt::AlignCenter;
    } else if (field == kNoPasswordField) {
        option->text = textOf(index);
        option->displayAlignment = Qt::AlignCenter;
        option->palette.setColor(QPalette::Text, Qt::red);
    }
}
