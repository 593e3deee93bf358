/*
 * Runs the operator window on top of an OperatorCursor, which holds the rows, the current row and
 * its state. Typing in the three boxes goes into the cursor through setField(), and the cursor's
 * changed signal comes back through showRow(), which fills the boxes and the grid selection.
 * Commands check the actor's rights first, then the input, then ask the user, and finally let the
 * cursor or OperatorStore do the work and translate the returned Outcome into a message. The
 * logged-in operator is read from the shared session(), which saving, password changes and
 * endSession() also modify.
 */
#include "tuserfm.h"

#include "gridbinder.h"
#include "modaldialog.h"
#include "numerickeyfilter.h"
#include "operatorcursor.h"
#include "operatorgriddelegate.h"
#include "operatorstore.h"
#include "prompter.h"
#include "query.h"
#include "querymodel.h"
#include "session.h"
#include "tdbhouse.h"
#include "tdialogfm.h"
#include "tmmlr1_fm.h"
#include "windowcommand.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using OperatorStore::Outcome;

namespace {

const QString kCaption = QStringLiteral("提示");
const QString kBuiltInUnchangeable = QStringLiteral("超级用户不能修改！");
const QString kLastOperator = QStringLiteral("系统至少要有一条用户登录记录!");
const QString kBuiltInNeedsPassword = QStringLiteral("admin用户的密码不能为空！");
const QString kOthersPassword = QStringLiteral("只有系统默认用户admin才能修改其他操作员的密码！");
constexpr int wrongOldPasswordLimit = 3;

// Read afresh on every call, since saveRow() and endSession() can change the session while the
// window is open.
QString actor()
{
    return session().operatorCode;
}

// QLineEdit::setText() moves the text cursor to the end and clears selection and undo history even
// for an equal text. Skipping it leaves a box alone when showRow() brings back what the user has
// just typed there.
void setText(QLineEdit *box, const QString &text)
{
    if (box->text() != text)
        box->setText(text);
}

} // namespace

