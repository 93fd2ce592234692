/*
 * Creates the Qt application, lets the program's parts fill the startup options, then runs the
 * session around the event loop and returns the exit code.
 */
#include "app/program.h"
#include "app/startup.h"
#include "platform/system_info.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    qm::UsePointForNumbersInFiles();
    QApplication::setApplicationName(QStringLiteral("Qmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));

    // Each part of the program puts its services, screens and tasks in place.
    qm::ProgramParts parts;
    qm::StartupOptions options;
    options.exePath = QCoreApplication::applicationFilePath();
    options.arguments = QCoreApplication::arguments();
    parts.Fill(options);

    int result = 0;
    {
        qm::QmarkSession session(std::move(options));
        // A session that does not reach Running ends the program here, without event loop or
        // Shutdown, and supplies the exit code itself.
        if (session.Start() != qm::QmarkSession::Outcome::Running)
            return session.ExitCode();
        result = app.exec();
        session.Shutdown();
    }
    return result;
}
