/*
 * Builds the tool's single dialog and connects its controls to the help settings code and the
 * desktop. The path in edtFilename is the state that matters: FormCreate proposes it, browsing
 * replaces it, and both the link and the modify button read it at the moment they are clicked.
 * Messages, the file choice and opening the guide go through HelpFixDesktop, while
 * UpdateHelpRegistry decides whether the path is accepted.
 */
#include "chmregtool/help_enabler_form.h"

#include "chmregtool/help_fix_desktop.h"
#include "chmregtool/help_registry_fix.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace qm {

// The desktop is held by reference, so it must outlive the dialog. Widgets get the dialog as their
// parent, which deletes them with it.
TForm1::TForm1(RegistryFolders folders, HelpFixDesktop& desktop, QWidget* parent, const QString& programFolder)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , folders_(std::move(folders))
    , desktop_(desktop)
    , programFolder_(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    setWindowTitle(QStringLiteral("Quillmark Network Help fix"));
    setFixedSize(618, 256);

    Label1 = new QLabel(
        QStringLiteral("This utility adds your Quillmark guide to the help files that may be opened from a shared "
                       "folder, a list kept in this computer's help settings. Changing those settings needs "
                       "permission to write their file."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    Label3 = new QLabel(QStringLiteral("For more information please see"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // The link target "guide" is just a marker that makes the text clickable; the slot ignores it
    // and opens the file named in the edit.
    urlMicrosoftKB = new QLabel(QStringLiteral("<a href=\"guide\">the Quillmark guide</a>"), this);
    urlMicrosoftKB->setObjectName(QStringLiteral("urlMicrosoftKB"));
    urlMicrosoftKB->setTextFormat(Qt::RichText);
    urlMicrosoftKB->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external links switched on, QLabel would open the target itself and not emit
    // linkActivated, so the slot would not run.
    urlMicrosoftKB->setOpenExternalLinks(false);
    urlMicrosoftKB->setCursor(Qt::PointingHandCursor);
    connect(urlMicrosoftKB, &QLabel::linkActivated, this, &TForm1::urlMicrosoftKBClick);

    Label2 = new QLabel(QStringLiteral("Please select the location of your Quillmark help file."), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    edtFilename = new QLineEdit(this);
    edtFilename->setObjectName(QStringLiteral("edtFilename"));
    QFont courier(QStringLiteral("Courier New"));
    // If Courier New is not installed, the hint steers Qt towards another typewriter font.
    courier.setStyleHint(QFont::TypeWriter);
    edtFilename->setFont(courier);
    Label2->setBuddy(edtFilename);

    btnBrowse = new QPushButton(QStringLiteral("Browse"), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the edit
    // would then press one. It is switched off for all three, so Enter cannot change the settings
    // by accident.
    btnBrowse->setAutoDefault(false);
    connect(btnBrowse, &QPushButton::clicked, this, &TForm1::btnBrowseClick);

    btnModify = new QPushButton(QStringLiteral("Allow Help File"), this);
    btnModify->setObjectName(QStringLiteral("btnModify"));
    btnModify->setAutoDefault(false);
    connect(btnModify, &QPushButton::clicked, this, &TForm1::btnModifyClick);

    // Escape closes the window through QDialog::reject, as this button does.
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &TForm1::btnCloseClick);

    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(Label3);
    linkRow->addWidget(urlMicrosoftKB);
    linkRow->addStretch();

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFilename, 1);
    fileRow->addWidget(btnBrowse);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(btnModify);
    buttonRow->addWidget(btnClose);

    // Passing the dialog installs this as its layout. The three rows were made without a parent
    // and get their owner when they are added here.
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addLayout(linkRow);
    column->addSpacing(8);
    column->addWidget(Label2);
    column->addLayout(fileRow);
    column->addStretch();
    column->addLayout(buttonRow);

    // Centres the window in the area left free by panels: with 1920 by 1040 available from 0,0 the
    // 618 by 256 window lands at 651,392. Without a screen the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));

    // Comes last because it writes to edtFilename, which has to exist by then.
    FormCreate();
}

QUrl TForm1::guideAddress() const
{
    return QUrl::fromLocalFile(edtFilename->text());
}

void TForm1::FormCreate()
{
    folder_ = InstalledHelpFolder(folders_, programFolder_);
    edtFilename->setText(ProposedHelpFile(folder_));
}

// A cancelled choice comes back as an empty text and leaves the edit as it was. The dialog starts
// in folder_, which a choice does not change.
void TForm1::btnBrowseClick()
{
    const QString chosen = desktop_.chooseHelpFile(this, folder_);
    if (!chosen.isEmpty())
        edtFilename->setText(chosen);
}

// The text is passed on exactly as typed. Every outcome other than Updated is shown as a failure,
// so a newly added outcome would get the warning sign too.
void TForm1::btnModifyClick()
{
    const HelpRegistryUpdate update = UpdateHelpRegistry(folders_, edtFilename->text());
    if (update.outcome == HelpRegistryUpdate::Outcome::Updated)
        desktop_.showMessage(this, update.message);
    else
        desktop_.showFailure(this, update.message);
}

void TForm1::btnCloseClick()
{
    close();
}

void TForm1::urlMicrosoftKBClick()
{
    desktop_.openUrl(guideAddress());
}

} // namespace qm
