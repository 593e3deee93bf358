#pragma once

#include "pickerdialog.h"

// The goods picker "产品信息". The caller fills the data module's qdcsp before
// exec(); on Accepted the chosen goods are the current row of qdcsp. "查询"
// finds the goods whose initials or model hold the search text.
class TFormdcsp : public PickerDialog
{
    Q_OBJECT

public:
    explicit TFormdcsp(QWidget *parent = nullptr);
};
