#pragma once

#include <QList>
#include <QString>

// One column of a grid: the field shown, its title and width in pixels.
struct GridColumn
{
    QString field;
    QString title;
    int width = 80;
    bool visible = true;
};
