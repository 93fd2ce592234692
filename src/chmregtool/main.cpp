#include "chmregtool/help_enabler_form.h"
#include "chmregtool/help_fix_desktop.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("chmregtool"));

    qm::SystemHelpFixDesktop desktop;
    qm::TForm1 form(qm::RegistryFolders::current(), desktop);
    // A tool window does not end the event loop when it closes, so the program
    // runs the window modally and ends with it.
    form.exec();
    return 0;
}
