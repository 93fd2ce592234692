#include "platform/self_check.h"
#include "platform/system_info.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// The tests of the rules of the layers with windows. Output rules lay text
// out in fonts, which needs the GUI application, but nothing here may need a
// widget.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the program does, so that tests see the numbers it writes.
    qm::UsePointForNumbersInFiles();
    // Every save the tests make also proves its quick check and its reused
    // bytes against the whole check and a whole write.
    qm::SetCheckEverySave(true);
    // Every company file the tests open is read in pieces at once, as a
    // large company's is.
    qm::SetPiecesForEveryOpen(3);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
