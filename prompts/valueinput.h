#pragma once

#include <QDate>
#include <QVariant>

class QWidget;

// What inputValue asks for.
enum ValueKind {
    TextValue = 0,
    DateValue = 1,
    TimeValue = 2,
    DateTimeValue = 3,
    IntegerValue = 4,
    DecimalValue = 5,
    ItemValue = 6,
};

// What inputValue hands back: value gets what the user entered, to be read
// only when inputValue returned true. No dialog fills option1..option7.
struct InputOptions
{
    QVariant value;
    QVariant option1;
    QVariant option2;
    QVariant option3;
    QVariant option4;
    QVariant option5;
    QVariant option6;
    QVariant option7;
    // For the date kinds: the dates the dialog accepts, when both are valid.
    QDate earliestDate;
    QDate latestDate;
};

// Asks the user for one value of kind; true when the user confirmed.
bool inputValue(int kind, const QVariant &preset, const QVariant &extra, const QString &prompt,
                InputOptions *options, QWidget *parent);

// Asks for a text as TextValue does, in a multi-line editor without a length
// cap, so that a long text keeps every character and line break.
bool inputMultiLineText(const QString &preset, const QString &prompt, InputOptions *options, QWidget *parent);
