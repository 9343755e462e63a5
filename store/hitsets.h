#pragma once

// The documents that a search in the contents finds, gathered once per
// search into sets of document keys, in a temporary table of the program's
// connection: for each fragment, the documents whose texts hold it, then
// those whose abstract does; then the documents in every set. The first page
// and the count read those sets, so that the texts are searched once and the
// count never runs the search again. A set lives as long as its HitSets:
// keep it while the result that reads it is shown, since the rows are
// fetched as they are shown.

#include "contentmatch.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class HitSets
{
public:
    // A statement that gives document keys (its one column), with binds for
    // its placeholders in order.
    struct Fill
    {
        QString select;
        QVariantList binds;
    };
    // A condition on [T1] with its placeholders :H0, :H1, ... and their values.
    struct Condition
    {
        QString sql;
        QStringList patterns;
    };

    HitSets() = default;
    ~HitSets();
    HitSets(const HitSets &) = delete;
    HitSets &operator=(const HitSets &) = delete;

    // A fragment's set: the documents that textFills give and those whose
    // abstract holds abstractPattern (by LIKE). With firstRowsApart the first
    // rows read the fragment by a condition of their own, and only the count
    // gathers its set.
    void addFragment(const QString &abstractPattern, const QVector<Fill> &textFills, bool firstRowsApart);

    // Gathers what plan reads, each set once, in one read of the store;
    // false, with the database's reason in *error, when a statement fails. The first fill of a
    // connection makes its table, so it must come before the result is read:
    // a change of the schema ends a result that is being fetched.
    bool fill(ContentPlan plan, QString *error);
    // After fill(plan): the condition that a document of [T1] holds every
    // fragment that plan reads, shaped for the plan and the sets' sizes;
    // empty when plan reads none.
    Condition condition(ContentPlan plan) const;

private:
    enum class Gathered { Nothing, Texts, All };
    struct Fragment
    {
        QString abstractPattern;
        QVector<Fill> fills;
        bool firstRowsApart;
        qint64 set = 0;
        qint64 size = 0;
        Gathered gathered = Gathered::Nothing;
    };
    enum class Shape { None, EachFragment, Walk, Lookup };
    struct Result
    {
        bool filled = false;
        Shape shape = Shape::None;
        qint64 set = 0;      // the documents in every set
    };
    qint64 newSet();
    bool gatherFor(ContentPlan plan, QString *error);
    bool gather(const QVector<Fragment *> &fragments, Gathered what, QString *error);
    // The documents in every one of fragments' sets as result's set, *size of them.
    bool inEverySet(QVector<Fragment *> fragments, Result *result, qint64 *size, QString *error);

    QVector<Fragment> fragments;
    Result results[2];       // by ContentPlan
    qint64 documents = -1;   // the largest key, once the first rows are planned
    QVector<qint64> sets;    // every set handed out, emptied at the end
    QString connection;      // the one they were filled on
};
