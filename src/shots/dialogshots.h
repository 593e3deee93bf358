#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class TFormmain;

// A modal window (editor, picker, dialog) to picture: created over the main
// window, which may open its task window first. The picture shows the dialog
// alone and is named after its class.
struct DialogShot
{
    QString className;
    std::function<QWidget *(TFormmain *main)> create;
};

QList<DialogShot> dialogShots();
