#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace db {
class Connection;
class Transaction;
}

namespace core {

// One row of the enterprise structure as the tree walks read it.
struct StructRow
{
    int child = 0;                 // STRUCTURE.CHILD_ID
    std::optional<int> parent;     // STRUCTURE.PARENT_ID (null at the top)
    int pos = 0;                   // STRUCTURE.POS: orders siblings
    bool hasDepartment = false;    // a DEPARTMENT row with CODE = child exists
    QString name;                  // that department's NAME (empty without one)
};

// A department as a walk of the structure meets it.
struct WalkedDepartment
{
    int code = 0;
    QString name;
    int level = 0;              // 0 for the walk's top departments
    bool hasChildren = false;   // the walk yields departments below it
    QStringList ancestors;      // the names of the departments above it in the walk, top first
};

// The structure held in memory, walked to any depth. A structure that loops back on itself
// (a department placed under its own descendant) is walked once round and no further.
class DepStructure
{
public:
    DepStructure() = default;
    explicit DepStructure(QList<StructRow> rows);

    // Rows whose parent is `parent` (0 also matches a null parent), in POS order.
    QList<StructRow> children(int parent) const;
    // Top rows: parent 0 or null, in POS order.
    QList<StructRow> topRows() const;
    // The first row (in POS order) whose child is `code`, if any.
    std::optional<StructRow> rowOf(int code) const;

    // `code` followed by the codes of all its descendants that have a department row,
    // depth-first, siblings in POS order, comma-joined. A child without a department row is
    // skipped with its whole subtree.
    QString childList(int code) const;
    // The codes of the department's ancestors, nearest first, comma-joined: for each step
    // the parent as text (empty when null) and ","; the last character is dropped. A top
    // department stored under 0 ends the list with 0; a department without a row gives "".
    QString parentList(int code) const;

    // The department tree as every report and the department choice walk it: each root in
    // order with everything below it, depth-first, siblings in POS order, to any depth. A
    // structure row without a department (a code not in `names`) is no department of the walk:
    // the departments below it take its place in the branch, at its level. Each department
    // comes once, where the walk meets it first, with the depth and the path of that place;
    // a loop is walked once round.
    QVector<WalkedDepartment> walk(const QList<int> &roots, const QHash<int, QString> &names) const;
    // The whole structure from its top rows, then every department of `names` outside it, by
    // code, as a top department.
    QVector<WalkedDepartment> walkAll(const QHash<int, QString> &names) const;

private:
    QList<StructRow> m_rows;            // sorted by POS
    QHash<int, QList<int>> m_byParent;  // parent (null as 0) -> indexes into m_rows
    void appendChildren(int code, QString &out, QList<int> &path) const;
    struct Walk;
};

// The whole structure (STRUCTURE rows with their departments' names), read through `tr`.
DepStructure loadStructure(db::Connection &conn, db::Transaction &tr);

} // namespace core
