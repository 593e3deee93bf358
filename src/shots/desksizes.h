#pragma once

#include <QList>
#include <QSize>
#include <QString>

// The screens of a clerk's desk that every window must fit: 1366x768 and
// 1024x768. A program that pictures or checks the windows runs once per size
// on the offscreen platform with one screen of that size.
namespace DeskSizes {

QList<QSize> all();

// The size this process was started for by runEach(); invalid when it was
// started otherwise.
QSize current();

// What the pictures of a size add to their names: nothing for the first
// size, "-1024" and so on for the others.
QString suffix(const QSize &size);

// Runs this program again once per size, with the same arguments, on an
// offscreen screen of that size (its output passes through). Returns 0 when
// every run returned 0, otherwise the first other exit code. Call it before
// any application object exists.
int runEach(int argc, char **argv);

} // namespace DeskSizes