// m_mayManage is taken once here and steers the look of the window: read-only boxes and the extra
// note. The commands do not rely on it; they ask OperatorStore::mayManage() again.
Tuserfm::Tuserfm(QWidget *parent)
    : QWidget(parent)
    , m_db(Tdbhouse::instance())
    , m_cursor(new OperatorCursor(m_db, this))
    , m_mayManage(OperatorStore::mayManage(actor()))
{
    setObjectName(QStringLiteral("Tuserfm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("用户管理"));
    setFixedSize(764, 528);
    buildUi();

    // Connected after buildUi(), because showRow() needs the boxes and the grid, and before
    // open(), so that changes reported while opening are shown.
    connect(m_cursor, &OperatorCursor::changed, this, &Tuserfm::showRow);
    m_cursor->open();
    // Opening starts a new row; the window settles into browsing half a
    // second after it shows.
    setBoxesWritable(true);
    m_cursor->append();
}

// The cursor is closed by closeEvent: a window being deleted later must not
// close the rows that a fresh window has opened since.
Tuserfm::~Tuserfm() = default;

void Tuserfm::buildUi()
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // The command may be null: the back button is connected separately, since QWidget::close
    // returns bool and does not fit this pointer type.
    const auto addButton = [&](const QString &text, void (Tuserfm::*command)()) {
        auto *b = new QPushButton(text, this);
        b->setMinimumWidth(80);
        // Clicking a button with the mouse does not take the focus from the box being edited; the
        // Tab key still reaches it.
        b->setFocusPolicy(Qt::TabFocus);
        if (command)
            connect(b, &QPushButton::clicked, this, command);
        buttons->addWidget(b);
        return b;
    };
    addButton(QStringLiteral("新增"), &Tuserfm::addNew);
    addButton(QStringLiteral("修改"), &Tuserfm::modify);
    addButton(QStringLiteral("删除"), &Tuserfm::remove);
    addButton(QStringLiteral("取消"), &Tuserfm::cancel);
    addButton(QStringLiteral("保存"), &Tuserfm::save);
    addButton(QStringLiteral("查询"), &Tuserfm::search);
    addButton(QStringLiteral("密码修改"), &Tuserfm::changePassword);
    QPushButton *back = addButton(QStringLiteral("返回"), nullptr);
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch();

    m_code = new QLineEdit(this);
    m_name = new QLineEdit(this);
    m_id = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("dm"));
    m_name->setObjectName(QStringLiteral("loginuser"));
    m_id->setObjectName(QStringLiteral("userid"));
    NumericKeyFilter::install(m_id);
    // Lets eventFilter() reapply the code rule whenever the code box gains or loses the focus.
    m_code->installEventFilter(this);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    const auto addBox = [&](int row, const QString &label, QLineEdit *box, int width) {
        auto *l = new QLabel(label, this);
        l->setBuddy(box);
        box->setFixedWidth(width);
        form->addWidget(l, row, 0);
        form->addWidget(box, row, 1, Qt::AlignLeft);
    };
    addBox(0, QStringLiteral("用户代码:"), m_code, 170);
    addBox(1, QStringLiteral("用户姓名:"), m_name, 170);
    addBox(2, QStringLiteral("用户ID"), m_id, 80);
    auto *unique = new QLabel(QStringLiteral("注：用户ID号不能有重复！"), this);
    unique->setStyleSheet(QStringLiteral("color: blue;"));
    form->addWidget(unique, 2, 2);
    form->setColumnStretch(3, 1);

    auto *notes = new QVBoxLayout;
    notes->setSpacing(6);
    const auto addNote = [&](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        notes->addWidget(l);
        return l;
    };
    addNote(QStringLiteral("admin用户是系统默认用户,用户代号不能删除和修改，密码可以修改"));
    addNote(QStringLiteral("输入用户ID后请直接回车或点上面的“保存”按钮！"));
    addNote(QStringLiteral("要添加操作员请先点击“新增”按钮！"));
    if (!m_mayManage) {
        addNote(QStringLiteral("当前操作员不是admin：只能查询操作员和修改密码。"))
            ->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    }

    m_grid = new QTableView(this);
    m_binder = OperatorGridDelegate::bind(m_grid, m_cursor->model());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addLayout(buttons);
    layout->addLayout(form);
    layout->addLayout(notes);
    layout->addWidget(m_grid, 1);

    // textChanged also fires when showRow() fills the box, so the rule follows the current row.
    // The field connections below use textEdited, which fires for user input alone; otherwise
    // displaying a row would write it back into the cursor as an edit.
    connect(m_code, &QLineEdit::textChanged, this, &Tuserfm::applyCodeRule);
    connect(m_code, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_cursor->setField(OperatorCursor::Field::Code, t); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_cursor->setField(OperatorCursor::Field::Name, t); });
    connect(m_id, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_cursor->setField(OperatorCursor::Field::UserId, t); });
    connect(m_code, &QLineEdit::returnPressed, m_name, qOverload<>(&QWidget::setFocus));
    connect(m_name, &QLineEdit::returnPressed, m_id, qOverload<>(&QWidget::setFocus));
    connect(m_id, &QLineEdit::returnPressed, this, &Tuserfm::save);
    connect(m_binder, &GridBinder::rowActivated, this, &Tuserfm::rowClicked);

    // With Qt::ActionsContextMenu the window's own actions form its right-click menu, so adding
    // the action is enough to show it there.
    auto *passwordAction = new QAction(QStringLiteral("密码修改"), this);
    connect(passwordAction, &QAction::triggered, this, &Tuserfm::changePassword);
    addAction(passwordAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Finds a button by its exact caption, so changing a caption in buildUi() changes what callers
// must ask for. Returns null when no caption matches.
QPushButton *Tuserfm::button(const QString &text) const
{
    for (QPushButton *b : findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

void Tuserfm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_settled)
        return;
    m_settled = true;
    // Runs once, after the first show, and drops the new row the constructor began. With the
    // window as its context object, the timer does nothing if the window is destroyed before it
    // fires.
    QTimer::singleShot(500, this, &Tuserfm::cancel);
}

void Tuserfm::closeEvent(QCloseEvent *event)
{
    // Closed here and not in the destructor, because WA_DeleteOnClose deletes the window later,
    // from the event loop.
    m_cursor->close();
    event->accept();
}

bool Tuserfm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_code
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        applyCodeRule();
    // The focus events are observed, not consumed; the box must still receive them to work
    // normally.
    return QWidget::eventFilter(watched, event);
}

