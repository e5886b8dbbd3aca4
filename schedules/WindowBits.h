#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class QComboBox;
class QDialog;
class QPushButton;
class QWidget;

namespace core {
class DbNavigator;
}
namespace db {
class DataSet;
}

namespace schedules {

// The buttons "Найти - Ctrl+F" (default) and "Отмена - Esc" of a search dialog, with its pop-up
// menu "Найти" (Ctrl+F) and "Отмена" (Esc) running the same two commands.
std::pair<QPushButton *, QPushButton *> addFindButtons(QDialog *dlg, const std::function<void()> &onFind,
                                                       const std::function<void()> &onStop);

// The hints of a record navigator: insert and delete as given, then "Редактировать запись",
// "Сохранить изменения", "Отменить изменения".
void setNavigatorHints(core::DbNavigator *nav, const QString &insertHint, const QString &deleteHint);

// A drop-down of all employees by full name over the data module's list (opened here when it
// is closed: the result says so, and the caller closes it again when it goes), none chosen.
bool bindEmployeeCombo(QComboBox *combo);
// USER_ID of the employee chosen in such a drop-down, -1 when none; choosing by USER_ID.
int comboEmployee(const QComboBox *combo);
void setComboEmployee(QComboBox *combo, int userId);

} // namespace schedules
