#pragma once

#include <QDateEdit>

// A date edit whose typed value never ends up as a date the user did not
// give. QDateEdit refuses a digit that leaves the range and, when told to
// correct to the nearest value, falls back to 2000-01-01 for text it cannot
// read. Here a whole date typed outside the range becomes the nearest bound,
// and an unfinished one (a three-digit year) gives back the last valid value.
//
// No Q_OBJECT: it adds no signals, slots or properties, and stays a plain
// QDateEdit to the style sheet and to whoever looks the widget up.
class BoundedDateEdit : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    QDate typedDate(const QString &input) const;
};
