#pragma once

#include "gridcolumn.h"

// The columns of the master-data grids.
namespace GridColumns {

// Customer list and customer picker: nine columns of 90 pixels, wider where
// names, addresses, numbers and banks need it.
QList<GridColumn> customers();
// Goods list and goods picker.
QList<GridColumn> goodsList();
QList<GridColumn> goodsPicker();
// Contract notes and note phrases.
QList<GridColumn> notes();
QList<GridColumn> phrases();

} // namespace GridColumns
