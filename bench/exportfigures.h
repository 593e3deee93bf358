#pragma once

#include "benchmark.h"

class Tdbhouse;

// The .xls and .xlsx export of 65,535 records x 54 columns through the
// export command, against xlwt and libxlsxwriter writing the same cells.
QList<Figure> exportFigures(Tdbhouse *db, const QString &workDir, const QString &peerDir);
