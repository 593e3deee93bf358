#pragma once

#include <QList>

class QAbstractButton;
class QCoreApplication;
class QWidget;

// The Enter key as a clerk uses it, the same in every window.
namespace EnterKeys {

// Enter (or the keypad's Enter) on a focused push or tool button clicks it,
// as Space does: in task windows, where nothing else would take the key, and
// in dialogs, where it would otherwise press the default button instead. A
// key held down clicks once. Installed once on the application object; a
// second call does nothing.
void install(QCoreApplication *app);

// Enter in any of the fields presses the button: a list's query from its
// conditions, a lookup from the field it fills. A widget with a focus proxy
// (a date field) is watched through its proxy. The key goes no further, so a
// dialog's default button is not pressed as well.
void pressOnEnter(const QList<QWidget *> &fields, QAbstractButton *button);

} // namespace EnterKeys
