#pragma once

// A connection of a worker's own to the store's file, for long writes that
// must not hold the interface thread (the restore, the import of products).
// Its commits are seen by the store's connection; the store's change hooks
// do not see its rows, so the caller tells the store what changed.

#include <QString>

#include <functional>

class QSqlDatabase;

enum class OwnConnection { readWrite, readOnly };

// Runs `work` on a connection of its own to `filePath` (on the calling
// thread), removed afterwards; false when the file could not be opened.
// `purpose` names the connection ("restore", "import", "pull_reader").
bool onOwnConnection(const QString &filePath, const QString &purpose,
                     const std::function<void(const QSqlDatabase &)> &work,
                     OwnConnection mode = OwnConnection::readWrite);

// Copies the write-ahead log of `filePath` into the file as far as no
// reader needs it (a passive checkpoint), on a connection of its own on the
// calling thread: the copy and its waits for the disk happen there, not in
// a commit of the connection that wrote the log.
void copyLogIntoFile(const QString &filePath, const QString &purpose);
// The same copy on a connection already open to the file; a failure is
// logged under `purpose`, not thrown.
void copyLogIntoFile(const QSqlDatabase &db, const QString &purpose);
