#pragma once

#include <QString>

// Makes the folder and any missing folder above it, each readable by its
// owner only (the settings file and the embedded database hold what others
// must not read). True when the folder exists afterwards.
bool makePrivateFolder(const QString &folder);
