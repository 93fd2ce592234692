/*
 * Gives the current time and date, from the installed clock when there is one.
 */
#include "platform/clock.h"

#include "platform/service.h"

namespace qm {

QDateTime Now()
{
    return hasService<Clock>() ? service<Clock>().now() : QDateTime::currentDateTime();
}

QDate Today()
{
    return Now().date();
}

} // namespace qm
