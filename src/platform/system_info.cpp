/*
 * Answers questions about the user and machine from the C library, the environment and Qt, and
 * sets how the C library writes decimals. UsePointForNumbersInFiles changes the whole process,
 * PointForNumbersScope just the calling thread, so a scope must end on the thread that made it,
 * nested ones in reverse order.
 */
#include "platform/system_info.h"

#include <QLocale>
#include <QSysInfo>

#include <clocale>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace qm {

QString SystemUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; 16384 bytes then serve.
    std::vector<char> buffer(size > 0 ? size_t(size) : size_t(16384));
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found null. The name points into buffer, so it is
    // converted before buffer goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QString SystemHostName()
{
    return QSysInfo::machineHostName();
}

QString SystemTempPath()
{
    QString path = qEnvironmentVariable("TMPDIR");
    if (path.isEmpty())
        path = QStringLiteral("/tmp");
    // "/tmp//" becomes "/tmp", while "/" alone stays.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

int SystemCountryCode()
{
    struct Code { QLocale::Territory territory; int code; };
    static constexpr Code codes[] = {
        {QLocale::Australia, 61}, {QLocale::NewZealand, 64}, {QLocale::UnitedKingdom, 44},
        {QLocale::Ireland, 353}, {QLocale::UnitedStates, 1}, {QLocale::Canada, 1},
        {QLocale::SouthAfrica, 27}, {QLocale::Singapore, 65}, {QLocale::India, 91},
    };
    const QLocale::Territory territory = QLocale::system().territory();
    for (const Code& c : codes)
        if (c.territory == territory)
            return c.code;
    return 0;
}

QString SystemOsText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' '
         + QSysInfo::kernelVersion() + u' ' + QSysInfo::currentCpuArchitecture() + u')';
}

void UsePointForNumbersInFiles()
{
    std::setlocale(LC_NUMERIC, "C");
}

PointForNumbersScope::PointForNumbersScope()
{
    // With no base locale the other categories are C as well while the scope lasts.
    const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    if (!c)
        return; // the C locale always exists; without memory nothing changes
    c_ = c;
    previous_ = uselocale(c);
}

PointForNumbersScope::~PointForNumbersScope()
{
    if (!c_)
        return;
    // The thread must leave the C locale before it is freed.
    uselocale(locale_t(previous_));
    freelocale(locale_t(c_));
}

} // namespace qm
