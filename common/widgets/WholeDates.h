#pragma once

#include <functional>

class QDateTimeEdit;
class QLineEdit;
class QString;
class QWidget;

namespace common {

// Typing into date and time fields by parts or whole (common::TypedParts decides by what is
// typed, not by where the click fell):
// - digits typed after a click into the day, the month or the year (the hours or the minutes)
//   change that part; the other parts keep what they hold;
// - a whole date typed after a click anywhere ("05122026", "5.11.2026", "20.11.2025")
//   replaces the date: a third digit in the day or the month, a separator after one or two
//   digits, a fifth digit in the year turn what was typed since the click into a whole date
//   from its first digit;
// - typed after the field took the focus from the keyboard, over its whole text selected, into
//   an empty field, or after a whole date just typed, digits begin a whole date;
// - the parts no key reached keep what they showed ("05.12" after a click on the day of
//   01.12.2026 is 05.12.2026);
// - Backspace takes back the last key typed, and with every key taken back the field holds and
//   shows the date it held; with no key to take back it does nothing (it never empties a date);
//   other keys (arrows, the wheel) work as usual.
//
// A date edit (its display format made of dd, MM, yyyy, HH, mm, as "dd.MM.yyyy",
// "dd/MM/yyyy HH:mm", "HH:mm") reads what is typed as every date field does (common::
// readTypedDate, inside the field's own range) and takes it as soon as it is a whole date; until
// then it shows what was typed and holds the date it held. Tab, Enter, any other key that acts
// (a window's key), leaving the field, and any action of its window (a shortcut, a menu item, a
// button) first settle it: a date (a two-digit year too) is taken; anything else is refused
// once, with its reason, the action goes no further and the field keeps showing what was typed,
// the focus back in it, to be mended; that refusal is the only box the action brings. An action
// that leaves the window ("Выход", "Отмена", Esc, the window's close button) takes back what
// was typed and goes on. Tab after a date taken moves to the next field, as in every field. A
// cleared field (its special text shown) typed by parts starts from today; Delete over its
// whole text clears it.
void typeWholeDates(QDateTimeEdit *field);
inline void typeWholeTimes(QDateTimeEdit *field) { typeWholeDates(field); }
// Why what such a field shows (typed, not yet a date) was not taken; empty when it shows the
// date it holds. A grid's editor asks it before it stores the field's date.
QString notTaken(const QDateTimeEdit *field);

// A grid's date or time cell editor is settled by the same actions of its window, before they
// run: what it shows is given to its cell through the grid's delegate, or, where `fault` names
// why it would not be taken (empty: it would), refused once with that reason, the action going
// no further and the editor left open with the text, the focus in it (the box takes the focus
// and closes no editor). An action that leaves the window closes an editor whose text would not
// be taken, the cell keeping what it held; Esc in the editor (a window's Esc too) takes back
// that cell only. A date or time edit typed as above is such an editor by itself once it is a
// cell's (its reason: notTaken).
void settledByActions(QWidget *editor, std::function<QString()> fault);

// A button or an action that leaves its window whatever its caption says (those captioned
// "Выход" or "Отмена", or with Esc for their key, leave by themselves).
void leavesWindow(QObject *control);

// A field typed through an input mask ("99.99.9999;_", "99.99.9999 99:99;_", "99:99"): the
// same typing; the field shows what was typed, blanks included, and its reader refuses a part
// left blank (common::readTypedDate on the field's displayText()). Outside a grid the actions
// of its window settle it too: `fault` says why what it shows would not be taken (by default
// what the reader says of a text typed; nothing typed is the window's to judge), and a window
// left shows again what the field held when it took the focus.
void typeWholeDates(QLineEdit *masked, std::function<QString()> fault = {});
inline void typeWholeTimes(QLineEdit *masked) { typeWholeDates(masked); }

// Shows `text` in a masked field position for position, blanks ('_') where it has them
// (QLineEdit::setText would close up the blanks).
void setMaskedText(QLineEdit *masked, const QString &text);

} // namespace common
