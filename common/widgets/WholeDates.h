#pragma once

class QDateTimeEdit;
class QLineEdit;

namespace common {

// Typing a whole date into a date field replaces the field's date, however often it is typed
// while the field keeps the focus.
//
// A date edit (its display format starting at the day, "dd.MM.yyyy", "dd/MM/yyyy HH:mm"): the
// first digit typed after the field takes the focus (by a click anywhere in it, the keyboard or
// the calendar), after a click anywhere in its text while it has the focus, while its whole
// text is selected, or with the cursor at the end of a whole date (the date just typed), starts
// at the day, and the month and year follow as they are
// typed, with or without the dots ("20.11.2025", "1.3.2026", "20112025"); a cleared field
// (its special text shown) starts from today. Keys that are no digits (arrows, the wheel) keep
// working on the part the cursor is in.
void typeWholeDates(QDateTimeEdit *field);

// A field typed through an input mask ("99.99.9999;_"): a digit typed into a filled mask with
// the cursor at its end (the date just typed) or as the first key after a click anywhere in it
// starts a new date at the first position instead of being lost or overwriting the middle.
void typeWholeDates(QLineEdit *masked);

} // namespace common
