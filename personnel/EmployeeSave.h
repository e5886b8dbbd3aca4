#pragma once

#include "personnel/PassCard.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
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

struct SaveRequest
{
    bool isNew = false;
    int userId = 0;                // the stored employee (0 when new)
    Person person;
    int storedDep = 0, storedJob = 0;   // as loaded or last saved: a change is a move
    QDate serviceDate;             // the hire or move date (invalid: today)
    QString order;                 // the order's text of the new service period
    // The card's pending changes, stored with the person.
    std::optional<passes::Holder> holder;   // the holder's copy on the card (he holds one)
    QByteArray photoJpeg;          // a new photo, empty: the stored one stays
    std::optional<QDateTime> expiry;        // a new validity end of his card
    std::optional<int> level;      // a new access level of his card
};

// A save refused with the text to show; `passChanged`: another operator changed the pass
// meanwhile (the window shows the stored pass again).
struct Refusal
{
    QString text;
    bool passChanged = false;
};

// Whether the save starts a service period (a hire or a move), so the window asks its date first.
bool needsServiceDate(const SaveRequest &r);

// What refuses the stored data before anything is written: the personnel number of another
// employee, a department or job deleted meanwhile. Empty when none does.
QString storedRefusal(db::Connection &conn, const SaveRequest &r);

// Where a namesake of a new employee works ("штате" or "отделе NAME"); empty when none.
QString namesakePlace(db::Connection &conn, const Person &p);

// Stores everything in one transaction and returns the employee's USER_ID (drawn for a new
// one). Throws Refusal (nothing written) or db::Error (nothing written).
int save(db::Connection &conn, const SaveRequest &r, const QDate &today);

// The photo as JPEG in PERSONNEL_PHOTOS, in the caller's transaction.
void savePhoto(db::Connection &conn, db::Transaction &tr, int userId, const QByteArray &jpeg);

// The person's columns of a stored employee, in the caller's transaction (the pass issue stores
// them with the card it gives). Throws Refusal when he was deleted meanwhile.
void updatePerson(db::Connection &conn, db::Transaction &tr, int userId, const Person &p);

} // namespace personnel::employee