// Brings boxes and grid in line with the cursor. It writes with setText(), which does not emit
// textEdited, so nothing flows back into the cursor.
void Tuserfm::showRow()
{
    const OperatorRow row = m_cursor->row();
    setText(m_code, row.code);
    setText(m_name, row.name);
    setText(m_id, row.userId);
    // A new row is not in the grid yet; otherwise the grid selects the
    // current row (without moving, which would count as a click).
    const Query *q = m_cursor->query();
    if (m_cursor->state() == OperatorCursor::State::Insert || m_cursor->isEmpty() || q->eof()) {
        m_grid->clearSelection();
    } else {
        m_grid->selectionModel()->select(m_cursor->model()->index(q->row(), 0),
                                         QItemSelectionModel::ClearAndSelect
                                             | QItemSelectionModel::Rows);
    }
}

void Tuserfm::rowClicked()
{
    if (m_cursor->isEmpty())
        return;
    // A click on a stored row abandons the new row that was being entered. This must come before
    // currentCode() is read, which should name the clicked row and not the pending one.
    if (m_cursor->state() == OperatorCursor::State::Insert)
        m_cursor->cancel();
    // For example, " ab1 " is kept as "AB1". modify() tests this value along with the code box.
    m_clickedCode = m_cursor->currentCode().trimmed().toUpper();
    applyCodeRule();
}

// The writable flag governs code and name; the id box depends on the right to manage alone, so it
// stays open for a manager even while browsing.
void Tuserfm::setBoxesWritable(bool writable)
{
    m_code->setReadOnly(!(writable && m_mayManage));
    m_name->setReadOnly(!(writable && m_mayManage));
    m_id->setReadOnly(!m_mayManage);
}

// The code box never lets the built-in operator's code be edited, and lets
// any other code be edited in place. The built-in operator's name locks with
// it; it opens again with "新增" or "修改".
void Tuserfm::applyCodeRule()
{
    if (!m_mayManage) {
        m_code->setReadOnly(true);
        return;
    }
    const QString text = m_code->text();
    // An empty box says nothing about the operator, so the state set by setBoxesWritable() stands,
    // as it must for a new row.
    if (text.isEmpty())
        return;
    const bool builtIn = OperatorStore::looksBuiltIn(text);
    m_code->setReadOnly(builtIn);
    // The name is locked here but not unlocked for other codes; setBoxesWritable(true) does that.
    if (builtIn)
        m_name->setReadOnly(true);
}

void Tuserfm::info(const QString &text)
{
    Prompter::instance()->info(text, this, kCaption);
}

// Returns true when the command must stop, after telling the user why, so callers simply return.
bool Tuserfm::refuseUnlessManager()
{
    if (OperatorStore::mayManage(actor()))
        return false;
    info(QStringLiteral("只有系统默认用户admin才能新增、修改、删除和保存操作员！"));
    return true;
}

void Tuserfm::addNew()
{
    if (refuseUnlessManager())
        return;
    setBoxesWritable(true);
    m_cursor->append();
    m_code->setFocus();
}

