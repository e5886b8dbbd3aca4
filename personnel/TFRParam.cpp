/*
 * Edits the card-reader section of the settings file in a modal window. The constructor prepares
 * the lists and limits and connects the signals, FormCreate then loads the stored values, and
 * BBSaveClick writes them back. The file object is held by reference, so it must outlive the
 * window.
 */
#include "personnel/TFRParam.h"

#include "ui_TFRParam.h"

#include "common/CardCode.h"
#include "common/IniFile.h"
#include "common/ReaderSettings.h"
#include "common/widgets/Help.h"
#include "common/widgets/Messages.h"

#include <QSerialPortInfo>

namespace personnel {

using namespace common::ReaderKeys;

TFRParam::TFRParam(common::IniFile &ini, QWidget *parent) : TFRParam(ini, availableReaderPorts(), parent) {}

TFRParam::TFRParam(common::IniFile &ini, const QStringList &ports, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFRParam>()), m_ini(ini)
{
    m_ui->setupUi(this);
    core::setHelpContext(this, 105);
    m_ui->ComboTip->addItems({common::ReaderTypeNetronix, common::ReaderTypeTolm, common::ReaderTypeUProx});
    m_ui->ComboMode->addItems(common::readerModeNames());
    m_ui->CETime->setRange(common::MinReaderTimeOutMs, common::MaxReaderTimeOutMs);
    m_ui->CEHold->setRange(common::MinReaderHoldMs, common::MaxReaderHoldMs);

    connect(m_ui->ComboTip, &QComboBox::currentIndexChanged, this, &TFRParam::ComboTipChange);
    connect(m_ui->BBSave, &QPushButton::clicked, this, &TFRParam::BBSaveClick);
    connect(m_ui->BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last because loading selects entries in lists that must already be filled.
    FormCreate(ports);
}

// Defined here, where Ui::TFRParam is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TFRParam::~TFRParam() = default;

QStringList TFRParam::availableReaderPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.systemLocation());
    return names;
}

void TFRParam::FormCreate(const QStringList &ports)
{
    m_ui->ComboPort->addItems(ports);
    const QString port = m_ini.readString(Section, Port);
    // A stored port that isn't among the offered ones gives -1, and the field is then shown empty.
    m_ui->ComboPort->setCurrentIndex(port.isEmpty() ? -1 : m_ui->ComboPort->findText(port, Qt::MatchExactly));
    if (m_ui->ComboPort->currentIndex() < 0)
        m_ui->ComboPort->clearEditText();

    QString type = m_ini.readString(Section, Type);
    if (type.isEmpty())
        type = common::ReaderTypeTolm;
    m_ui->ComboTip->setCurrentIndex(m_ui->ComboTip->findText(type, Qt::MatchExactly));

    // Modes are numbered from 1 and list entries from 0, so mode 2 selects entry 1. A number
    // outside the list selects nothing.
    const int mode = m_ini.readInteger(Section, Mode, common::DefaultReaderMode);
    m_ui->ComboMode->setCurrentIndex(mode >= 1 && mode <= m_ui->ComboMode->count() ? mode - 1 : -1);

    m_ui->CETime->setValue(m_ini.readInteger(Section, TimeOut, 3000));
    m_ui->CEHold->setValue(m_ini.readInteger(Section, Hold, common::DefaultReaderHoldMs));
    m_ui->ChHID->setChecked(m_ini.readBool(Section, Hid, false));
    // Called directly because setCurrentIndex sends no signal when the index stays the same, and
    // ComboMode must be right in that case too.
    ComboTipChange();
}

void TFRParam::ComboTipChange()
{
    m_ui->ComboMode->setEnabled(m_ui->ComboTip->currentText() == common::ReaderTypeUProx);
}

void TFRParam::BBSaveClick()
{
    bool ok = true;
    const QString port = m_ui->ComboPort->currentText().trimmed();
    // An empty port isn't written, so the one in the file stays.
    if (!port.isEmpty())
        ok &= m_ini.writeString(Section, Port, port);
    // With &= each write is still tried after an earlier one failed; a single failure keeps the
    // window open.
    ok &= m_ini.writeInteger(Section, TimeOut, m_ui->CETime->value());
    ok &= m_ini.writeInteger(Section, Hold, m_ui->CEHold->value());
    const QString type = m_ui->ComboTip->currentText();
    if (!type.isEmpty())
        ok &= m_ini.writeString(Section, Type, type);
    // The reverse of the loading step: entry 1 is stored as mode 2, and no selection as 0.
    ok &= m_ini.writeInteger(Section, Mode, m_ui->ComboMode->currentIndex() + 1);
    ok &= m_ini.writeBool(Section, Hid, m_ui->ChHID->isChecked());
    if (!ok) {
        core::showError(QStringLiteral("Не удалось записать настройки считывателя в файл ") + m_ini.path(), this);
        return;
    }
    accept();
}

} // namespace personnel
