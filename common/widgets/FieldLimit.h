#pragma once

class QLineEdit;
class QString;

namespace common {

// A text field of limited length says its limit: its hint names it ("Не более 10 символов"), and
// a character typed into the full field, which the field does not take, shows that text at
// once beside the field instead of being lost without a word.
void sayLengthLimit(QLineEdit *field);

// The text a field of `maxLength` characters says.
QString lengthLimitText(int maxLength);

} // namespace common
