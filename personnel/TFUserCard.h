#pragma once

#include "personnel/EmployeeSave.h"
#include "personnel/PassCard.h"

#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace db {
class DataSet;
class Query;
class Transaction;
}
namespace core {
class DateEdit;
}
namespace personnel {
class ReaderPolling;
}

// "Личная карточка пользователя": one employee's personal data, department, job, kind, passport,
// addresses, photo and the pass he holds. "Записать" asks the hire or move date first and then
// stores the person (a new employee with his first service period, a transfer with a new
// period) and the pending card changes in one transaction (personnel/EmployeeSave).
class TFUserCard : public QDialog
{
    Q_OBJECT

public:
    explicit TFUserCard(QWidget *parent = nullptr);
    ~TFUserCard() override;

    // --- state
    int UID = 0;          // PERSONNEL.USER_ID, 0 until a new employee is saved
    bool NewCard = false; // not saved yet
    int CliN = 0;         // CLITAB.N of the card held, 0 = none
    int CDep = 0, CJob = 0, Kind = 0;   // as loaded or last saved
    bool FBlack = false;

    // --- person side
    QComboBox *ComboTip = nullptr;
    QLineEdit *ETabN = nullptr;
    QLineEdit *EF_Name = nullptr, *ES_Name = nullptr, *EM_Name = nullptr;
    core::DateEdit *DEBrs = nullptr;
    QComboBox *ComboDep = nullptr;
    QToolButton *SBFindDep = nullptr;
    QComboBox *ComboJob = nullptr;
    QToolButton *SBFindJob = nullptr;
    QPlainTextEdit *REAddr = nullptr;
    QLineEdit *EDt = nullptr, *ERt = nullptr, *EMt = nullptr;
    QLineEdit *ESerNum = nullptr;
    core::DateEdit *DEIsDat = nullptr;
    QPlainTextEdit *REIssued = nullptr;
    QPlainTextEdit *REReg = nullptr;
    QCheckBox *ChVIP = nullptr;
    QLabel *ImageF = nullptr;
    QPushButton *BBPhoto = nullptr;     // the photo chooser
    QPushButton *BitBtn1 = nullptr;     // "Перемещения по службе"
    QPushButton *BBSave = nullptr;
    QPushButton *BBExit = nullptr;

    // --- pass side (the pass operations connect their handlers to these buttons)
    QGroupBox *GBPass = nullptr;
    QComboBox *ComboStatus = nullptr;
    QLineEdit *ECHex = nullptr, *ECDec = nullptr;
    core::DateEdit *DEGet = nullptr;
    QSpinBox *SpinLost = nullptr;
    QSpinBox *SpinLevel = nullptr;
    core::DateEdit *DEExp = nullptr;
    QLineEdit *METime = nullptr;
    QPushButton *BBHist = nullptr, *BBBlock = nullptr;
    QGroupBox *GBReader = nullptr;
    QLineEdit *EHex = nullptr, *EDec = nullptr;
    QCheckBox *ChManual = nullptr;
    QPushButton *BBGet = nullptr, *BBChange = nullptr, *BBAnnul = nullptr, *BBBreak = nullptr;

    // Fills the form from the stored employee (the register's "edit"); false when he is gone.
    bool loadEmployee(int userId);
    // Loads the stored photo and the pass's validity end, and sets the block button.
    void ManualCreate();

    // "Записать"; true when everything was stored.
    bool BBSaveClick();
    // What the operator typed or chose and "Записать" has not stored yet (the person's fields,
    // a new photo, the pass's validity end or level).
    bool hasUnsavedEdits() const;
    // "Выход", Esc or the window's close box: with unsaved edits the window asks
    // "Сохранить изменения?" first; "Да" saves and stays open when the save is refused,
    // "Отмена" (or Esc) goes back to the card as typed.
    void done(int r) override;
    void EF_NameExit();
    bool DEBrsExit();
    void SBFindDepClick();
    void SBFindJobClick();
    void BitBtn1Click();
    void DEExpChange();
    void SpinLevelChange();

    // A new picture for the employee, stored by the next "Записать".
    void setPhoto(const QImage &image);
    void BBPhotoClick();   // "Назначить фото": the photo chooser
    QImage photo() const { return m_photo; }

    // The person's columns through the data module's update statement, on the card
    // transaction: the ones the operator changed, but his department, job and kind, which only
    // "Записать" stores (with the move's service period and the dismissal check). Returns the
    // row as stored.
    personnel::employee::Person UpdateUserData();
    // The photo as JPEG in PERSONNEL_PHOTOS, on the card transaction; a picture that cannot be
    // converted leaves the stored one.
    void SavePhoto();

    // --- routines of the pass side, on the card transaction pFIBTrCard
    db::Transaction &cardTransaction();
    void startCardWork();
    personnel::passes::Holder holder() const;
    void UpdateCard(std::optional<int> level = std::nullopt);
    void DatExpireCard();
    void AddHistCard(int sts, const QDateTime &dEnd, const QDateTime &dBeg);
    void StatusChange();

    // --- pass operations, each one transaction on pFIBTrCard; after a failure the pass fields
    // show again what is stored
    void BBGetClick();
    void BBChangeClick();
    void BBBreakClick();
    void BBAnnulClick();
    void BBBlockClick();
    void BBHistClick();
    // True when nobody else holds the card, or the operator agrees to take it from its holder
    // (kept in m_vCardHolder: the issue refuses a card that someone else took meanwhile).
    bool CheckVCard(int cliN);
    personnel::ReaderPolling *Reader = nullptr;   // only for operators who may issue passes

    int chosenKind() const;   // 0 when none
    int chosenDep() const;    // 0 when none
    int chosenJob() const;    // 0 when none

private:
    void FormCreate();
    void setupPass();
    void issueOrReplace(bool replacing);
    void rereadPass();
    bool m_passRights = false;
    int m_vCardHolder = 0;
    bool checkInput();
    personnel::employee::Person person() const;   // the person's fields as the window shows them
    void showPerson(const personnel::employee::Person &p);
    int kindIndex(int kind);   // the kind's row in ComboTip, added when it is no staff kind
    // The stored row becomes the one the window edits: the fields the operator did not change
    // show it, the ones he changed keep what he typed; the changed `pending` fields stay changes
    // for the next "Записать".
    void takeStored(const personnel::employee::Person &stored, const QList<int> &pending);
    // After a refused write: the pass and the person as stored now, what was typed kept.
    void showStoredPerson(const QList<int> &pending);
    // One pass operation on the card transaction: started, committed, or rolled back with
    // `failed` + the error + `notDone` shown; the pass fields then show what is stored.
    bool passOperation(const QString &failed, const QString &notDone,
                       const std::function<void(db::Transaction &)> &work);
    std::optional<personnel::employee::Baseline> m_base;   // the row as loaded or last stored
    personnel::employee::Person m_blank;   // the fields of a new card before anything is typed
    QByteArray photoJpeg() const;                 // the new photo; empty when it cannot be converted
    QString depName(int code) const;
    static QString capitalized(const QString &s);

    bool FPhoto = false, FExp = false, FLevel = false, Fdj = false;
    bool m_loading = false;
    QImage m_photo;
    db::DataSet *QCliTp = nullptr;
    std::unique_ptr<db::Transaction> pFIBTrCard;
};
