#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace db {
class Connection;
}

// Membership of the groups of employees with one schedule (CLIGROUP, CLI_IN_GR). An employee
// belongs to one group at most; a row of a deleted group counts as no group.
namespace schedules::groups {

inline const QString GroupGone = QStringLiteral("Группа удалена другим пользователем. Сотрудники в неё не добавлены.");

// An employee of the new membership who is stored in another group.
struct Conflict
{
    int userId = 0;
    int groupCode = 0;
    QString groupName;
};

// The employees of `userIds` whose stored group is an existing group other than `group`, in
// list order. Read before anything is written, so the operator can be asked without a
// transaction holding locks meanwhile.
QList<Conflict> conflicts(db::Connection &conn, int group, const QList<int> &userIds);

// Saves `userIds` as the whole membership of `group` in one transaction: the group's rows are
// deleted, then each employee (duplicates once) is inserted, or, when he is stored in another
// group, moved into this one if `moves` holds him and otherwise left where he is. `progress`
// is called once per entry. Throws common::Refused (GroupGone) when the group has been deleted
// meanwhile and db::Error on a failure; nothing is written then.
void saveMembership(db::Connection &conn, int group, const QList<int> &userIds, const QSet<int> &moves,
                    const std::function<void()> &progress = {});

} // namespace schedules::groups
