#pragma once

#include "connectionsettings.h"

#include <memory>

class QLockFile;

// Settles which file the embedded database is opened from, and keeps other
// clients from changing that while the connection is being opened.
//
// A relative file name in the settings lives in the data folder. Versions
// before it kept the file beside the settings file: such a file is moved into
// the data folder when no other program has it open, and used where it is
// otherwise. Clients that start together agree through a lock file in the
// data folder, held for the lifetime of this object: keep it until the new
// connection has read from the file (from then on SQLite's own lock keeps the
// file from being moved), so that no client opens the old place while another
// moves the file away.
class EmbeddedStart
{
public:
    EmbeddedStart();
    ~EmbeddedStart();

    enum class Legacy {
        MoveWhenUnused, // the client: move an old file into the data folder
        UseInPlace // a tool that only looks: never move or create anything
    };
    // Sets settings.database to the file to open: the data folder's when it
    // holds one, else the old place's when that holds one, else the data
    // folder's, to be created by the caller while this object lives (the
    // data folder is made for it). False with the reason in *error when the
    // folder or the lock cannot be had.
    bool settle(ConnectionSettings &settings, Legacy legacy, QString *error);

private:
    std::unique_ptr<QLockFile> m_lock;
};
