#include "valueinput.h"

bool inputValue(int, const QVariant &, const QVariant &, const QString &, InputOptions *, QWidget *)
{
    return false;
}
