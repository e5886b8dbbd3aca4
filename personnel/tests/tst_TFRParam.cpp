/*
 * Checks the reader settings dialog against a temporary ini file: what it shows for missing,
 * stored and invalid values, and what BBSave writes back. The controls are reached by object name
 * through Controls. A fixed port list is passed to the dialog, so the ports of the machine matter
 * only in systemPortsAreDeviceNames(). After a click on BBSave the results are read from the same
 * ini object that the dialog was given.
 */
#include "common/tests/FixtureFile.h"
#include "personnel/TFRParam.h"

#include "common/IniFile.h"
#include "common/ReaderSettings.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using common::IniFile;
using personnel::TFRParam;
using namespace common::ReaderKeys;

namespace {

// The dialog's controls by their names.
struct Controls
{
    // findChild() gives null for a name it does not find, so the object names in the dialog must
    // stay as they are here.
    explicit Controls(QWidget *d)
        : ComboPort(d->findChild<QComboBox *>(QStringLiteral("ComboPort"))),
          ComboTip(d->findChild<QComboBox *>(QStringLiteral("ComboTip"))),
          ComboMode(d->findChild<QComboBox *>(QStringLiteral("ComboMode"))),
          CETime(d->findChild<QSpinBox *>(QStringLiteral("CETime"))),
          CEHold(d->findChild<QSpinBox *>(QStringLiteral("CEHold"))),
          ChHID(d->findChild<QCheckBox *>(QStringLiteral("ChHID"))),
          BBSave(d->findChild<QPushButton *>(QStringLiteral("BBSave"))),
          BBCancel(d->findChild<QPushButton *>(QStringLiteral("BBCancel")))
    {
    }
    QComboBox *ComboPort, *ComboTip, *ComboMode;
    QSpinBox *CETime, *CEHold;
    QCheckBox *ChHID;
    QPushButton *BBSave, *BBCancel;
};

} // namespace

class TstTFRParam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void emptyFile();
    void storedSettings();
    void storedPortNotListed();
    void valuesOutOfRange();
    void cancelWritesNothing();
    void unwritableFile();
    void systemPortsAreDeviceNames();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IniFile> m_ini;
    std::unique_ptr<core::MessageScript> m_messages;
    // The order counts: the tests choose these ports by index 0 and 1.
    const QStringList m_ports{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};

    void writeSettings(const QString &lines);
};

void TstTFRParam::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_ini = std::make_unique<IniFile>(m_dir->filePath(QStringLiteral("Korvantis.INI")));
    m_messages = std::make_unique<core::MessageScript>();
}

void TstTFRParam::cleanup()
{
    m_messages.reset();
    m_ini.reset();
    m_dir.reset();
}

void TstTFRParam::writeSettings(const QString &lines)
{
    QVERIFY(common::testing::writeFixture(m_ini->path(), (QStringLiteral("[Считыватель]\n") + lines).toUtf8()));
    m_ini->reload();
}

void TstTFRParam::emptyFile()
{
    TFRParam d(*m_ini, m_ports);
    Controls ui(&d);
    QCOMPARE(d.windowTitle(), QStringLiteral("Настройки считывателя"));
    QCOMPARE(core::helpContext(&d), 105);
    QCOMPARE(ui.ComboPort->count(), 2);
    // Neither listed port is chosen in advance, so saving cannot store one that nobody picked.
    QCOMPARE(ui.ComboPort->currentText(), QString());
    QCOMPARE(ui.ComboTip->currentText(), QStringLiteral("Толм"));
    QCOMPARE(ui.ComboMode->currentText(), QStringLiteral("Mifare+ASK+FSK"));
    // The mode box is enabled for U-Prox and disabled for Толм and Netronix.
    QVERIFY(!ui.ComboMode->isEnabled());
    QCOMPARE(ui.CETime->value(), 3000);
    QCOMPARE(ui.CEHold->value(), 10000);
    QVERIFY(!ui.ChHID->isChecked());

    ui.BBSave->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!m_ini->valueExists(Section, Port));   // an empty box keeps what is stored
    QCOMPARE(m_ini->readString(Section, Type), QStringLiteral("Толм"));
    QCOMPARE(m_ini->readInteger(Section, Mode), 7);
    QCOMPARE(m_ini->readInteger(Section, TimeOut), 3000);
    QCOMPARE(m_ini->readInteger(Section, Hold), 10000);
    // The default passed is the opposite of the expected value, so the check fails if the key was
    // not written.
    QCOMPARE(m_ini->readBool(Section, Hid, true), false);
}

