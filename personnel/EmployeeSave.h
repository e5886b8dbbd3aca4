#pragma once

#include "common/Refused.h"
#include "personnel/PassCard.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QVariant>
#include <QString>
#include <optional>

namespace db {
class Connection;
class Transaction;
}

// Storing the employee card ("Записать"): the person, his service period when he is hired or
// moved, and the card's pending changes, as one transaction. No widgets: the card window asks
// its questions (the hire or move date, a namesake) before it calls save().
namespace personnel::employee {

// The person's columns of PERSONNEL as the card shows them.
struct Person
{
    QString fName, sName, mName, tabn;
    int dep = 0, job = 0, kind = 0;
    QString wPhone, hAddr, hPhone, mPhone;
    QDate birth;
    QString passNo, issued, registration;
    QDate issueDay;
    int cardSts = 0;   // the pass status the card shows
    int lost = 0;
    bool vip = false;
    int cliN = 0;      // the card he holds as the window shows it, 0 = none
    QDate gettingDate;
};

// The person as the window loaded him (or last stored him): `stored` as the row held it,
// `shown` as the window's fields gave it back then. A save writes only the columns whose typed
// value differs from `shown`; the others keep what is stored now, so another operator's change
// made meanwhile (a dismissal, a move) is not undone by a window opened before it.
struct Baseline
{
    Person stored;
    Person shown;
};

struct SaveRequest
{
    bool isNew = false;
    int userId = 0;                // the stored employee (0 when new)
    Person person;
    std::optional<Baseline> base;  // absent: every column as typed
    int storedDep = 0, storedJob = 0;   // as loaded or last saved: a change is a move
    QDate serviceDate;             // the hire or move date (invalid: today)
    QString order;                 // the order's text of the new service period
    // The card's pending changes, stored with the person. The holder's copy on his card is
    // taken from the row as stored.
    QByteArray photoJpeg;          // a new photo, empty: the stored one stays
    std::optional<QDateTime> expiry;        // a new validity end of his card
    std::optional<int> level;      // a new access level of his card
};

struct Saved
{
    int userId = 0;
    Person stored;   // the person's row as stored now
};

// The columns of the person the card edits (not the pass columns, which the pass operations
// keep). For each: its caption and how to compare and copy it between two Persons.
struct PersonField
{
    const char16_t *caption;
    QVariant (*value)(const Person &);
    void (*copy)(Person &to, const Person &from);
};
const QList<PersonField> &personFields();
// The rows of personFields() that name catalogue keys.
enum { FieldDep, FieldJob, FieldKind };

// The stored person's columns (`lock`: locked until the transaction ends); empty when he is gone.
// Dates not after the zero date read as empty.
std::optional<Person> readStored(db::Connection &conn, db::Transaction &tr, int userId, bool lock);

// Whether the save starts a service period (a hire or a move), so the window asks its date first.
bool needsServiceDate(const SaveRequest &r);

// What refuses the stored data before anything is written: the personnel number of another
// employee, a department or job deleted meanwhile. Empty when none does.
QString storedRefusal(db::Connection &conn, const SaveRequest &r);

// Where a namesake of a new employee works ("штате" or "отделе NAME"); empty when none.
QString namesakePlace(db::Connection &conn, const Person &p);

// Stores everything in one transaction and returns the employee's USER_ID (drawn for a new
// one) with his row as stored. Throws common::Refused or db::Error, with nothing written: among
// the refusals, another operator changed the pass since the window showed it, or changed a
// column the operator changed too (the text names the stored values).
Saved save(db::Connection &conn, const SaveRequest &r, const QDate &today);

// The photo as JPEG in PERSONNEL_PHOTOS, in the caller's transaction.
void savePhoto(db::Connection &conn, db::Transaction &tr, int userId, const QByteArray &jpeg);

// The person's columns of a stored employee, in the caller's transaction (the pass issue stores
// them with the card it gives): the row is locked, the columns changed since `base` are written
// (every one without it), and the holder's copy on the card he holds follows the stored row.
// Returns the row as stored now. Refused when he was deleted meanwhile, when the pass stored is
// not the one `p` shows, or when another operator changed a column `p` changes.
Person updatePerson(db::Connection &conn, db::Transaction &tr, int userId, const Person &p,
                    const std::optional<Baseline> &base);

// The holder's copy of the card row from the stored person (the names of his department, job
// and kind as the catalogues hold them).
passes::Holder holderOf(db::Connection &conn, db::Transaction &tr, const Person &p);

} // namespace personnel::employee
