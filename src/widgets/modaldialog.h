#pragma once

#include <QDialog>
#include <QPointer>

// A dialog run by exec(), made on the heap and held by a guarded pointer.
// exec() runs an event loop in which the window the dialog belongs to may be
// closed and deleted, and the dialog with it: a dialog on the stack would
// then be deleted a second time when its scope ends. After exec() the
// holder tells whether the dialog is still there; when it is gone, so is its
// parent, and the caller touches neither. A dialog still there is deleted
// with the holder.
template<typename Dialog> class ModalDialog
{
public:
    // Takes the dialog, made with new.
    explicit ModalDialog(Dialog *dialog)
        : m_dialog(dialog)
    {
    }
    ~ModalDialog() { delete m_dialog.data(); }
    ModalDialog(const ModalDialog &) = delete;
    ModalDialog &operator=(const ModalDialog &) = delete;

    Dialog *get() const { return m_dialog.data(); }
    Dialog *operator->() const { return m_dialog.data(); }

    // Runs the dialog modally; true when it was accepted and is still there.
    bool exec()
    {
        const int result = m_dialog->exec();
        return m_dialog && result == QDialog::Accepted;
    }
    // Whether the dialog was deleted while it ran.
    bool isGone() const { return m_dialog.isNull(); }
    // Deletes the dialog now.
    void reset() { delete m_dialog.data(); }

private:
    QPointer<Dialog> m_dialog;
};
