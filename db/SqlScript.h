#pragma once

#include <QString>
#include <QStringList>

namespace db {

// Splits an SQL script into its statements, the way an interactive SQL tool reads one.
// A statement ends at the current terminator (";" at first) outside quoted text ('...' or
// "...", a doubled quote standing for one) and outside comments (/* ... */ and -- to the end
// of the line). "SET TERM <new> <old>" changes the terminator, so procedure and trigger
// bodies can keep their own semicolons:
//
//     SET TERM ^ ;
//     CREATE TRIGGER ... AS BEGIN ... ; END^
//     SET TERM ; ^
//
// The statements come back trimmed and without their terminator; SET TERM itself and
// pieces holding nothing but blanks and comments are dropped. Text after the last terminator
// counts as a statement of its own. Throws db::Error for a comment or quoted text left open
// at the end, or a SET TERM without a terminator.
QStringList splitSqlScript(const QString &script);

} // namespace db