void Tuserfm::modify()
{
    if (refuseUnlessManager())
        return;
    const QString code = m_code->text();
    // Either the code shown in the box or the one last clicked is enough to refuse. The clicked
    // code is empty until the first click on a row.
    if ((!code.isEmpty() && OperatorStore::looksBuiltIn(code))
        || OperatorStore::looksBuiltIn(m_clickedCode)) {
        m_code->setReadOnly(true);
        info(kBuiltInUnchangeable);
        return;
    }
    setBoxesWritable(true);
}

// Also the slot that the timer of the first show calls, to settle the window into browsing.
void Tuserfm::cancel()
{
    setBoxesWritable(false);
    m_cursor->cancel();
}

void Tuserfm::save()
{
    runCommand(this, [this] { saveRow(); });
}

// Checks what can be decided without a password first, so the user is not asked for one in vain,
// and writes with post() at the end. Every early return after the rights check leaves the cursor
// as it is, so the typed values can be corrected.
void Tuserfm::saveRow()
{
    if (refuseUnlessManager()) {
        // The refused edits are dropped, so that the boxes do not go on showing values that cannot
        // be stored.
        m_cursor->cancel();
        return;
    }
    const auto refuse = [this](const QString &text, QLineEdit *box) {
        info(text);
        box->setFocus();
    };
    // A box of blanks only counts as empty.
    if (m_code->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入用户代号!"), m_code);
    if (m_name->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入用户姓名!"), m_name);
    if (m_id->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入用户ID号!"), m_id);
    if (m_id->text().size() != 3)
        return refuse(QStringLiteral("输入用户ID号长度应为3位!"), m_id);
    const bool adding = m_cursor->state() == OperatorCursor::State::Insert;
    // Asked for new rows alone; for an existing row post() reports a taken id, and the same
    // message is given below.
    if (adding && OperatorStore::userIdTaken(m_db, m_id->text()))
        return info(QStringLiteral("用户ID不能重复！"));

    // The code under which the row is stored, as opposed to row.code, which may have been edited:
    // changing "A01" to "A02" gives key "A01" and row.code "A02". A null key marks a new row.
    const QString key = adding ? QString() : m_cursor->currentCode();
    const OperatorRow row = m_cursor->row();
    // The built-in operator keeps its code and name, whatever the boxes let
    // through; asked before the password.
    if (!adding && OperatorStore::isBuiltIn(key)
        && (row.code != key || row.name != m_cursor->storedRow().name))
        return info(kBuiltInUnchangeable);

    // Closing the password dialog in any other way than "确定" stores nothing;
    // so does closing this window meanwhile, which takes the dialog along.
    ModalDialog dialog(new TDialogfm(m_code->text(), this));
    if (!dialog.exec())
        return;
    const QString password = dialog->password();
    if (!OperatorStore::isAcceptablePassword(password))
        return info(QStringLiteral("密码必须为数字值,且最长不超过7位！"));
    // A new row is judged by the code it will get, an existing one by the code it already has.
    if (password.isEmpty() && OperatorStore::isBuiltIn(adding ? row.code : key))
        return info(kBuiltInNeedsPassword);

    switch (m_cursor->post(actor(), password)) {
    case Outcome::Done:
        setBoxesWritable(false);
        // When operators save their own row, the session takes over the new code and id; otherwise
        // actor() would go on naming the old code. A new row has a null key and never touches the
        // session.
        if (!key.isNull() && key == session().operatorCode) {
            session().operatorCode = row.code;
            session().userId = row.userId;
        }
        return;
    case Outcome::DuplicateCode:
        return info(QStringLiteral("用户重复，请重新输入!"));
    case Outcome::UserIdTaken:
        return info(QStringLiteral("用户ID不能重复！"));
    case Outcome::BuiltIn:
        return info(kBuiltInUnchangeable);
    case Outcome::EmptyPassword:
        return info(kBuiltInNeedsPassword);
    case Outcome::NotFound:
        // The rows are read again before the message, so the deleted operator is gone when the
        // user is asked to choose another.
        m_cursor->open();
        return info(QStringLiteral("该用户已被删除，请重新选择！"));
    case Outcome::NotAllowed:
    case Outcome::BadPassword:
    case Outcome::LastOperator:
    case Outcome::WrongPassword:
        return; // refused above
    }
}

void Tuserfm::remove()
{
    runCommand(this, [this] { removeRow(); });
}

// The last-operator test comes before the question, so nobody confirms a deletion that is bound to
// fail.
void Tuserfm::removeRow()
{
    if (refuseUnlessManager())
        return;
    if (OperatorStore::count(m_db) == 1)
        return info(kLastOperator);
    if (m_cursor->isEmpty())
        return info(QStringLiteral("没有数据记录可删除了!"));
    if (!Prompter::instance()->ask(QStringLiteral("您确定要删除该记录吗？!"), this, kCaption))
        return;
    // The current row is the new one: deleting it drops it.
    if (m_cursor->state() == OperatorCursor::State::Insert)
        return cancel();
    if (OperatorStore::isBuiltIn(m_cursor->currentCode()))
        return info(QStringLiteral("超级用户，不能删除!"));
    // remove() may still report the last or the built-in operator itself, so those outcomes repeat
    // the messages used above.
    switch (m_cursor->remove(actor())) {
    case Outcome::Done:
        return;
    case Outcome::LastOperator:
        return info(kLastOperator);
    case Outcome::BuiltIn:
        return info(QStringLiteral("超级用户，不能删除!"));
    case Outcome::NotFound:
        return info(QStringLiteral("该用户已被删除！"));
    default:
        return;
    }
}

void Tuserfm::search()
{
    bool ok = false;
    const QString name = Prompter::instance()->text(this, QStringLiteral("标题"),
                                                    QStringLiteral("输入用户姓名"), QString(), &ok);
    if (ok)
        m_cursor->locateName(name);
}

void Tuserfm::changePassword()
{
    runCommand(this, [this] { changeRowPassword(); });
}

// Works on the stored current row, so a row still being inserted is turned away. Operators may
// change their own password; for any other code the actor must be a manager, which is tested
// before the dialog opens.
void Tuserfm::changeRowPassword()
{
    if (m_cursor->isEmpty())
        return;
    if (m_cursor->state() == OperatorCursor::State::Insert)
        return info(QStringLiteral("新增的用户还没有保存，请先选择要修改密码的用户！"));
    const QString code = m_cursor->currentCode();
    if (code != actor() && !OperatorStore::mayManage(actor()))
        return info(kOthersPassword);
    ModalDialog dialog(new Tmmlr1_fm(code, this));
    if (!dialog.exec())
        return;
    switch (OperatorStore::changePassword(m_db, actor(), code, dialog->oldPassword(),
                                          dialog->newPassword())) {
    case Outcome::Done:
        // Success clears the count, so wrong entries add up only when no successful change lies
        // between them.
        session().wrongOldPasswords = 0;
        return info(QStringLiteral("密码成功更改！"));
    case Outcome::WrongPassword:
        // The count is raised before the comparison: the first and second wrong entries give 1 and
        // 2 and a message, the third gives 3 and ends the session. It lives in the session, so
        // reopening the window does not reset it.
        if (++session().wrongOldPasswords < wrongOldPasswordLimit)
            return info(QStringLiteral("原密码输入不对！"));
        return endSession();
    case Outcome::NotAllowed:
        return info(kOthersPassword);
    case Outcome::NotFound:
        return info(QStringLiteral("该用户已被删除！"));
    default:
        return info(QStringLiteral("密码必须为数字值,且最长不超过7位！"));
    }
}

// The order matters: the message needs the window as its parent, and close() closes the cursor
// before loggedOut() lets a new login start. Emitting after close() works because WA_DeleteOnClose
// defers the deletion to the event loop.
void Tuserfm::endSession()
{
    info(QStringLiteral("原密码连续三次输入不对，请重新登录！"));
    session() = Session();
    close();
    Q_EMIT loggedOut();
}
