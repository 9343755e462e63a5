#include "boundeddateedit.h"

QDate BoundedDateEdit::typedDate(const QString &input) const
{
    return QDate::fromString(input, displayFormat());
}

QValidator::State BoundedDateEdit::validate(QString &input, int &pos) const
{
    const QValidator::State state = QDateEdit::validate(input, pos);
    // A real date beyond the range is kept while typing, for fixup to clamp.
    if (state == QValidator::Invalid && typedDate(input).isValid())
        return QValidator::Intermediate;
    return state;
}

void BoundedDateEdit::fixup(QString &input) const
{
    const QDate typed = typedDate(input);
    const QDate corrected = typed.isValid() ? qBound(minimumDate(), typed, maximumDate()) : date();
    input = corrected.toString(displayFormat());
}
