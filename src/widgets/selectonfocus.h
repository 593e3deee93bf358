#pragma once

class QLineEdit;

// Selects the whole text of a field when it gains the focus (by Tab, a click
// or a shortcut), so that typing replaces a value such as "0" instead of
// adding to it. A click that drags still selects what it drags over.
void selectAllOnFocus(QLineEdit *edit);
