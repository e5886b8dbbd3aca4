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
// Where the chosen employees are stored is no longer what the operator was asked about.
inline const QString ChangedMeanwhile = QStringLiteral(
    "Пока вы выбирали сотрудников, другой пользователь изменил группу кого-то из них. Состав группы не записан: "
    "нажмите \"Добавить\" ещё раз.");
// The employee's group is being changed by another operator at this moment.
inline const QString RemoveBusy = QStringLiteral(
    "Группу сотрудника в эту минуту изменяет другой пользователь. Удалите его из группы ещё раз.");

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
// group, moved into this one if `moves` holds him and otherwise left where he is. `asked` is
// what conflicts() said before the operator was asked about the moves. `progress` is called
// once per entry.
//
// The group's row and the own PERSONNEL rows of every employee whose membership it writes (the
// chosen ones and the group's present members, in USER_ID order) are locked before anything is
// read, as every writer of an employee's memberships does: of two operators saving the same
// employee at once the second waits for the first and then reads what it stored. Throws
// common::Refused with GroupGone when the group has been deleted meanwhile, with
// ChangedMeanwhile when the chosen employees' groups are no longer those of `asked` (or another
// operator holds one of them too long), and db::Error on a failure; nothing is written then.
void saveMembership(db::Connection &conn, int group, const QList<int> &userIds, const QList<Conflict> &asked,
                    const QSet<int> &moves, const std::function<void()> &progress = {});

// Takes the employee out of `group` in a transaction of its own, behind his own row's lock: his
// row of this group and those of deleted groups go; a row of another group (another operator
// has moved him there meanwhile) stays. Throws common::Refused (RemoveBusy) when another
// operator holds his row too long, db::Error on a failure.
void removeMember(db::Connection &conn, int group, int userId);

} // namespace schedules::groups
