#pragma once

#include "pickerdialog.h"

// The customer picker "买方查询". The caller fills the data module's qdckhxx
// before exec(); on Accepted the chosen customer is the current row of
// qdckhxx. "查询" finds the customers whose name holds the search text.
class TFormdckhxx : public PickerDialog
{
    Q_OBJECT

public:
    explicit TFormdckhxx(QWidget *parent = nullptr);
};
