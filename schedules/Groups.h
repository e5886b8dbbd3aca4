#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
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

// Newcomers of the chosen list whom another operator has deleted meanwhile: "Сотрудник" or
// "Сотрудники", their full names, then this.
inline const QString GoneOne = QStringLiteral(
    " удален другим пользователем и в группу не добавлен. Остальные изменения группы записаны.");
inline const QString GoneMany = QStringLiteral(
    " удалены другим пользователем и в группу не добавлены. Остальные изменения группы записаны.");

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

// The employees of `chosen` who are not in `read` (each once, in list order): those the
// operator adds to the group.
QList<int> newcomers(const QList<int> &read, const QList<int> &chosen);

// The text for employees of the chosen list who were deleted before the save (full names).
QString goneText(const QStringList &names);

// Saves what the operator changed in the membership of `group` in one transaction: `read` is
// the group's members as his window showed them, `chosen` the list he made of it. Those of
// `read` no longer chosen leave the group (whoever has left it or gone elsewhere meanwhile
// stays where he is); the newcomers (newcomers()) are inserted, or, when stored in another
// group, moved into this one if `moves` holds them and otherwise left where they are; a
// newcomer who is in the group already is left as he is. Members another operator has added or
// removed meanwhile stay as he left them. `asked` is what conflicts() said of the newcomers
// before the operator was asked about the moves. `progress` is called once per entry of
// `chosen`.
//
// The group's row and the own PERSONNEL rows of every employee the save writes (the newcomers
// and those taken out, in USER_ID order) are locked before anything is read, as every writer of
// an employee's memberships does: of two operators saving the same employee at once the second
// waits for the first and then reads what it stored. Returns the newcomers found deleted once
// their rows were locked, in list order: they are not written. Throws common::Refused with
// GroupGone when the group has been deleted meanwhile, with ChangedMeanwhile when the
// newcomers' groups are no longer those of `asked` (or another operator holds one of them too
// long), and db::Error on a failure; nothing is written then.
QList<int> saveMembership(db::Connection &conn, int group, const QList<int> &read, const QList<int> &chosen,
                          const QList<Conflict> &asked, const QSet<int> &moves,
                          const std::function<void()> &progress = {});

// Takes the employee out of `group` in a transaction of its own, behind his own row's lock: his
// row of this group and those of deleted groups go; a row of another group (another operator
// has moved him there meanwhile) stays. Throws common::Refused (RemoveBusy) when another
// operator holds his row too long, db::Error on a failure.
void removeMember(db::Connection &conn, int group, int userId);

} // namespace schedules::groups