void TstTFRParam::storedSettings()
{
    writeSettings(QStringLiteral("Порт=/dev/ttyUSB0\nТип=U-Prox\nРежим=2\nHID=1\nТайм аут=700\nЗадержка=5000\n"));
    TFRParam d(*m_ini, m_ports);
    Controls ui(&d);
    QCOMPARE(ui.ComboPort->currentIndex(), 1);
    QCOMPARE(ui.ComboTip->currentText(), QStringLiteral("U-Prox"));
    QCOMPARE(ui.ComboMode->currentText(), QStringLiteral("FSK"));
    QVERIFY(ui.ComboMode->isEnabled());
    QVERIFY(ui.ChHID->isChecked());
    QCOMPARE(ui.CETime->value(), 700);
    QCOMPARE(ui.CEHold->value(), 5000);

    ui.ComboTip->setCurrentIndex(ui.ComboTip->findText(QStringLiteral("Netronix")));
    QVERIFY(!ui.ComboMode->isEnabled());
    ui.ComboTip->setCurrentIndex(ui.ComboTip->findText(QStringLiteral("U-Prox")));
    QVERIFY(ui.ComboMode->isEnabled());

    // Changed after loading, so that the values read back can come only from this save.
    ui.ComboPort->setCurrentIndex(0);
    ui.ComboMode->setCurrentIndex(4);
    ui.ChHID->setChecked(false);
    ui.BBSave->click();
    QCOMPARE(m_ini->readString(Section, Port), QStringLiteral("/dev/ttyS0"));
    // The mode is stored as the list index plus one: index 4 gives 5.
    QCOMPARE(m_ini->readInteger(Section, Mode), 5);
    QCOMPARE(m_ini->readBool(Section, Hid, true), false);
}

// A stored port or type that the lists do not offer shows as no choice, and saving leaves it in
// the file. The mode, in contrast, is overwritten.
void TstTFRParam::storedPortNotListed()
{
    writeSettings(QStringLiteral("Порт=/dev/pts/7\nТип=Neuer\nРежим=9\n"));
    {
        TFRParam d(*m_ini, m_ports);
        QCOMPARE(Controls(&d).ComboPort->currentText(), QString());
        QCOMPARE(Controls(&d).ComboTip->currentIndex(), -1);
        QCOMPARE(Controls(&d).ComboMode->currentIndex(), -1);
        Controls(&d).BBSave->click();
        QCOMPARE(m_ini->readString(Section, Port), QStringLiteral("/dev/pts/7"));
        QCOMPARE(m_ini->readString(Section, Type), QStringLiteral("Neuer"));
        // With nothing chosen the index is -1, and plus one that stores 0 in place of the 9. The
        // default of -1 tells a stored 0 from a missing key.
        QCOMPARE(m_ini->readInteger(Section, Mode, -1), 0);
    }
    // A name that no list offers may be typed.
    TFRParam d(*m_ini, m_ports);
    Controls(&d).ComboPort->setEditText(QStringLiteral("/dev/ttyACM1"));
    Controls(&d).BBSave->click();
    QCOMPARE(m_ini->readString(Section, Port), QStringLiteral("/dev/ttyACM1"));
}

// Values out of range move to the nearest limit: 50 becomes 100, and 90000000 becomes 3540000,
// which is 59 minutes. ReaderPolling reads the same hold as 20000 instead.
void TstTFRParam::valuesOutOfRange()
{
    writeSettings(QStringLiteral("Тайм аут=50\nЗадержка=90000000\n"));
    TFRParam d(*m_ini, m_ports);
    QCOMPARE(Controls(&d).CETime->value(), 100);
    QCOMPARE(Controls(&d).CEHold->value(), 3540000);
    QCOMPARE(Controls(&d).CETime->maximum(), 10000);
    QCOMPARE(Controls(&d).CEHold->minimum(), 1000);
}

void TstTFRParam::cancelWritesNothing()
{
    TFRParam d(*m_ini, m_ports);
    Controls(&d).ComboPort->setCurrentIndex(0);
    Controls(&d).BBCancel->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    // Asks for the whole section, so that a single key written would be noticed.
    QVERIFY(!m_ini->sectionExists(Section));
}

void TstTFRParam::unwritableFile()
{
    // A plain file stands where the ini path needs a directory, so the write fails whatever rights
    // the user has.
    QVERIFY(common::testing::writeFixture(m_dir->filePath(QStringLiteral("file")), QByteArray()));
    IniFile ini(m_dir->filePath(QStringLiteral("file/Korvantis.INI")));
    TFRParam d(ini, m_ports);
    Controls(&d).BBSave->click();
    // Also the result of a dialog not yet closed, so this shows that the failed save did not
    // accept it.
    QCOMPARE(d.result(), int(QDialog::Rejected));   // stays open
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().kind, core::MessageKind::Error);
}

void TstTFRParam::systemPortsAreDeviceNames()
{
    // On a machine without ports the loop checks nothing, and only the count below is compared.
    for (const QString &name : TFRParam::availableReaderPorts())
        QVERIFY2(name.startsWith(QLatin1Char('/')), qPrintable(name));
    TFRParam d(*m_ini);   // the system's list, whatever it holds
    QCOMPARE(Controls(&d).ComboPort->count(), TFRParam::availableReaderPorts().size());
}

QTEST_MAIN(TstTFRParam)
#include "tst_TFRParam.moc"
