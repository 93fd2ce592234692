#pragma once

// What the end-to-end days share: a save checked on disk, the text of a
// printed PDF, the hints on the screen and typing into an entry grid.

#include "program_day.h"

#include "app/main_window.h"
#include "frame/msg_as_hint.h"
#include "sales/document_grid.h"
#include "settings/company_list.h"
#include "store/token_stream.h"
#include "store/tollis_system.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace qm::test {

inline void settleE2E()
{
    settleProgram();
}

// Opens a company file on disk as the program would and runs its checks.
inline void checkCompanyFile(const QString& file)
{
    TTollisSystem disk(QStringLiteral("{00000000-0000-0000-0000-00000000E2E0}"));
    TIOStream stream(readAll(file));
    ASSERT_NO_THROW(disk.Open(stream)) << file.toStdString();
    EXPECT_NO_THROW(disk.Validate()) << file.toStdString();
}

inline QString currentCompanyFile()
{
    return GetCompanyListManager().FindByGUID(GetCompanyListManager().CurrentGUID())->GetDataFileName();
}

// Saves the way the program does and checks the company file on disk: it
// reloads and passes the consistency check.
inline void saveAndCheck(ProgramDay::Run& run)
{
    run.window().SaveData();
    settleE2E();
    checkCompanyFile(currentCompanyFile());
}

// The text of a printed PDF, or empty when pdftotext is missing.
inline QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the hints on the screen say.
inline QString hintsOf(QWidget& window)
{
    QStringList texts;
    for (TMsgAsHint* hint : window.findChildren<TMsgAsHint*>())
        if (!hint->text().isEmpty()) texts << hint->text();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* hint = qobject_cast<TMsgAsHint*>(w); hint && !hint->text().isEmpty()) texts << hint->text();
    return texts.join(QStringLiteral(" / "));
}

// Types into one cell of the entry grid and ends with Enter.
inline void typeCell(TDocumentGrid* grid, int row, int column, const QString& text)
{
    grid->SetCurrentCell(row, column);
    const QModelIndex index = grid->Model()->index(row - 1, column);
    grid->edit(index);
    QWidget* editor = grid->indexWidget(index);
    ASSERT_TRUE(editor) << row << " " << column;
    QLineEdit* line = qobject_cast<QLineEdit*>(editor);
    if (auto* box = qobject_cast<QComboBox*>(editor)) line = box->lineEdit();
    ASSERT_TRUE(line);
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    settleE2E();
}

} // namespace qm::test
