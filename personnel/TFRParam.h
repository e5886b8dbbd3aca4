#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

namespace common {
class IniFile;
}

namespace Ui {
class TFRParam;
}

namespace personnel {

// "Настройки считывателя": the card-reader settings of the settings file. The caller creates
// it with its own window as owner, runs it modally and deletes it.
class TFRParam : public QDialog
{
    Q_OBJECT

public:
    // Offers the system's serial ports; any other name may be typed.
    explicit TFRParam(common::IniFile &ini, QWidget *parent = nullptr);
    TFRParam(common::IniFile &ini, const QStringList &ports, QWidget *parent = nullptr);
    ~TFRParam() override;

    // The serial ports of this computer by their device names ("/dev/ttyUSB0").
    static QStringList availableReaderPorts();

private:
    std::unique_ptr<Ui::TFRParam> m_ui;
    common::IniFile &m_ini;

    void FormCreate(const QStringList &ports);
    void ComboTipChange();
    void BBSaveClick();
};

} // namespace personnel
