#pragma once

#include <QString>

namespace qm {

// Facts about the machine and the user, as the operating system gives them.

// The login name of the user running the program, in full; empty when the
// system cannot say.
QString SystemUserName();

// The machine's host name; empty when the system cannot say.
QString SystemHostName();

// The system's temporary folder ($TMPDIR, else /tmp), without a trailing "/";
// the folder may not exist.
QString SystemTempPath();

// The international dialling code of the user's locale country (61 for
// Australia, 64 for New Zealand, 44 for the United Kingdom), which is how the
// program has always named countries to the update service; 0 when the
// locale names no country the table knows.
int SystemCountryCode();

// A line naming the operating system and its version, for the about box.
QString SystemOsText();

// Files and the libraries that write them (the workbook writer among them)
// format numbers through the C library, which Qt sets from the user's locale
// at start-up: under a German or French locale 1234.56 would become
// "1234,56". Called once after the application object is made, it puts the
// C library's numbers back to the point while every other part of the
// user's locale (language of system messages, sorting) stays.
void UsePointForNumbersInFiles();

// For its lifetime the calling thread's C library formats and reads numbers
// with a point, whatever the process's locale is: a writer of files that
// goes through printf (the workbook writer does) keeps its numbers right
// even where UsePointForNumbersInFiles never ran or was undone, and no other
// thread's locale changes.
class PointForNumbersScope
{
public:
    PointForNumbersScope();
    ~PointForNumbersScope();
    PointForNumbersScope(const PointForNumbersScope&) = delete;
    PointForNumbersScope& operator=(const PointForNumbersScope&) = delete;

private:
    void* c_ = nullptr;        // the C locale made for the scope (a locale_t)
    void* previous_ = nullptr; // the thread's locale before it
};

} // namespace qm
