#pragma once

#include "terminal/TMainDM.h"

#include <QList>
#include <QString>

// Passes whose commit was cut off, kept in a small file beside the program until they are
// settled, so that neither the program's end nor a crash or power cut loses one.
namespace term {

// A pass whose commit was cut off, with the pass-event number it drew.
struct UnsettledPass
{
    PassRecord rec;
    int n = 0;
};

// What the file held.
struct UnsettledFile
{
    QList<UnsettledPass> passes;   // the lines that could be read
    QList<int> badLines;           // numbers (from 1) of the lines that could not
    QString error;                 // the file exists but could not be read
};

// "unsettled.txt" in the program folder.
QString unsettledFilePath();

// One line per pass. An empty list removes the file. False (with the reason in `why`) when the
// file could not be written or removed; the earlier file then stays as it was.
bool saveUnsettled(const QString &path, const QList<UnsettledPass> &passes, QString *why = nullptr);
// No file reads as an empty list.
UnsettledFile loadUnsettled(const QString &path);
// Renames a file that could not be read to a name of its own beside it, so nothing in it is
// lost; returns the new name (empty when even that failed).
QString setAsideUnsettled(const QString &path);

} // namespace term
