#pragma once

#include <QDialog>
#include <memory>

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class QToolButton;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}
namespace personnel {
class ReaderPolling;
}

// "Поиск карты": a code by its hexadecimal or its decimal form; a card on the reader lands in
// the decimal field.
class TFFindCard : public QDialog
{
    Q_OBJECT

public:
    explicit TFFindCard(QWidget *parent = nullptr);
    QRadioButton *RBHex = nullptr, *RBDec = nullptr;   // RGch
    QLineEdit *EHex = nullptr, *EDec = nullptr;
    personnel::ReaderPolling *Reader = nullptr;
    void BBFindClick();
};

// "Свободные карты": the free and the lost or faulty cards, with search, filter, sort and the
// re-coding of a faulty card, and the list as a workbook.
class TFFreeCard : public QDialog
{
    Q_OBJECT

public:
    explicit TFFreeCard(QWidget *parent = nullptr);
    ~TFFreeCard() override;

    db::DataSet *QFreeCard = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *StatusBar1 = nullptr;
    core::DbNavigator *DBNavigator1 = nullptr;
    QAction *NChange = nullptr;   // "Заменить исправной" of the menu and the grid's pop-up

    // A click on a title sorts the list by that column (the grid's logical column).
    void DBGrid1TitleClick(int column);
    void SBFindClick();
    // 0 all, 1 only free, 2 only lost or faulty
    void setFilterKind(int kind);
    void NChangeClick();
    // "Создать отчет в <spreadsheet program>": the list as shown (filter and order) saved as a workbook
    // in the reports folder and opened; the file's path, empty when nothing was saved.
    QString SBPrintClick();
};
