#include "frame/scripted_responder.h"
#include "platform/self_check.h"
#include "platform/system_info.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // Widget tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program does, so that tests see the numbers it writes.
    qm::UsePointForNumbersInFiles();
    // Every save the tests make also proves its quick check and its reused
    // bytes against the whole check and a whole write.
    qm::SetCheckEverySave(true);
    // Every company file the tests open is read in pieces at once, as a
    // large company's is.
    qm::SetPiecesForEveryOpen(3);
    ::testing::InitGoogleTest(&argc, argv);
    // A question the test did not script, or an answer it scripted for a
    // question that never came, fails the test that is running.
    qm::ScriptedResponder::SetFailureReporter(
        [](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
    return RUN_ALL_TESTS();
}
