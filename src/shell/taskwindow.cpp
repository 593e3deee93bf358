/*
 * Builds the table that ties each task window's menu texts and side-panel button to the factory
 * that creates it. Building the list opens no window, because a factory does its work only when it
 * is called. Two rows do not use windowFactory: the contract list is handed a printer before it is
 * returned, and the operation log goes through a function that may refuse and return nullptr, so a
 * caller has to cope with a null window.
 */
#include "taskwindow.h"

#include "contractprinting.h"
#include "tformcpcx.h"
#include "tformczrz.h"
#include "tformhtcx.h"
#include "tformhtskgl.h"
#include "tformkhcx.h"
#include "tformqtcs.h"
#include "tformtqcx.h"
#include "tformyskcx.h"
#include "tformzlfx.h"
#include "tformzxbz.h"
#include "tuserfm.h"

// Installing a window: include its header, put windowFactory<Class>() into its
// line and link the subsystem's library to hetong_shell.
QList<TaskWindow> taskWindows()
{
    const QString basics = QStringLiteral("基础数据管理");
    const QString contracts = QStringLiteral("合同管理");
    // The contract editors print through the report engine.
    const TaskWindow::Factory contractList = [] {
        auto *w = new TFormhtcx;
        // windowFactory would only construct the window, so this lambda sets the printer before
        // the caller gets hold of it. The printer is asked for each time the factory runs, not
        // when the list is built.
        w->setPrinter(ContractPrinting::printer());
        return w;
    };
    // clang-format off
    return {
        {QStringLiteral("TFormcpcx"), basics, QStringLiteral("商品信息设置"), QStringLiteral("商品信息设置"), windowFactory<TFormcpcx>()},
        {QStringLiteral("TFormkhcx"), basics, QStringLiteral("客户信息表"), QStringLiteral("客户信息表"), windowFactory<TFormkhcx>()},
        {QStringLiteral("TFormqtcs"), basics, QStringLiteral("其它参数设置"), QString(), windowFactory<TFormqtcs>()},
        {QStringLiteral("TFormhtcx"), contracts, QStringLiteral("合同管理"), QStringLiteral("合同管理"), contractList},
        {QStringLiteral("TFormhtskgl"), contracts, QStringLiteral("合同收款情况管理"), QStringLiteral("合同收款情况"), windowFactory<TFormhtskgl>()},
        {QStringLiteral("TFormyskcx"), contracts, QStringLiteral("合同应收款查询统计"), QStringLiteral("应收款查询统计"), windowFactory<TFormyskcx>()},
        {QStringLiteral("TFormzlfx"), contracts, QStringLiteral("应收账龄分析"), QString(), windowFactory<TFormzlfx>()},
        {QStringLiteral("Tformtqcx"), contracts, QStringLiteral("合同交货日期查询"), QStringLiteral("交货日期查询"), windowFactory<Tformtqcx>()},
        {QStringLiteral("Tuserfm"), QStringLiteral("系统维护"), QStringLiteral("操作员管理"), QString(), windowFactory<Tuserfm>()},
        {QStringLiteral("TFormczrz"), QStringLiteral("系统维护"), QStringLiteral("操作日志"), QString(), &TFormczrz::create},
        {QStringLiteral("TFormzxbz"), QStringLiteral("帮助"), QStringLiteral("在线帮助"), QString(), windowFactory<TFormzxbz>()},
    };
    // clang-format on
}
